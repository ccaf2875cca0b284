#include "service/runtime/event_log_sink.h"

#include "service/common/event_reporting.h"

void EventLogSink::Report(uint16_t type, uint32_t id, const char* const* strings, int count) {
  // The runtime's events carry at most four strings.
  const char* s[4] = {};
  int kept = count < 0 ? 0 : (count > 4 ? 4 : count);
  for (int i = 0; i < kept; ++i) s[i] = strings[i];
  ReportServiceEvent(type, id, kept, s[0], s[1], s[2], s[3]);
}
