// The platform's whole-file reader against a real directory tree.
#include <cerrno>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "launcher/platform/platform.h"
#include "testsupport/fixtures/temp_tree.h"

namespace {

// The cases cover a read within its limit, one over it and a missing name, then the two-argument
// form and a directory.
TEST(ReadWholeFile, ReadsTheWholeFileWithinItsLimitAndSaysWhyNot) {
  TempTree tree;
  // The length 7 keeps the NUL in the middle, which a plain C string would end at. The literal is
  // split after \x1a because the hex escape would otherwise take the b as another digit.
  const std::string bytes("a\x1a" "b\0c\r\n", 7);
  ASSERT_TRUE(tree.WriteFile("f.txt", bytes));
  tree.MakeDirs("d");
  struct Case {
    const char* name;
    size_t limit;
    FileRead result;
    std::string text;
  };
  // The limit is inclusive: the 7 bytes pass with limit 7 and are too large with 6.
  const Case cases[] = {
      {"f.txt", SIZE_MAX, FileRead::kRead, bytes},
      {"f.txt", 7, FileRead::kRead, bytes},
      {"f.txt", 6, FileRead::kTooLarge, ""},
      {"missing.txt", SIZE_MAX, FileRead::kNotOpened, ""},
  };
  for (const Case& c : cases) {
    // Not empty beforehand, so the failing rows show that the reader clears the text.
    std::string text = "left over";
    int error = 0;
    EXPECT_EQ(ReadWholeFile(tree.Path(c.name), c.limit, &text, &error), c.result) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    if (c.result == FileRead::kNotOpened) {
      EXPECT_EQ(error, ENOENT);
    }
  }
  std::string text;
  EXPECT_TRUE(ReadWholeFile(tree.Path("f.txt"), &text));
  EXPECT_EQ(text, bytes);
  EXPECT_FALSE(ReadWholeFile(tree.Path("missing.txt"), &text));
  EXPECT_FALSE(ReadWholeFile(tree.Path("d"), &text));
  EXPECT_TRUE(text.empty());
  int error = 0;
  text = "stale";
  EXPECT_NE(ReadWholeFile(tree.Path("d"), SIZE_MAX, &text, &error), FileRead::kRead);
  EXPECT_NE(error, 0);
  EXPECT_TRUE(text.empty()) << "a failed read holds nothing";
}

}  // namespace
