/*
 * Checks ReadFileText on a seven-byte file at different limits and on a missing file.
 */
#include "launcher/control/file_text.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/fixtures/temp_tree.h"

namespace {

TEST(ReadFileText, ReadsTheWholeFileWithinItsLimitAndSaysWhyNot) {
  TempTree tree;
  // The length keeps the NUL inside the string, and the split literal stops \x1a from taking the b
  // as another hex digit.
  const std::string bytes("a\x1a" "b\0c\r\n", 7);
  ASSERT_TRUE(tree.WriteFile("f.txt", bytes));
  struct Case {
    const char* name;
    size_t limit;
    FileTextRead result;
    std::string text;
  };
  // Limit 7 passes because 0 + 7 > 7 is false; limit 6 stops before the first append, so the text
  // stays empty.
  const Case cases[] = {
      {"f.txt", SIZE_MAX, FileTextRead::kRead, bytes},
      {"f.txt", 7, FileTextRead::kRead, bytes},
      {"f.txt", 6, FileTextRead::kTooLarge, ""},
      {"missing.txt", SIZE_MAX, FileTextRead::kNotOpened, ""},
  };
  for (const Case& c : cases) {
    std::string text;
    int error = 0;
    EXPECT_EQ(ReadFileText(tree.Path(c.name), c.limit, &text, &error), c.result) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    if (c.result == FileTextRead::kNotOpened) {
      EXPECT_EQ(error, ENOENT);
    }
  }
}

}  // namespace
