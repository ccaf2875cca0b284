/*
 * Checks which console events are handled, and that a start event which cannot be opened keeps its
 * name, whether the signal is passed in or set for the run.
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

TEST(SignalServerStartedTest, AnEventThatCannotBeOpenedKeepsItsName) {
  StartSignal signal;
  signal.eventName = "ZandrelVmTestNoSuchEvent-StartEvent";
  SignalServerStarted(&signal);
  EXPECT_EQ(signal.eventName, "ZandrelVmTestNoSuchEvent-StartEvent");
}

TEST(SignalServerStartedTest, TheRunsSignalIsTheOneGiven) {
  StartSignal signal;
  signal.eventName = "ZandrelVmTestNoSuchEvent-RunEvent";
  UseStartSignal(&signal);
  SignalServerStarted();
  // |signal| is a local, so the run's pointer is cleared before it goes out of scope; the last
  // call then runs without one.
  UseStartSignal(nullptr);
  EXPECT_EQ(signal.eventName, "ZandrelVmTestNoSuchEvent-RunEvent");
  // Without a signal of the run there is nothing to signal.
  SignalServerStarted();
}

}  // namespace
