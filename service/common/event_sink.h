// Where the service wrapper's events go: the event log under the service's source, the
// console in console mode, or a test's record. Free of system headers, so that the
// supervision decisions that report events build and run natively too.
#ifndef ZANDREL_SERVICE_COMMON_EVENT_SINK_H_
#define ZANDREL_SERVICE_COMMON_EVENT_SINK_H_

#include <cstdint>

class EventSink {
 public:
  virtual ~EventSink() = default;
  // One event of |type| (the event log's numbering: 1 error, 2 warning, 4 information)
  // with |count| insertion strings; a null string is written as "Not Specified". Any
  // thread may call; an event that cannot be written is lost, never the caller's failure.
  virtual void Report(uint16_t type, uint32_t id, const char* const* strings, int count) = 0;
};

#endif  // ZANDREL_SERVICE_COMMON_EVENT_SINK_H_
