/*
 * Checks two path helpers against tables of inputs and exact results: one cuts a list at
 * semicolons, the other puts a relative path under a bin directory. A failed row prints its input
 * and the later rows still run.
 */
#include "check/path_list.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Three semicolons make four parts: ";a;;b" gives "", "a", "", "b".
TEST(SplitPathList, GivesEveryPartEmptyOnesIncluded) {
  using Parts = std::vector<std::string>;
  struct Case {
    const char* list;
    Parts parts;
  };
  const Case cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a;b", {"a", "b"}},
      {"a;", {"a", ""}},
      {";a;;b", {"", "a", "", "b"}},
      {"C:\\x y\\lib\\*;..\\lib", {"C:\\x y\\lib\\*", "..\\lib"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitPathList(c.list), c.parts) << c.list;
}

TEST(PathFromBin, TakesOnlyRelativePathsFromBin) {
  struct Case {
    const char* path;
    const char* taken;
  };
  // A bare "D:" already counts as not relative, and ".." is joined on without being resolved.
  const Case cases[] = {
      {"..\\lib", "C:\\z\\bin\\..\\lib"}, {"x.jar", "C:\\z\\bin\\x.jar"},
      {"", "C:\\z\\bin\\"},               {"D:\\lib", "D:\\lib"},
      {"D:", "D:"},                       {"\\\\host\\share", "\\\\host\\share"},
      {"/lib", "/lib"},
  };
  for (const Case& c : cases) EXPECT_EQ(PathFromBin("C:\\z\\bin", c.path), c.taken) << c.path;
}

}  // namespace
