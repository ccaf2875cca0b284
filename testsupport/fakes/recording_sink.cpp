/*
 * Stores each reported event under a lock and hands out copies, with a null string pointer kept as
 * an empty string.
 */
#include "testsupport/fakes/recording_sink.h"

void RecordingSink::Report(uint16_t type, uint32_t id, const char* const* strings, int count) {
  SeenEvent event{type, id, {}};
  for (int i = 0; i < count; ++i) event.strings.push_back(strings[i] ? strings[i] : "");
  std::lock_guard<std::mutex> guard(lock_);
  events_.push_back(event);
}

std::vector<SeenEvent> RecordingSink::Events() {
  std::lock_guard<std::mutex> guard(lock_);
  return events_;
}
