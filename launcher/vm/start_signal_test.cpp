#include "launcher/vm/start_signal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "launcher/control/launcher_state.h"

namespace {

TEST(NoHangupCtrlHandlerTest, HandlesEverythingButBreak) {
  const struct {
    unsigned long event;
    int handled;
  } kCases[] = {{0, 1}, {1, 0}, {2, 1}, {3, 0}, {4, 0}, {5, 1}, {6, 1}, {7, 0}, {100, 0}};
  for (const auto& c : kCases) EXPECT_EQ(NoHangupCtrlHandler(c.event), c.handled) << c.event;
}

TEST(SignalServerStartedTest, AnEventThatCannotBeOpenedKeepsItsName) {
  noHangupMode = 0;
  startEventName = static_cast<char*>(std::malloc(64));
  std::strcpy(startEventName, "ZandrelVmTestNoSuchEvent-StartEvent");
  SignalServerStarted();
  ASSERT_NE(startEventName, nullptr);
  EXPECT_STREQ(startEventName, "ZandrelVmTestNoSuchEvent-StartEvent");
  std::free(startEventName);
  startEventName = nullptr;
}

TEST(SignalServerStartedTest, NoNameOpensNothing) {
  noHangupMode = 0;
  startEventName = nullptr;
  SignalServerStarted();
  EXPECT_EQ(startEventName, nullptr);
}

}  // namespace
