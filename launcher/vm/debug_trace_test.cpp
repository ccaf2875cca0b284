/*
 * Checks the tick arithmetic with fixed counter values and frequencies, so those cases do not
 * depend on the machine's timer, and then the environment switch and the printing that a trace
 * flag controls.
 */
#include "launcher/vm/debug_trace.h"

#include <gtest/gtest.h>

#include "launcher/vm/vm_test_support.h"

namespace {

TEST(DebugTraceTest, ElapsedMicrosFromTicks) {
  EXPECT_EQ(ElapsedMicrosAt(1000, 4000, 1000000), 3000);
  // Ten million ticks at ten million per second are one second.
  EXPECT_EQ(ElapsedMicrosAt(0, 10000000, 10000000), 1000000);
  EXPECT_EQ(ElapsedMicrosAt(500, 500, 3579545), 0);
}

TEST(DebugTraceTest, NoCounterGivesZero) { EXPECT_EQ(ElapsedMicrosAt(1, 99999, 0), 0); }

TEST(DebugTraceTest, ElapsedMicrosIsCutTo32Bits) {
  // 2^32 + 5 microseconds print as 5, as a 32-bit long would.
  EXPECT_EQ(ElapsedMicrosAt(0, (1LL << 32) + 5, 1000000), 5);
  // 2^31 is one more than a signed 32-bit value can hold, so it wraps to the lowest one.
  EXPECT_EQ(ElapsedMicrosAt(0, 0x80000000LL, 1000000), -2147483647L - 1);
}

TEST(DebugTraceTest, SwitchFollowsTheEnvironmentEvenWhenEmpty) {
  {
    vmtest::ScopedEnvironment unset("_JAVA_LAUNCHER_DEBUG", nullptr);
    EXPECT_FALSE(ReadLauncherDebugSwitch());
  }
  {
    vmtest::ScopedEnvironment set("_JAVA_LAUNCHER_DEBUG", "1");
    EXPECT_TRUE(ReadLauncherDebugSwitch());
  }
}

TEST(DebugTraceTest, TraceLinesOnlyUnderTheSwitch) {
  vmtest::Output quiet = vmtest::Capture([] { TraceLine(false, stdout, "x %d\n", 1); });
  vmtest::Output loud = vmtest::Capture([] { TraceLine(true, stderr, "x %d\n", 2); });
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(loud.err, "x 2\n");
}

}  // namespace
