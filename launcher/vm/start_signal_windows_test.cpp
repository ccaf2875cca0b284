// The start event as the service wrapper creates it: a named manual-reset event.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "launcher/control/launcher_state.h"
#include "launcher/vm/start_signal.h"

namespace {

TEST(SignalServerStartedWindowsTest, SetsTheNamedEventAndForgetsItsName) {
  const char kName[] = "ZandrelVmTest-StartEvent";
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, kName);
  ASSERT_NE(event, nullptr);
  noHangupMode = 0;
  startEventName = static_cast<char*>(std::malloc(sizeof kName));
  std::strcpy(startEventName, kName);
  SignalServerStarted();
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(startEventName, nullptr);
  CloseHandle(event);
}

}  // namespace
