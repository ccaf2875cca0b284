#include "service/common/event_strings.h"

#include <gtest/gtest.h>

namespace {

TEST(EventStringsTest, ReplacesNullAndKeepsOrder) {
  const char* in[] = {"a", nullptr, "c"};
  const char* out[kMaxEventStrings] = {};
  ASSERT_EQ(3, CapEventStrings(3, in, out));
  EXPECT_STREQ("a", out[0]);
  EXPECT_STREQ("Not Specified", out[1]);
  EXPECT_STREQ("c", out[2]);
}

TEST(EventStringsTest, CapsAtTenStrings) {
  const char* in[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
  const char* out[kMaxEventStrings + 2] = {};
  ASSERT_EQ(10, CapEventStrings(12, in, out));
  EXPECT_STREQ("10", out[9]);
  EXPECT_EQ(nullptr, out[10]);
}

TEST(EventStringsTest, NoStrings) {
  const char* out[kMaxEventStrings] = {};
  EXPECT_EQ(0, CapEventStrings(0, nullptr, out));
  EXPECT_EQ(0, CapEventStrings(-1, nullptr, out));
}

}  // namespace
