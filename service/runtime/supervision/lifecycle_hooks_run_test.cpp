// One run of a hook on the fakes of the roles it uses alone: the clock, the processes,
// the capture and the status.
#include <gtest/gtest.h>

#include <string>

#include "service/runtime/status/status_rules.h"
#include "service/runtime/supervision/lifecycle_hooks.h"
#include "testsupport/fakes/fake_capture.h"
#include "testsupport/fakes/fake_clock.h"
#include "testsupport/fakes/fake_processes.h"
#include "testsupport/fakes/fake_status.h"

namespace {

// Each row drives one run against a time-out of 5000 ms on fake time that starts at 0, so the end
// time and the number of pending reports are exact. With a step of 1000 ms, a hook of 2500 ms
// gives two reports, and one that hangs gives four, not five: none comes with the time-out itself.
TEST(RunHook, EndsWithTheHookOrItsTimeOutAndReportsPendingMeanwhile) {
  struct Case {
    const char* name;
    int64_t endsAfterMs;
    uint32_t exitCode;
    uint32_t pendingState;
    bool failed, timedOut;
    uint32_t endedWith;
    int64_t endsAtMs;
    size_t reports;
  };
  // After the name come the hook's length, its own exit code and the pending state, then what is
  // expected: failed, timed out, exit code, end time, reports. A pending state of 0 silences the
  // reports but leaves the time-out in force.
  const Case cases[] = {
      {"ends at once", 0, 0, kStateStartPending, false, false, 0, 0, 0},
      {"ends with 3 after 2.5 s", 2500, 3, kStateStopPending, true, false, 3, 2500, 2},
      {"hangs", kNever, 0, kStateStartPending, true, true, kHookTimedOutExitCode, 5000, 4},
      {"hangs, nothing pending", kNever, 0, 0, true, true, kHookTimedOutExitCode, 5000, 0},
  };
  for (const Case& c : cases) {
    FakeClock clock;
    FakeProcesses processes(clock);
    FakeCapture capture(clock);
    FakeStatus status(clock);
    // The line ends are \r\n and the output closes with one, so the expected "last" also shows
    // that the line end is stripped and the empty rest skipped.
    processes.hooks[Hook::kPreStop] = {c.endsAfterMs, c.exitCode, "one\r\nlast\r\n"};
    clock.Join();
    HookOutcome outcome = RunHook({clock, processes, capture}, status, Waitable::kStopHook,
                                  Hook::kPreStop, 5000, c.pendingState);
    clock.Leave();
    EXPECT_FALSE(clock.Deadlocked()) << "did not finish";
    EXPECT_TRUE(outcome.ran) << c.name;
    EXPECT_EQ(outcome.failed, c.failed) << c.name;
    EXPECT_EQ(outcome.timedOut, c.timedOut) << c.name;
    EXPECT_EQ(outcome.exitCode, c.endedWith) << c.name;
    // Holds for the hooks that hang too: a hook ended by its time-out still hands over the output
    // it wrote.
    EXPECT_EQ(outcome.lastLine, "last") << c.name;
    EXPECT_EQ(clock.Now(), c.endsAtMs) << c.name;
    EXPECT_EQ(status.Statuses().size(), c.reports) << c.name;
    // One line for the start and one for the end, whether the hook ended by itself or was ended.
    EXPECT_EQ(capture.WrapperLines().size(), 2u) << c.name;
  }
}

// No entry is made for kPostStart in the fake's hooks, which stands for a value that is not set.
// That is no failure, so the outcome keeps its defaults.
TEST(RunHook, AHookThatIsNotSetDoesNotRun) {
  FakeClock clock;
  FakeProcesses processes(clock);
  FakeCapture capture(clock);
  FakeStatus status(clock);
  HookOutcome outcome = RunHook({clock, processes, capture}, status, Waitable::kHook,
                                Hook::kPostStart, 5000, kStateStartPending);
  EXPECT_FALSE(outcome.ran);
  EXPECT_FALSE(outcome.failed);
  EXPECT_TRUE(capture.WrapperLines().empty());
  EXPECT_TRUE(processes.Hooks().empty());
}

TEST(RunHook, AHookThatCannotStartFailsWithItsErrorAndNoLines) {
  FakeClock clock;
  FakeProcesses processes(clock);
  FakeCapture capture(clock);
  FakeStatus status(clock);
  FakeHook hook;
  // A nonzero error is what tells a failed start from a hook that is not set, for which StartHook
  // gives 0.
  hook.startFailsWith = 2;
  processes.hooks[Hook::kPreStart] = hook;
  HookOutcome outcome = RunHook({clock, processes, capture}, status, Waitable::kHook,
                                Hook::kPreStart, 5000, kStateStartPending);
  // A hook that is set counts as run even when its start failed; startFailed tells the two apart,
  // and exitCode then holds the system's error instead of a process's code.
  EXPECT_TRUE(outcome.ran);
  EXPECT_TRUE(outcome.failed);
  EXPECT_TRUE(outcome.startFailed);
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exitCode, 2u);
  EXPECT_TRUE(capture.WrapperLines().empty());
  EXPECT_TRUE(status.Statuses().empty());
  EXPECT_EQ(clock.Now(), 0);
}

}  // namespace
