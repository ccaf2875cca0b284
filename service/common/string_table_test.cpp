#include "service/common/string_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A block holding "ab" as text 0, nothing as text 1 and "xyz" as text 2 (ids 32 to 34).
const std::vector<uint16_t> kBlock = {2, 'a', 'b', 0, 3, 'x', 'y', 'z'};

TEST(StringTableTest, TextsAreFoundByTheirPlaceInTheBlock) {
  const struct {
    uint32_t id;
    bool found;
    size_t start;
    size_t length;
  } kCases[] = {
      {32, true, 1, 2},   // the first text
      {33, true, 4, 0},   // a text the table does not hold
      {34, true, 5, 3},   // after an empty one
      {35, false, 0, 0},  // past the block's end
      {47, false, 0, 0},
  };
  for (const auto& c : kCases) {
    size_t start = 0, length = 0;
    EXPECT_EQ(c.found, FindStringTableText(kBlock.data(), kBlock.size(), c.id, &start, &length))
        << c.id;
    if (!c.found) continue;
    EXPECT_EQ(c.start, start) << c.id;
    EXPECT_EQ(c.length, length) << c.id;
  }
  EXPECT_EQ(3u, StringTableBlockOf(32));
  EXPECT_EQ(1u, StringTableBlockOf(15));
}

TEST(StringTableTest, ALengthPastTheBlockIsRefused) {
  const std::vector<uint16_t> cut = {5, 'a', 'b'};
  size_t start = 0, length = 0;
  EXPECT_FALSE(FindStringTableText(cut.data(), cut.size(), 0, &start, &length));
  EXPECT_FALSE(FindStringTableText(cut.data(), cut.size(), 1, &start, &length));
  EXPECT_FALSE(FindStringTableText(cut.data(), 0, 0, &start, &length));
}

}  // namespace
