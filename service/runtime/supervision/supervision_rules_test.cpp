/*
 * Checks the supervision decisions by calling the pure functions directly, with no process, event
 * or clock involved. Event ids, types and exit codes stand in the tables as plain numbers, so a
 * changed constant behind a rule shows as a failed row. Both countdown rules are driven through
 * one helper that counts the waits, and the pre-shutdown test takes its expected time from the
 * same count, which ties that time-out to the slices a stop uses.
 */
#include "service/runtime/supervision/supervision_rules.h"

#include <gtest/gtest.h>

#include "service/common/event_ids.h"

namespace {

TEST(SupervisionRulesTest, ExitCodesBeforeAndAfterTheStartEvent) {
  struct Row {
    uint32_t exitCode;
    bool started;
    bool noRestart;
    LauncherEndAction action;
    uint16_t eventType;
    uint32_t eventId;
    uint32_t specific;
  };
  const LauncherEndAction stop = LauncherEndAction::kStopService;
  const LauncherEndAction restart = LauncherEndAction::kRestart;
  const LauncherEndAction end = LauncherEndAction::kEndProcess;
  const Row rows[] = {
      {10, false, false, stop, 1, 0xC0010104, 4},
      {50, false, false, stop, 1, 0xC0010102, 1},
      {727727, false, false, stop, 1, 0xC0010103, 2},
      {0, false, false, stop, 1, 0xC0010103, 2},
      {1, false, true, stop, 1, 0xC0010103, 2},
      {0xFFFFFFFF, false, false, stop, 1, 0xC0010103, 2},  // exit code unreadable
      {727727, true, false, stop, 1, 0xC0010101, 727727},
      {727727, true, true, stop, 1, 0xC0010101, 727727},
      {0, true, false, restart, 2, 0x80010050, 0},
      {10, true, false, restart, 2, 0x80010050, 0},
      {50, true, false, restart, 2, 0x80010050, 0},
      {3, true, false, restart, 2, 0x80010050, 0},
      {0, true, true, end, 4, 0x80010201, 0},
      {50, true, true, end, 4, 0x80010201, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.exitCode << (row.started ? " after" : " before")
                                    << (row.noRestart ? " NoRestart" : ""));
    // The fourth argument stays at its default, so the rows hold for codes about which ExitActions
    // says nothing.
    LauncherEndDecision got = DecideLauncherEnd(row.exitCode, row.started, row.noRestart);
    EXPECT_EQ(got.action, row.action);
    EXPECT_EQ(got.event.type(), row.eventType);
    EXPECT_EQ(got.event.id(), row.eventId);
    // The specific code is compared for the stop rows alone; the 0 in the restart and end rows is
    // not looked at.
    if (row.action == stop) {
      EXPECT_EQ(got.serviceSpecificExitCode, row.specific);
    }
  }
}

// Counts the waits a time-out allows. The first wait comes before the rule is asked, hence the
// start at 1. For 70000 the start rule leaves 55000, 40000, 25000 and 10000, then -5000 ends it: 5
// waits.
int Slices(uint32_t timeoutMs, bool (*rule)(int32_t*)) {
  int32_t remaining = CountdownFrom(timeoutMs);
  int slices = 1;
  while (rule(&remaining)) ++slices;
  return slices;
}

TEST(SupervisionRulesTest, StartTimeGoesByWholeSlices) {
  EXPECT_EQ(Slices(240000, StartTimeLeft), 16);
  EXPECT_EQ(Slices(60000, StartTimeLeft), 4);
  EXPECT_EQ(Slices(70000, StartTimeLeft), 5) << "70 s give 75 s";
  EXPECT_EQ(Slices(15000, StartTimeLeft), 1);
  // A time-out beyond the signed range must be cut to the maximum and not turn negative:
  // 2147483647 ms need 143166 slices, while a countdown from -1 would give 1.
  EXPECT_EQ(Slices(0xFFFFFFFF, StartTimeLeft), 143166);
}

TEST(SupervisionRulesTest, StopWaitsEndOnceNoMoreThan3000MsAreLeft) {
  EXPECT_EQ(Slices(180000, StopTimeLeft), 12);
  EXPECT_EQ(Slices(60000, StopTimeLeft), 4);
  // Four slices leave exactly 3000, which ends the waiting; 63001 leaves 3001 and earns a fifth
  // wait.
  EXPECT_EQ(Slices(63000, StopTimeLeft), 4);
  EXPECT_EQ(Slices(63001, StopTimeLeft), 5);
}

TEST(SupervisionRulesTest, StopOutcome) {
  StopOutcome clean = DecideStopOutcome(0);
  EXPECT_EQ(clean.event.id(), 0x40010004u);
  EXPECT_EQ(clean.event.type(), 4);
  EXPECT_EQ(clean.win32ExitCode, 0u);
  for (uint32_t code : {727727u, 259u, 1u, 0xFFFFFFFFu}) {
    StopOutcome busy = DecideStopOutcome(code);
    EXPECT_EQ(busy.event.id(), 0xC0010101u) << code;
    EXPECT_EQ(busy.event.type(), 1);
    EXPECT_EQ(busy.win32ExitCode, 170u);
  }
}

// The pre-shutdown time-out covers every slice the stop may wait (counted by the stop's
// own rule) and two more: the capture's stop, then the terminations and the last report.
TEST(SupervisionRulesTest, PreshutdownTimeoutCoversTheStopsSlicesAndTwoMore) {
  for (uint32_t stopMs : {60000u, 63000u, 63001u, 70000u, 180000u, 3600000u}) {
    uint32_t slices = static_cast<uint32_t>(Slices(stopMs, StopTimeLeft));
    EXPECT_EQ(PreshutdownTimeoutFor(stopMs), (slices + 2) * 15000) << stopMs;
  }
  EXPECT_EQ(PreshutdownTimeoutFor(180000), 210000u) << "above the manager's 180000 default";
  // Even a zero time-out has its first wait, so the result is (1 + 2) * 15000.
  EXPECT_EQ(PreshutdownTimeoutFor(0), 45000u);
  // Counting slices from the clamped countdown would give (143166 + 2) * 15000 = 2147520000; the
  // row asks for the saturated value instead.
  EXPECT_EQ(PreshutdownTimeoutFor(0xFFFFFFFF), 0xFFFFFFFFu);
}

TEST(SupervisionRulesTest, ConsoleExitCodeIsTheServicesCodeUnlessAStopWasAskedFor) {
  struct Row {
    bool loopReported;
    uint32_t win32, specific;
    int expected;
  };
  const Row rows[] = {
      {false, 0, 0, 0},        // the stop sequence ended the run
      {false, 170, 0, 0},      // even when it had to terminate the launcher
      {true, 0, 4, 4},         // exit code 10 before the start event
      {true, 0, 1, 1},         // 50
      {true, 0, 2, 2},         // ended early, start time-out, failed wait
      {true, 0, 3, 3},         // gave up restarting
      {true, 0, 727727, 727727},
      {true, 2, 0, 2},         // the launcher could not be created: its Win32 error
      {true, 5, 0, 5},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ConsoleExitCodeOf(row.loopReported, row.win32, row.specific), row.expected)
        << row.loopReported << " " << row.win32 << "/" << row.specific;
  }
}

}  // namespace
