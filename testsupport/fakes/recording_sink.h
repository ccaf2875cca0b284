// An EventSink for the native tests that keeps every event.
#ifndef ZANDREL_TESTSUPPORT_FAKES_RECORDING_SINK_H_
#define ZANDREL_TESTSUPPORT_FAKES_RECORDING_SINK_H_

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "service/common/event_sink.h"

// Keeps reported events in the order they arrive behind a mutex, so that one thread can report
// while another takes a snapshot; the strings are copies, independent of the reporter's pointers.
struct SeenEvent {
  uint16_t type;
  uint32_t id;
  std::vector<std::string> strings;
};

class RecordingSink : public EventSink {
 public:
  void Report(uint16_t type, uint32_t id, const char* const* strings, int count) override;
  std::vector<SeenEvent> Events();

 private:
  std::mutex lock_;
  std::vector<SeenEvent> events_;
};

#endif  // ZANDREL_TESTSUPPORT_FAKES_RECORDING_SINK_H_
