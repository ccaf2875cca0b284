#include "launcher/vm/runtime_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "launcher/control/launcher_state.h"
#include "launcher/vm/debug_trace.h"
#include "launcher/vm/vm_test_support.h"

namespace {

TEST(GetApplicationHomeTest, DropsTheLastTwoComponents) {
  const struct {
    const char* executable;
    const char* home;
  } kCases[] = {
      {"C:\\app\\bin\\launcher.exe", "C:\\app"},
      {"C:\\a\\b\\c\\zandrel.exe", "C:\\a\\b"},
      {"\\\\srv\\share\\bin\\zandrel.exe", "\\\\srv\\share"},
      {"C:\\zandrel.exe", ""},
      {"zandrel.exe", ""},
      {"bin\\zandrel.exe", ""},
      {"\\zandrel.exe", ""},
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(GetApplicationHome(c.executable), c.home) << c.executable;
}

TEST(IsSupportedRuntimeVersionTest, NeedsOnePointThreeOrLater) {
  const struct {
    const char* version;
    bool supported;
  } kCases[] = {
      {"1.8", true},
      {"1.3", true},
      {"1.3.1", true},
      {"1.10", true},
      {"11.0", true},
      {"2.0", true},
      {"1.2", false},
      {"0.9", false},
      {"9", false},
      {"10", false},
      {"1.", false},
      {".5", false},
      {"x.y", false},
      {"", false},
      {"1.3x", true},
      {"01.03", true},
      {"99999999999999999999.0", true},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(IsSupportedRuntimeVersion(c.version), c.supported) << c.version;
}

class LocateRuntimeHomeTest : public testing::Test {
 protected:
  void SetUp() override {
    configuredRuntimeHome[0] = '\0';
    launcherDebug = false;
  }
  void TearDown() override {
    configuredRuntimeHome[0] = '\0';
    launcherDebug = false;
  }

  vmtest::ScratchDirectory scratch_;
  vmtest::ScopedEnvironment noJavaHome_{"JAVA_HOME", nullptr};
};

TEST_F(LocateRuntimeHomeTest, ConfiguredHomeIsTakenUnchecked) {
  std::strcpy(configuredRuntimeHome, "C:\\nowhere\\jre");
  vmtest::ScopedEnvironment javaHome("JAVA_HOME", scratch_.path().c_str());
  std::string home;
  EXPECT_TRUE(LocateRuntimeHome(&home));
  EXPECT_EQ(home, "C:\\nowhere\\jre");
}

TEST_F(LocateRuntimeHomeTest, JavaHomeWithJreGivesTheJre) {
  scratch_.Write("jdk/jre/bin/java.dll", "");
  std::string jdk = scratch_.path() + "\\jdk";
  vmtest::ScopedEnvironment javaHome("JAVA_HOME", jdk.c_str());
  std::string home;
  EXPECT_TRUE(LocateRuntimeHome(&home));
  EXPECT_EQ(home, jdk + "\\jre");
}

TEST_F(LocateRuntimeHomeTest, JavaHomeWithoutJreIsTakenItself) {
  scratch_.Write("runtime/bin/java.dll", "");
  std::string runtime = scratch_.path() + "\\runtime";
  vmtest::ScopedEnvironment javaHome("JAVA_HOME", runtime.c_str());
  std::string home;
  EXPECT_TRUE(LocateRuntimeHome(&home));
  EXPECT_EQ(home, runtime);
}

TEST_F(LocateRuntimeHomeTest, NothingFoundPrintsOnlyTheErrorWithoutDebug) {
  std::string missing = scratch_.path() + "\\missing";
  vmtest::ScopedEnvironment javaHome("JAVA_HOME", missing.c_str());
  std::string home = "untouched";
  bool found = true;
  vmtest::Output output = vmtest::Capture([&] { found = LocateRuntimeHome(&home); });
  EXPECT_FALSE(found);
  EXPECT_EQ(output.err, "Error: could not find JRE\n");
  EXPECT_EQ(output.out, "");
}

TEST_F(LocateRuntimeHomeTest, DebugTracesTheSearchNearTheLauncherAndTheRegistry) {
  launcherDebug = true;
  std::string home;
  vmtest::Output output = vmtest::Capture([&] { LocateRuntimeHome(&home); });
  EXPECT_EQ(output.err.rfind("Prog is: ", 0), 0u) << output.err;
  EXPECT_NE(output.err.find("\nGetApplicationHome: "), std::string::npos) << output.err;
  EXPECT_NE(output.err.find("Error opening registry key 'Software\\JavaSoft\\Java Runtime "
                            "Environment'\nError: could not find java.dll\nError: could not find "
                            "JRE\n"),
            std::string::npos)
      << output.err;
}

// Builds an existing directory whose path has exactly |length| characters.
std::string MakeDirectoryOfLength(const std::string& base, size_t length) {
  std::string path = base;
  while (path.size() + 1 < length) {
    size_t step = std::min<size_t>(length - path.size() - 1, 100);
    path += std::string(1, std::filesystem::path::preferred_separator) + std::string(step, 'd');
  }
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error || !std::filesystem::is_directory(path, error) || path.size() != length) return "";
  return path;
}

TEST_F(LocateRuntimeHomeTest, JavaHomeWithoutRoomForJreIsPassedOver) {
  std::string longHome = MakeDirectoryOfLength(scratch_.path(), 256);
  if (longHome.empty()) GTEST_SKIP() << "this file system refuses a 256-character path";
  vmtest::ScopedEnvironment javaHome("JAVA_HOME", longHome.c_str());
  std::string home;
  bool found = true;
  vmtest::Output output = vmtest::Capture([&] { found = LocateRuntimeHome(&home); });
  EXPECT_FALSE(found);
  EXPECT_EQ(output.err, "Error: could not find JRE\n");
}

TEST_F(LocateRuntimeHomeTest, JavaHomeJustShortEnoughIsUsed) {
  std::string home255 = MakeDirectoryOfLength(scratch_.path(), 255);
  if (home255.empty()) GTEST_SKIP() << "this file system refuses a 255-character path";
  vmtest::ScopedEnvironment javaHome("JAVA_HOME", home255.c_str());
  std::string home;
  EXPECT_TRUE(LocateRuntimeHome(&home));
  EXPECT_EQ(home, home255);
}

}  // namespace
