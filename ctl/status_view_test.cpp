/*
 * Checks the state words with their exit codes, and what a filled run adds to the text and JSON
 * forms. Facts are built in memory, so no service or status file is needed.
 */
#include "ctl/status_view.h"

#include <gtest/gtest.h>

#include "service/runtime/status/status_rules.h"

namespace {

TEST(StatusViewTest, TheExitCodeFollowsTheState) {
  // The plain 7 is the Windows value SERVICE_PAUSED; it has no case in StateWord and so tests the
  // final return.
  struct Case {
    uint32_t state;
    const char* word;
    int exitCode;
  } cases[] = {{kStateRunning, "running", 0},
               {kStateStopped, "stopped", 3},
               {kStateStartPending, "starting", 3},
               {kStateStopPending, "stopping", 3},
               {kStateContinuePending, "waiting to restart", 3},
               {7, "paused", 3}};
  for (const Case& c : cases) {
    ServiceStatusFacts facts;
    facts.managerState = c.state;
    EXPECT_STREQ(c.word, StateWord(facts));
    EXPECT_EQ(c.exitCode, StatusExitCode(facts));
    EXPECT_NE(std::string::npos, FormatStatusJson(facts).find(std::string("\"state\": \"") + c.word));
  }
}

TEST(StatusViewTest, WhatTheRunTells) {
  ServiceStatusFacts facts;
  facts.serviceName = "Zq";
  facts.displayName = "Zq server";
  facts.managerState = kStateRunning;
  facts.wrapperProcessId = 40;
  facts.haveRun = true;
  facts.runIsCurrent = true;
  facts.run.wrapperProcessId = 40;
  facts.run.launcherProcessId = 44;
  // The third run of a service means two restarts, since the first start is not one; both forms
  // are checked for 2.
  facts.run.run = 3;
  facts.run.launcherEnded = true;
  facts.run.lastExitCode = 7;
  facts.run.lastAction = EndAction::kRestarted;
  // Seconds since 1970 in UTC, the same moment as the 2027-01-04T07:25:27Z expected in the JSON.
  facts.run.serverStartedAt = 1799047527;
  std::string text = FormatStatusText(facts);
  EXPECT_EQ(0u, text.find("The Zq server service is running.\n"));
  EXPECT_NE(std::string::npos, text.find("restarts in this service run: 2"));
  EXPECT_NE(std::string::npos, text.find("last exit code:    7 (the wrapper: restarted)"));
  std::string json = FormatStatusJson(facts);
  EXPECT_NE(std::string::npos, json.find("\"restarts\": 2"));
  EXPECT_NE(std::string::npos, json.find("\"lastExitCode\": 7"));
  EXPECT_NE(std::string::npos, json.find("\"serverStarted\": \"2027-01-04T07:25:27Z\""));
  // nextRestartAt was not set above, so its time is written as null.
  EXPECT_NE(std::string::npos, json.find("\"nextRestart\": null"));
  // The run stays filled in, which shows that haveRun alone decides whether it is written.
  facts.haveRun = false;
  EXPECT_NE(std::string::npos, FormatStatusJson(facts).find("\"run\": null}"));
}

}  // namespace
