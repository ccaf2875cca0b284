// LogDirectory: the log paths in the directory it names, and which directories it takes.
#include <gtest/gtest.h>

#include <string>

#include "rules/output_capture_rules.h"

namespace {

// A directory with a trailing backslash must not give two in the path, and the drive root "D:\"
// must keep its one.
TEST(LogDirectoryTest, TheLogsGoIntoTheDirectoryItNames) {
  const struct {
    const char* directory;
    CaptureStream stream;
    const char* path;
  } cases[] = {
      {"D:\\logs\\zandrel", CaptureStream::kOutput, "D:\\logs\\zandrel\\zandrel-out.log"},
      {"D:\\logs\\", CaptureStream::kError, "D:\\logs\\zandrel-err.log"},
      {"D:\\", CaptureStream::kOutput, "D:\\zandrel-out.log"},
      {"\\\\nas\\share\\z", CaptureStream::kError, "\\\\nas\\share\\z\\zandrel-err.log"},
  };
  for (const auto& c : cases) {
    char path[260];
    ASSERT_TRUE(FormatLogPathIn(c.directory, "zandrel", c.stream, path, sizeof path));
    EXPECT_STREQ(c.path, path);
  }
  // The separator and file name take 16 characters and the terminator one, so 243 remain for the
  // directory. One more character must be refused.
  const std::string longest(260 - 1 - std::string("\\zandrel-out.log").size(), 'd');
  char path[260];
  EXPECT_TRUE(FormatLogPathIn(longest.c_str(), "zandrel", CaptureStream::kOutput, path, sizeof path));
  EXPECT_FALSE(
      FormatLogPathIn((longest + "d").c_str(), "zandrel", CaptureStream::kOutput, path, sizeof path));
}

// Taken are a drive letter with colon and backslash, in either case, and two backslashes followed
// by a name.
TEST(LogDirectoryTest, OnlyAnAbsoluteDirectoryIsTaken) {
  for (const char* path : {"D:\\logs", "c:\\", "\\\\nas\\share"}) {
    EXPECT_TRUE(IsAbsoluteDirectory(path)) << path;
  }
  // "D:logs" and "\logs" look rooted but depend on the current directory or drive. "\\" has no
  // server name, and in "\\\x" a third backslash stands where the name should begin.
  for (const char* path : {"", "logs", "D:logs", "\\logs", "\\\\", "\\\\\\x", "..\\logs", "D:"}) {
    EXPECT_FALSE(IsAbsoluteDirectory(path)) << path;
  }
}

}  // namespace
