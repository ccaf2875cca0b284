/*
 * Checks the names taken from a module path: the table runs both functions over the same paths,
 * and two more tests cover the longest path and buffers that are too small.
 */
#include "rules/module_names.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct NameCase {
  const char* path;
  const char* baseName;
  const char* messageFile;
};

// The rows cover dots in directories, two dots in the file name, a drive without a directory, a
// share, mixed separators and the empty path, which still gives "msg.dll".
TEST(ModuleNamesTest, BaseNameAndMessageFile) {
  const NameCase cases[] = {
      {"C:\\app\\bin\\zandrelsvc.exe", "zandrelsvc", "C:\\app\\bin\\zandrelsvcmsg.dll"},
      {"Z:\\work\\build\\bin\\zandrelsvc.exe", "zandrelsvc",
       "Z:\\work\\build\\bin\\zandrelsvcmsg.dll"},
      {"C:\\a.b\\svc", "svc", "C:\\a.b\\svcmsg.dll"},
      {"C:\\dir\\name.tar.exe", "name.tar", "C:\\dir\\name.tarmsg.dll"},
      {"C:svc.exe", "svc", "C:svcmsg.dll"},
      {"\\\\server\\share\\x.exe", "x", "\\\\server\\share\\xmsg.dll"},
      {"D:/mixed\\seps/s.exe", "s", "D:/mixed\\seps/smsg.dll"},
      {"plain.exe", "plain", "plainmsg.dll"},
      {"", "", "msg.dll"},
  };
  for (const NameCase& c : cases) {
    char baseName[260];
    ProgramBaseName(c.path, baseName, sizeof baseName);
    EXPECT_STREQ(c.baseName, baseName) << c.path;
    char messageFile[kMessageFilePathSize];
    ASSERT_TRUE(EventMessageFilePath(c.path, messageFile, sizeof messageFile)) << c.path;
    EXPECT_STREQ(c.messageFile, messageFile) << c.path;
  }
}

// 3 + 254 + 2 characters make 259. Without an extension nothing is dropped before "msg.dll" is
// added, so this is the longest result: 266 characters, which fit in 272 bytes.
TEST(ModuleNamesTest, LongestModulePathFitsTheMessageFileBuffer) {
  std::string path = "C:\\" + std::string(254, 'd') + "\\x";  // 259 characters, no extension
  ASSERT_EQ(259u, path.size());
  char messageFile[kMessageFilePathSize];
  ASSERT_TRUE(EventMessageFilePath(path.c_str(), messageFile, sizeof messageFile));
  EXPECT_EQ(path + "msg.dll", messageFile);
}

// The two functions differ on a short buffer: the message file path needs 26 bytes here and is
// refused, while the base name is cut to three characters and a terminator.
TEST(ModuleNamesTest, RefusesAMessageFileThatDoesNotFit) {
  char small[16];
  EXPECT_FALSE(EventMessageFilePath("C:\\long\\zandrelsvc.exe", small, sizeof small));
  char tiny[4] = "xyz";
  ProgramBaseName("C:\\zandrelsvc.exe", tiny, sizeof tiny);
  EXPECT_STREQ("zan", tiny);
}

}  // namespace
