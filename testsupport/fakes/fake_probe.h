// The probe role for the native tests: the launcher's server counts as hung when its
// launch says (FakeLaunch::hungAfterStartMs), and the probe may run as a thread of its own
// that touches the run's memory until it is stopped, as the real one does.
#ifndef ZANDREL_TESTSUPPORT_FAKES_FAKE_PROBE_H_
#define ZANDREL_TESTSUPPORT_FAKES_FAKE_PROBE_H_

#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "service/runtime/supervision/probe.h"
#include "testsupport/fakes/fake_clock.h"
#include "testsupport/fakes/fake_processes.h"

class FakeProbe : public SupervisionProbe {
 public:
  // |processes| holds the launches whose hangs it finds.
  FakeProbe(FakeClock& clock, FakeProcesses& processes) : clock_(clock), processes_(processes) {}
  ~FakeProbe() override;

  bool probeOn = false;
  // The probe as a thread of its own.
  bool probeThread = false;

  uint32_t HungReports();
  // Whether its thread ran when the run's last stopped report was made.
  bool ProbeRanAtStopped();

  bool StartProbe(uint32_t processId) override;
  void StopProbe() override;
  void ReportHung() override;

 private:
  static constexpr uint64_t kStillRuns = UINT64_MAX;

  FakeClock& clock_;
  FakeProcesses& processes_;
  uint32_t hungReports_ = 0;
  // The role calls that started and stopped its thread, one pair a thread.
  std::vector<std::pair<uint64_t, uint64_t>> threadCalls_;
  std::atomic<bool> quit_{false};
  std::thread thread_;
  std::atomic<uint64_t> touches_{0};
};

#endif  // ZANDREL_TESTSUPPORT_FAKES_FAKE_PROBE_H_
