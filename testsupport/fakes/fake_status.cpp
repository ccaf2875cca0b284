/*
 * Records status reports and console lines in the order they come, under the shared clock's lock.
 * A stopped report also marks the clock, which is how later role calls can be counted.
 */
#include "testsupport/fakes/fake_status.h"

#include "service/runtime/status/status_rules.h"

bool SeenStatus::operator==(const SeenStatus& other) const {
  return state == other.state && win32ExitCode == other.win32ExitCode &&
         specificExitCode == other.specificExitCode && waitHint == other.waitHint &&
         atMs == other.atMs;
}

void FakeStatus::ReportStatus(uint32_t state, uint32_t win32ExitCode, uint32_t specificExitCode,
                              uint32_t waitHint) {
  auto held = clock_.Call();
  statuses_.push_back({state, win32ExitCode, specificExitCode, waitHint, clock_.now()});
  // Call has already counted this report, so it is not among the calls made after it.
  if (state == kStateStopped) clock_.MarkStopped();
}

void FakeStatus::PrintLine(const char* text) {
  auto held = clock_.Call();
  lines_.push_back(text);
}

std::vector<SeenStatus> FakeStatus::Statuses() {
  auto held = clock_.Hold();
  return statuses_;
}

std::vector<std::string> FakeStatus::Lines() {
  auto held = clock_.Hold();
  return lines_;
}
