// The start event as the service wrapper creates it: a named manual-reset event.
#include <gtest/gtest.h>
#include <windows.h>

#include "launcher/vm/start_signal.h"

namespace {

TEST(SignalServerStartedWindowsTest, SetsTheNamedEventAndForgetsItsName) {
  const char kName[] = "ZandrelVmTest-StartEvent";
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, kName);
  ASSERT_NE(event, nullptr);
  StartSignal signal;
  signal.eventName = kName;
  SignalServerStarted(LaunchHost(), &signal);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(signal.eventName, "");
  CloseHandle(event);
}

}  // namespace
