/*
 * Checks the records built for status reports: a whole run in sequence, the exit-code pairs, the
 * counter's wrap and the pre-shutdown flag. Apart from the first test, where one counter runs
 * through the reports, each report starts from a counter of its own, so its check point does not
 * depend on the rows before it.
 */
#include "service/runtime/status/status_rules.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The inputs of one report and the record they must give, whose numbers stand in the order of
// StatusRecord's fields.
struct Report {
  uint32_t state, win32, specific, hint;
  StatusRecord expected;
};

// One service run: start, a timed-out start slice, running, a restart, then the stop.
TEST(StatusRulesTest, ReportsOfARunWithOneRestart) {
  const Report reports[] = {
      {kStateStartPending, 0, 0, 20000, {0x10, 2, 0, 0, 0, 1, 20000}},
      {kStateStartPending, 0, 0, 15000, {0x10, 2, 0, 0, 0, 2, 15000}},
      {kStateRunning, 0, 0, 0, {0x10, 4, 5, 0, 0, 0, 0}},
      {kStateStartPending, 0, 0, 20000, {0x10, 2, 0, 0, 0, 3, 20000}},
      {kStateRunning, 0, 0, 0, {0x10, 4, 5, 0, 0, 0, 0}},
      {kStateStopPending, 0, 0, 5000, {0x10, 3, 5, 0, 0, 4, 5000}},
      {kStateStopPending, 0, 0, 15000, {0x10, 3, 5, 0, 0, 5, 15000}},
      {kStateStopped, 0, 0, 0, {0x10, 1, 5, 0, 0, 0, 0}},
  };
  // Shared by all the rows: the pending ones take 1 to 5 in turn, and the running reports between
  // them leave it alone. The restart therefore goes on with 3 instead of beginning again at 1.
  uint32_t counter = 1;
  for (const Report& r : reports) {
    StatusRecord got = StatusRecordFor(r.state, r.win32, r.specific, r.hint, &counter);
    // States recur in the table, so a failure names the wait hint as well.
    SCOPED_TRACE(testing::Message() << "state " << r.state << " hint " << r.hint);
    EXPECT_EQ(got.serviceType, r.expected.serviceType);
    EXPECT_EQ(got.currentState, r.expected.currentState);
    EXPECT_EQ(got.controlsAccepted, r.expected.controlsAccepted);
    EXPECT_EQ(got.win32ExitCode, r.expected.win32ExitCode);
    EXPECT_EQ(got.serviceSpecificExitCode, r.expected.serviceSpecificExitCode);
    EXPECT_EQ(got.checkPoint, r.expected.checkPoint);
    EXPECT_EQ(got.waitHint, r.expected.waitHint);
  }
  // Five pending reports from a start of 1.
  EXPECT_EQ(counter, 6u);
}

TEST(StatusRulesTest, ExitCodePairs) {
  struct Row {
    uint32_t state, win32, specific, expectedWin32, expectedSpecific;
  };
  // A non-zero specific code turns the Win32 code into 1066, even where one was given, as with 5
  // and 2. With a specific code of 0 the Win32 code passes through, as 170 does.
  const Row rows[] = {
      {kStateStopped, 0, 2, 1066, 2},          {kStateStopped, 0, 4, 1066, 4},
      {kStateStopped, 0, 1, 1066, 1},          {kStateStopped, 0, 727727, 1066, 727727},
      {kStateStopped, 5, 2, 1066, 2},          // a given Win32 code yields to the specific one
      {kStateStopped, 170, 0, 170, 0},         {kStateStopped, 2, 0, 2, 0},
      {kStateStopPending, 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    uint32_t counter = 1;
    StatusRecord got = StatusRecordFor(row.state, row.win32, row.specific, 0, &counter);
    EXPECT_EQ(got.win32ExitCode, row.expectedWin32) << row.win32 << "/" << row.specific;
    EXPECT_EQ(got.serviceSpecificExitCode, row.expectedSpecific);
    EXPECT_EQ(got.controlsAccepted, 5u) << "every state but start pending takes stop";
  }
}

TEST(StatusRulesTest, ACounterNearItsEndWrapsLikeAnUnsignedNumber) {
  uint32_t counter = 0xFFFFFFFFu;
  // The report carries the value from before the increment, so the highest number is still used
  // and the counter then goes on from 0.
  EXPECT_EQ(StatusRecordFor(kStateStopPending, 0, 0, 0, &counter).checkPoint, 0xFFFFFFFFu);
  EXPECT_EQ(counter, 0u);
}

// With StopOnPreshutdown every state that takes stop and shutdown takes pre-shutdown
// too (0x105); the other fields are those of the same report without it.
TEST(StatusRulesTest, PreshutdownIsAcceptedBesideStopAndShutdownOnlyWhenAsked) {
  for (uint32_t state : {kStateStartPending, kStateRunning, kStateStopPending,
                         kStateContinuePending, kStateStopped}) {
    // Two counters with the same start, so that both reports can take the same check point.
    uint32_t plainCounter = 7, preshutdownCounter = 7;
    StatusRecord plain = StatusRecordFor(state, 0, 2, 15000, &plainCounter);
    StatusRecord preshutdown = StatusRecordFor(state, 0, 2, 15000, &preshutdownCounter, true);
    uint32_t expected = state == kStateStartPending ? 0u : 0x105u;
    EXPECT_EQ(preshutdown.controlsAccepted, expected) << state;
    EXPECT_EQ(plain.controlsAccepted, state == kStateStartPending ? 0u : 5u) << state;
    // Levels the one field that may differ, so that the comparison below covers the other six.
    preshutdown.controlsAccepted = plain.controlsAccepted;
    // Comparing bytes works because the record is seven uint32_t members with no padding between
    // them.
    EXPECT_EQ(std::memcmp(&plain, &preshutdown, sizeof plain), 0) << state;
    EXPECT_EQ(plainCounter, preshutdownCounter);
  }
}

}  // namespace
