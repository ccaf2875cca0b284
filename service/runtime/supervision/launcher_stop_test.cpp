// The stop mechanics on the fake clock: how long a terminated launcher is given to be
// gone. Only the roles the stops use: the clock, the processes and the capture.
#include "service/runtime/supervision/launcher_stop.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "testsupport/fakes/fake_capture.h"
#include "testsupport/fakes/fake_clock.h"
#include "testsupport/fakes/fake_processes.h"
#include "testsupport/fixtures/recording_event_sink.h"

namespace {

// Processes whose termination only asks: the process ends when its script says, if ever.
class SlowTermination : public FakeProcesses {
 public:
  using FakeProcesses::FakeProcesses;
  bool TerminateTree(Waitable, uint32_t) override { return true; }
};

TEST(TerminateLauncher, WaitsFiveSecondsAtMostForTheTerminatedLauncherToGo) {
  struct Case {
    int64_t endsAfterMs;  // after its start, which is also the termination
    int64_t returnsAtMs;
  };
  const Case cases[] = {
      {1, 1}, {3000, 3000}, {4999, 4999}, {5000, 5000}, {5001, 5000}, {kNever, 5000},
  };
  for (const Case& c : cases) {
    FakeClock clock;
    SlowTermination processes(clock);
    FakeCapture capture(clock);
    FakeLaunch launch;
    launch.endsAfterMs = c.endsAfterMs;
    processes.launches = {launch};
    RecordingEventSink events;
    clock.Join();
    uint32_t errorCode = 0;
    ASSERT_TRUE(processes.StartLauncher(Waitable::kLauncher, LauncherCommand::kStart, &errorCode));
    EXPECT_TRUE(
        TerminateLauncher({clock, processes, capture}, events, "Svc", Waitable::kLauncher, 2));
    EXPECT_EQ(clock.Now(), c.returnsAtMs) << c.endsAfterMs;
    clock.Leave();
    EXPECT_FALSE(clock.Deadlocked()) << "did not finish";
    EXPECT_EQ(events.Events().size(), 1u) << c.endsAfterMs;
  }
}

}  // namespace
