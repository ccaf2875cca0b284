/*
 * Schedules the hung event from the launch's script and can run a real thread between StartProbe
 * and StopProbe. The thread's start and end are noted as call counts, to be compared later with
 * the count at the last stopped report.
 */
#include "testsupport/fakes/fake_probe.h"

#include <algorithm>
#include <chrono>

FakeProbe::~FakeProbe() {
  quit_ = true;
  if (thread_.joinable()) thread_.join();
}

bool FakeProbe::StartProbe(uint32_t processId) {
  auto held = clock_.Call();
  if (!probeOn) return true;
  const FakeLaunch* launch = processes_.LaunchOf(processId);
  int64_t after = launch != nullptr ? launch->hungAfterStartMs : kNever;
  // Counted from this call: a probe started at 1000 with 4000 in the script signals at 5000.
  clock_.SignalAt(Waitable::kHungEvent, after == kNever ? kNever : clock_.now() + after);
  if (probeThread && !thread_.joinable()) {
    quit_ = false;
    threadCalls_.push_back({clock_.calls(), kStillRuns});
    // Like the real probe: it works on the run's memory until it is stopped.
    thread_ = std::thread([this] {
      while (!quit_) {
        ++touches_;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  return true;
}

void FakeProbe::StopProbe() {
  auto held = clock_.Call();
  clock_.SignalAt(Waitable::kHungEvent, kNever);
  if (thread_.joinable()) {
    quit_ = true;
    // The thread's loop takes no lock, so it can end while this call still holds the clock's.
    thread_.join();
    threadCalls_.back().second = clock_.calls();
  }
}

void FakeProbe::ReportHung() {
  auto held = clock_.Call();
  ++hungReports_;
}

uint32_t FakeProbe::HungReports() {
  auto held = clock_.Hold();
  return hungReports_;
}

bool FakeProbe::ProbeRanAtStopped() {
  auto held = clock_.Hold();
  int64_t stoppedAt = clock_.StoppedAtCall();
  if (stoppedAt < 0) return false;
  uint64_t at = static_cast<uint64_t>(stoppedAt);
  return std::any_of(threadCalls_.begin(), threadCalls_.end(),
                     [&](const std::pair<uint64_t, uint64_t>& calls) {
                       // With the stopped report at call 40, the pair 12 and 55 counts, as does 12
                       // and kStillRuns, but not 12 and 30.
                       return calls.first < at && calls.second > at;
                     });
}
