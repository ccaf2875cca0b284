/*
 * Checks which console events the no-hang-up handler claims and what SignalServerStarted leaves in
 * the StartSignal it is given.
 */
#include "launcher/vm/start_signal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NoHangupCtrlHandlerTest, HandlesEverythingButBreak) {
  const struct {
    unsigned long event;
    int handled;
  } kCases[] = {{0, 1}, {1, 0}, {2, 1}, {3, 0}, {4, 0}, {5, 1}, {6, 1}, {7, 0}, {100, 0}};
  for (const auto& c : kCases) EXPECT_EQ(NoHangupCtrlHandler(c.event), c.handled) << c.event;
}

// The name must belong to no existing event, or it would be set and cleared.
TEST(SignalServerStartedTest, AnEventThatCannotBeOpenedKeepsItsName) {
  StartSignal signal;
  signal.eventName = "ZandrelVmTestNoSuchEvent-StartEvent";
  SignalServerStarted(LaunchHost(), &signal);
  EXPECT_EQ(signal.eventName, "ZandrelVmTestNoSuchEvent-StartEvent");
}

// The second call finds the function already cleared; without that the count would be 2.
TEST(SignalServerStartedTest, RunsTheStartedStepOnce) {
  StartSignal signal;
  int runs = 0;
  signal.started = [&runs] { ++runs; };
  SignalServerStarted(LaunchHost(), &signal);
  SignalServerStarted(LaunchHost(), &signal);
  EXPECT_EQ(runs, 1);
}

}  // namespace
