/*
 * Exercises both sets of conventions on plain strings, so the Linux and Windows expectations hold
 * on whichever system runs the tests. Only the native case asks for the system built for.
 */
#include "launcher/vm/host_system.h"

#include <gtest/gtest.h>

#include "launcher/platform/platform.h"
#include "launcher/vm/runtime_home.h"
#include "launcher/vm/start_signal.h"
#include "launcher/vm/vm_test_support.h"

namespace {

using vmtest::LinuxHost;

TEST(LinuxHostTest, ConfigurationPathsTakeEitherSeparatorAndResolveAgainstTheLauncher) {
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
  // The launcher directory is put in front without resolving \"..\", so \"..\\lib\" keeps its
  // parent step in the result.
  for (const auto& c : kCases)
    EXPECT_EQ(HostPathFromConfiguration(kLinuxHost, c.path, "/opt/z/bin"), c.expected) << c.path;
}

TEST(LinuxHostTest, RuntimeFilesFollowTheLinuxLayout) {
  EXPECT_EQ(VmLibraryPath(kLinuxHost, "/usr/lib/jvm/j", "server"),
            "/usr/lib/jvm/j/lib/server/libjvm.so");
  EXPECT_EQ(GetApplicationHome(LinuxHost(), "/opt/z/bin/zandrel"), "/opt/z");
  // Without a directory in the program path there is no home to derive, and the result is empty.
  EXPECT_EQ(GetApplicationHome(LinuxHost(), "zandrel"), "");
  // Backslashes do not separate directories under the Linux conventions, so this counts as a bare
  // name as well.
  EXPECT_EQ(GetApplicationHome(LinuxHost(), "C:\\srv\\bin\\zandrel.exe"), "");
}

TEST(WindowsHostTest, IsTheDefaultAndKeepsItsPaths) {
  // Left untouched on purpose: the member defaults are what is under test.
  LaunchHost host;
  ASSERT_TRUE(host.system.windows);
  ASSERT_FALSE(host.debug);
  EXPECT_EQ(HostPathFromConfiguration(host.system, "..\\lib", "C:\\srv\\bin"), "..\\lib");
  // Forward slashes are kept too; the Windows side converts nothing.
  EXPECT_EQ(HostPathFromConfiguration(host.system, "../lib", "C:\\srv\\bin"), "../lib");
  EXPECT_EQ(VmLibraryPath(host.system, "C:\\jre", "server"), "C:\\jre\\bin\\server\\jvm.dll");
  EXPECT_EQ(GetApplicationHome(host, "C:\\srv\\bin\\zandrel.exe"), "C:\\srv");
}

TEST(NativeHostTest, IsTheConventionOfTheSystemBuiltFor) {
  EXPECT_EQ(NativeLaunchHost().system.windows, IsWindowsSystem());
  EXPECT_FALSE(NativeLaunchHost().debug);
}

TEST(ReadinessMessageTest, NamesTheMainProcess) {
  EXPECT_EQ(ReadinessMessage(4242), "READY=1\nMAINPID=4242\n");
}

}  // namespace
