#include "launcher/platform/path_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PathListEntries, KeepsTheEntriesInOrderAndDropsEmptyOnes) {
  using Entries = std::vector<std::string>;
  const struct {
    const char* list;
    Entries entries;
  } kCases[] = {
      {"", {}},
      {";;;", {}},
      {"a", {"a"}},
      {"a;b", {"a", "b"}},
      {";a;;b;", {"a", "b"}},
      {"C:\\x y;lib\\*.jar", {"C:\\x y", "lib\\*.jar"}},
  };
  for (const auto& c : kCases) EXPECT_EQ(PathListEntries(c.list), c.entries) << c.list;
  EXPECT_EQ(PathListEntries("a:b;c", ':'), (Entries{"a", "b;c"}));
}

}  // namespace
