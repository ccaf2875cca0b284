/*
 * Checks the release-file parsing on literal texts, then the two file-reading functions on scratch
 * homes that the tests fill themselves. The first home of each such test is asked before anything
 * is written, which covers the missing file.
 */
#include "launcher/vm/runtime_release.h"

#include <gtest/gtest.h>

#include <string>

#include "launcher/vm/vm_test_support.h"

namespace {

// The texts that give 0 fail for different reasons: JAVA_RUNTIME_VERSION is another key, a leading
// space moves the key off the line's start, x is no digit, and 99999999999 exceeds the parser's
// limit.
TEST(RuntimeReleaseTest, ReadsTheFeatureVersion) {
  const struct {
    const char* text;
    int version;
  } kCases[] = {
      {"JAVA_VERSION=\"17.0.15\"\n", 17},
      {"IMPLEMENTOR=\"x\"\nJAVA_VERSION=\"21\"\nOS_NAME=\"Linux\"\n", 21},
      {"JAVA_VERSION=\"1.8.0_292\"\n", 8},
      {"JAVA_VERSION=\"9\"", 9},
      {"JAVA_VERSION=11.0.2\r\n", 11},
      {"JAVA_RUNTIME_VERSION=\"17.0.15+6\"\n", 0},
      {" JAVA_VERSION=\"17\"\n", 0},
      {"JAVA_VERSION=\"x\"\n", 0},
      {"JAVA_VERSION=\"99999999999\"\n", 0},
      {"", 0},
  };
  for (const auto& c : kCases) EXPECT_EQ(ReleaseFeatureVersion(c.text), c.version) << c.text;
}

// RUNTIME_VERSION is the tail of a key in the text and must not match, since keys are compared
// from the line's start.
TEST(RuntimeReleaseTest, ReadsAValueWithoutItsQuotes) {
  const std::string text =
      "IMPLEMENTOR=\"Debian\"\r\nJAVA_RUNTIME_VERSION=\"17.0.15+6-Debian\"\r\nBARE=1\n";
  EXPECT_EQ(ReleaseValue(text, "JAVA_RUNTIME_VERSION"), "17.0.15+6-Debian");
  EXPECT_EQ(ReleaseValue(text, "BARE"), "1");
  EXPECT_EQ(ReleaseValue(text, "JAVA_VERSION"), "");
  EXPECT_EQ(ReleaseValue(text, "RUNTIME_VERSION"), "");
}

TEST(RuntimeReleaseTest, ReadsTheReleaseFileOfAHome) {
  vmtest::ScratchDirectory home;
  EXPECT_FALSE(ReadRuntimeRelease(home.path(), kWindowsHost).present);
  home.Write("release", "JAVA_VERSION=\"25.0.3\"\nJAVA_RUNTIME_VERSION=\"25.0.3+9-LTS\"\n");
  RuntimeRelease release = ReadRuntimeRelease(home.path(), kWindowsHost);
  EXPECT_TRUE(release.present);
  EXPECT_EQ(release.feature, 25);
  EXPECT_EQ(release.runtimeVersion, "25.0.3+9-LTS");
}

// The order matters: the same home is asked with nothing in it, with a Java 8 release file, and
// with an empty lib/modules added, whose presence alone must outweigh that file.
TEST(RuntimeReleaseTest, ARuntimeWithModulesIsTheReleaseFilesOrHasLibModules) {
  vmtest::ScratchDirectory home;
  EXPECT_FALSE(RuntimeHasModules(home.path(), kWindowsHost));
  home.Write("release", "JAVA_VERSION=\"1.8.0_292\"\n");
  EXPECT_FALSE(RuntimeHasModules(home.path(), kWindowsHost));
  home.Write("lib/modules", "");
  EXPECT_TRUE(RuntimeHasModules(home.path(), kWindowsHost));
  vmtest::ScratchDirectory other;
  other.Write("release", "JAVA_VERSION=\"17.0.2\"\n");
  EXPECT_TRUE(RuntimeHasModules(other.path(), kWindowsHost));
}

}  // namespace
