/*
 * Checks path building and the application home under both sets of conventions, and the text of
 * the readiness message. The Linux cases share a fixture that swaps the global conventions, while
 * the Windows case relies on the default being back in place.
 */
#include "launcher/vm/host_system.h"

#include <gtest/gtest.h>

#include "launcher/vm/runtime_home.h"
#include "launcher/vm/start_signal.h"

namespace {

// Switches the conventions for one test and back to the default afterwards.
class LinuxHostTest : public ::testing::Test {
 protected:
  void SetUp() override { hostSystem = &kLinuxHost; }
  // Without this, tests that run later in the same program would see Linux paths, and the check of
  // the default below would fail.
  void TearDown() override { hostSystem = &kWindowsHost; }
};

TEST_F(LinuxHostTest, ConfigurationPathsTakeEitherSeparatorAndResolveAgainstTheLauncher) {
  const struct {
    const char* path;
    const char* expected;
  } kCases[] = {
      {"/usr/lib/jvm/x", "/usr/lib/jvm/x"},
      {"..\\lib", "/opt/z/bin/../lib"},
      {"../lib/a.jar", "/opt/z/bin/../lib/a.jar"},
      {"\\opt\\jdk", "/opt/jdk"},
      {"lib", "/opt/z/bin/lib"},
      {"", ""},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(HostPathFromConfiguration(c.path, "/opt/z/bin"), c.expected) << c.path;
}

TEST_F(LinuxHostTest, RuntimeFilesFollowTheLinuxLayout) {
  EXPECT_EQ(VmLibraryPath("/usr/lib/jvm/j", "server"), "/usr/lib/jvm/j/lib/server/libjvm.so");
  EXPECT_EQ(GetApplicationHome("/opt/z/bin/zandrel"), "/opt/z");
  EXPECT_EQ(GetApplicationHome("zandrel"), "");
  // Under the Linux conventions a backslash separates nothing, so this is a bare name without a
  // directory, like the case before it.
  EXPECT_EQ(GetApplicationHome("C:\\srv\\bin\\zandrel.exe"), "");
}

TEST(WindowsHostTest, IsTheDefaultAndKeepsItsPaths) {
  // An ASSERT, because the expectations after it hold only under the Windows conventions.
  ASSERT_EQ(hostSystem, &kWindowsHost);
  EXPECT_EQ(HostPathFromConfiguration("..\\lib", "C:\\srv\\bin"), "..\\lib");
  EXPECT_EQ(HostPathFromConfiguration("../lib", "C:\\srv\\bin"), "../lib");
  EXPECT_EQ(VmLibraryPath("C:\\jre", "server"), "C:\\jre\\bin\\server\\jvm.dll");
  EXPECT_EQ(GetApplicationHome("C:\\srv\\bin\\zandrel.exe"), "C:\\srv");
}

TEST(ReadinessMessageTest, NamesTheMainProcess) {
  EXPECT_EQ(ReadinessMessage(4242), "READY=1\nMAINPID=4242\n");
}

}  // namespace
