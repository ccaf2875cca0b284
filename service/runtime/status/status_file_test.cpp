/*
 * Drives the fold with short event sequences on a made-up clock, then checks the text form. Line
 * and State build the events, Fold plays them into a fresh RunStatus, and the tests compare the
 * resulting fields or write them out and read them back. The remaining tests feed ParseRunStatus
 * texts it must refuse and check UTC formatting at fixed times.
 */
#include "service/runtime/status/status_file.h"

#include <gtest/gtest.h>

#include <string>

#include "service/runtime/status/status_rules.h"

namespace {

// One event of either sort; isLine tells Fold which of the other two members counts.
struct Step {
  bool isLine;
  WrapperLine line;
  uint32_t state;
};

Step Line(WrapperLineKind kind, uint32_t processId = 0, uint32_t code = 0, uint32_t count = 0,
          uint64_t ms = 0) {
  return {true, {kind, processId, code, count, ms}, 0};
}
// The line kind is only a filler here: with isLine false, Fold looks at |state| alone.
Step State(uint32_t state) { return {false, {WrapperLineKind::kStopAskedFor}, state}; }

// The first step happens at 1000 and each later one 10 seconds after the one before, so the step
// at index n has time 1000 + 10 * n. The times expected below follow from this.
RunStatus Fold(std::initializer_list<Step> steps) {
  RunStatus status;
  int64_t now = 1000;
  for (const Step& step : steps) {
    if (step.isLine) {
      ApplyWrapperLineToStatus(step.line, now, &status);
    } else {
      ApplyReportedState(step.state, now, &status);
    }
    now += 10;
  }
  return status;
}

// The second launcher start must replace the process id and count, yet leave the exit code 3 of
// the first launcher in place.
TEST(StatusFileTest, ARestartCountsAndKeepsTheLastExitCode) {
  RunStatus status = Fold({State(kStateStartPending), Line(WrapperLineKind::kLauncherStarted, 7, 0, 1),
                           Line(WrapperLineKind::kStartEventSeen, 7), State(kStateRunning),
                           Line(WrapperLineKind::kLauncherEnded, 7, 3, 0, 5000),
                           State(kStateStartPending), Line(WrapperLineKind::kLauncherStarted, 9, 0, 2),
                           Line(WrapperLineKind::kStartEventSeen, 9), State(kStateRunning)});
  EXPECT_EQ(RunPhase::kRunning, status.phase);
  EXPECT_EQ(9u, status.launcherProcessId);
  EXPECT_EQ(2u, status.run);
  EXPECT_EQ(1u, RestartsOf(status));
  EXPECT_TRUE(status.launcherEnded);
  EXPECT_EQ(3u, status.lastExitCode);
  EXPECT_EQ(EndAction::kRestarted, status.lastAction);
  // The second start event is at index 7, hence 1070; the first one's 1020 was cleared when
  // launcher 9 started.
  EXPECT_EQ(1070, status.serverStartedAt);
}

// The delay is folded at 1020 and adds 4 seconds, hence 1024. The last two cases both end in
// kStopped by different ways: with the stop asked for first, the launcher's end records it at
// once; without it, the end records kRestarted and the stopped report corrects that.
TEST(StatusFileTest, WhatTheWrapperDidAfterAnEnd) {
  struct Case {
    const char* name;
    RunStatus status;
    EndAction action;
    RunPhase phase;
    int64_t nextRestart;
  } cases[] = {
      {"delayed", Fold({Line(WrapperLineKind::kLauncherStarted, 7, 0, 1),
                        Line(WrapperLineKind::kLauncherEnded, 7, 1),
                        Line(WrapperLineKind::kRestartDelayed, 0, 0, 2, 4000),
                        State(kStateContinuePending)}),
       EndAction::kRestartDelayed, RunPhase::kWaitingToRestart, 1024},
      {"gave up", Fold({Line(WrapperLineKind::kLauncherStarted, 7, 0, 1),
                        Line(WrapperLineKind::kLauncherEnded, 7, 1),
                        Line(WrapperLineKind::kGaveUp, 0, 1, 3), State(kStateStopped)}),
       EndAction::kGaveUp, RunPhase::kStopped, 0},
      {"stopped by an operator", Fold({Line(WrapperLineKind::kLauncherStarted, 7, 0, 1),
                                       Line(WrapperLineKind::kStopAskedFor, 7),
                                       Line(WrapperLineKind::kLauncherEnded, 7, 0),
                                       State(kStateStopped)}),
       EndAction::kStopped, RunPhase::kStopped, 0},
      {"stopped for its exit code", Fold({Line(WrapperLineKind::kLauncherStarted, 7, 0, 1),
                                          Line(WrapperLineKind::kLauncherEnded, 7, 727727),
                                          State(kStateStopped)}),
       EndAction::kStopped, RunPhase::kStopped, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.action, c.status.lastAction) << c.name;
    EXPECT_EQ(c.phase, c.status.phase) << c.name;
    EXPECT_EQ(c.nextRestart, c.status.nextRestartAt) << c.name;
  }
}

// One launcher start means run=1 and so restarts=0. The hung line comes last to give lastHungAt a
// value other than its default.
TEST(StatusFileTest, TheTextReadsBackAsWritten) {
  RunStatus status = Fold({Line(WrapperLineKind::kLauncherStarted, 7, 0, 1),
                           Line(WrapperLineKind::kLauncherEnded, 7, 727728),
                           Line(WrapperLineKind::kRestartDelayed, 0, 0, 2, 4000),
                           Line(WrapperLineKind::kHungServerStopped, 7)});
  status.wrapperProcessId = 42;
  char text[512];
  ASSERT_NE(0u, FormatRunStatus(status, text, sizeof text));
  EXPECT_NE(std::string::npos, std::string(text).find("\nrestarts=0\n"));
  EXPECT_NE(std::string::npos, std::string(text).find("\nlast_action=restart delayed\n"));
  RunStatus read;
  ASSERT_TRUE(ParseRunStatus(text, &read));
  char again[512];
  ASSERT_NE(0u, FormatRunStatus(read, again, sizeof again));
  // Compares texts, as RunStatus has no equality operator; a field that FormatRunStatus does not
  // write would go unnoticed here.
  EXPECT_STREQ(text, again);
  // Stays last because the failed call overwrites |text| with a cut version.
  EXPECT_EQ(0u, FormatRunStatus(status, text, 40)) << "a text that does not fit";
}

TEST(StatusFileTest, TextsThatAreRefused) {
  // In order: no lines, no phase, an unknown phase word, a value that is not a number, a line
  // without "=", and a number beyond 32 bits.
  const char* cases[] = {"", "run=1\n", "phase=asleep\n", "phase=running\nrun=x\n",
                         "phase=running\nno equals sign\n", "phase=running\nrun=99999999999\n"};
  for (const char* text : cases) {
    RunStatus status;
    EXPECT_FALSE(ParseRunStatus(text, &status)) << text;
  }
  RunStatus status;
  // Windows line ends and an unknown key are accepted; with no last_exit_code line, launcherEnded
  // keeps its default.
  EXPECT_TRUE(ParseRunStatus("phase=running\r\nfuture_key=1\r\n", &status));
  EXPECT_FALSE(status.launcherEnded);
}

// The second time is the leap day of a century year that does have one, the rarest case of the
// calendar arithmetic.
TEST(StatusFileTest, UtcTimes) {
  struct Case {
    int64_t time;
    const char* text;
  } cases[] = {{0, "1970-01-01T00:00:00Z"},
               {951782400, "2000-02-29T00:00:00Z"},
               {1799047527, "2027-01-04T07:25:27Z"}};
  for (const Case& c : cases) {
    char text[32];
    FormatUtcTime(c.time, text, sizeof text);
    EXPECT_STREQ(c.text, text);
  }
}

}  // namespace
