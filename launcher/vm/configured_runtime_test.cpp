// The java.home rule of the runtime search against real directory trees.
#include "launcher/vm/runtime_home.h"

#include <string>

#include <gtest/gtest.h>

#include "launcher/platform/platform.h"
#include "launcher/vm/host_system.h"
#include "launcher/vm/vm_test_support.h"
#include "testsupport/fixtures/temp_tree.h"

namespace {

class ChooseRuntimeHomeTest : public ::testing::Test {
 protected:
  // An empty file is enough: these tests rest on the program being present under the home, not on
  // its content. The name is the Windows one because Choose passes a default LaunchHost.
  void Runtime(const std::string& home) { tree.WriteFile(home + "/bin/java.exe", ""); }
  std::string Choose(const char* javaHome) {
    // A null javaHome reaches the search as a null pointer, meaning unset, and never as an empty
    // string.
    std::string value = javaHome ? tree.Path(javaHome) : std::string();
    return ChooseRuntimeHome(LaunchHost(), javaHome ? &value : nullptr, tree.Path("app/bin"));
  }
  TempTree tree;
};

TEST_F(ChooseRuntimeHomeTest, JdkWithJreUsesItsJre) {
  Runtime("jdk/jre");
  // The outer home is a usable runtime too, so the result shows that the nested jre is preferred.
  Runtime("jdk");
  EXPECT_EQ(Choose("jdk"), tree.Path("jdk") + "\\jre");
}

TEST_F(ChooseRuntimeHomeTest, JreDirectoryWithoutRuntimeLeavesItEmpty) {
  Runtime("jdk");
  // The jre directory exists but holds no program. It still decides the outcome: the search does
  // not go back to jdk, although that has one.
  tree.MakeDirs("jdk/jre");
  EXPECT_EQ(Choose("jdk"), "");
}

TEST_F(ChooseRuntimeHomeTest, PlainRuntimeIsUsed) {
  Runtime("jre8");
  EXPECT_EQ(Choose("jre8"), tree.Path("jre8"));
}

TEST_F(ChooseRuntimeHomeTest, MissingJavaHomeDoesNotFallBackToTheLaunchersJre) {
  // This is the runtime an unset java.home would find, so the empty result shows that a wrong
  // value is not treated as unset.
  Runtime("app/jre");
  EXPECT_EQ(Choose("nothing-here"), "");
}

TEST_F(ChooseRuntimeHomeTest, UnsetJavaHomeUsesTheJreBesideTheLauncher) {
  Runtime("app/jre");
  // The parent step stays in the result; the path is not normalised.
  EXPECT_EQ(Choose(nullptr), tree.Path("app/bin") + "\\..\\jre");
  TempTree empty;
  EXPECT_EQ(ChooseRuntimeHome(LaunchHost(), nullptr, empty.Path("bin")), "");
}

TEST_F(ChooseRuntimeHomeTest, TrailingBlankNamesNothing) {
  Runtime("jre8");
  // The runtime exists without the blank, so an empty result means the value is not trimmed.
  std::string value = tree.Path("jre8") + " ";
  EXPECT_EQ(ChooseRuntimeHome(LaunchHost(), &value, tree.Path("app/bin")), "");
}

TEST_F(ChooseRuntimeHomeTest, HomeTooLongForTheBufferIsNotUsed) {
  std::string value = tree.Path("x") + std::string(300, 'y');
  EXPECT_EQ(ChooseRuntimeHome(LaunchHost(), &value, tree.Path("app/bin")), "");
}

// Linux: the runtime's program is bin/java, and a relative java.home lies under the
// launcher directory whichever separator it is written with.
TEST(ChooseRuntimeHomeLinuxTest, RuntimesAreFoundByTheirJavaProgram) {
  // The Linux conventions meet the file system only on Linux.
  if (IsWindowsSystem()) GTEST_SKIP();
  TempTree tree;
  tree.WriteFile("jdk/bin/java", "");
  tree.WriteFile("app/jre/bin/java", "");
  // Only the Windows program name is present here, which the Linux conventions must not accept.
  tree.WriteFile("windows/bin/java.exe", "");
  // The directory has to exist, because Linux resolves \"..\" through the real directory before
  // it.
  tree.MakeDirs("app/bin");
  std::string bin = tree.Path("app/bin");
  const LaunchHost linux = vmtest::LinuxHost();
  const struct {
    const char* javaHome;  // null: unset
    std::string expected;
  } kCases[] = {
      {"../../jdk", bin + "/../../jdk"},
      {"..\\..\\jdk", bin + "/../../jdk"},
      {"../../windows", ""},
      {nullptr, bin + "/../jre"},
  };
  for (const auto& c : kCases) {
    std::string value = c.javaHome ? c.javaHome : "";
    EXPECT_EQ(ChooseRuntimeHome(linux, c.javaHome ? &value : nullptr, bin), c.expected) << value;
  }
  // An absolute java.home comes back as given, without the launcher directory in front.
  std::string absolute = tree.Path("jdk");
  EXPECT_EQ(ChooseRuntimeHome(linux, &absolute, bin), absolute);
}

}  // namespace
