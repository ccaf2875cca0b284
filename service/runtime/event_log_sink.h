// The event sink of a service run: the Application event log under the service's source
// (silent in console mode), through ReportServiceEvent.
#ifndef ZANDREL_SERVICE_RUNTIME_EVENT_LOG_SINK_H_
#define ZANDREL_SERVICE_RUNTIME_EVENT_LOG_SINK_H_

#include "service/common/event_sink.h"

class EventLogSink : public EventSink {
 public:
  void Report(uint16_t type, uint32_t id, const char* const* strings, int count) override;
};

#endif  // ZANDREL_SERVICE_RUNTIME_EVENT_LOG_SINK_H_
