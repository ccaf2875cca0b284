/*
 * Pins the bounded copies at their edges: a text one short of the size, a text of exactly the
 * size, a null text and a size of 0.
 */
#include "service/common/text_buffers.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(TextBuffersTest, FitsUpToOneLessThanTheSize) {
  EXPECT_TRUE(FitsBuffer("", 1));
  EXPECT_TRUE(FitsBuffer(nullptr, 1));
  EXPECT_FALSE(FitsBuffer("", 0));
  EXPECT_TRUE(FitsBuffer(std::string(259, 'a').c_str(), kNameBufferSize));
  EXPECT_FALSE(FitsBuffer(std::string(260, 'a').c_str(), kNameBufferSize));
  EXPECT_FALSE(FitsBuffer(std::string(300, 'a').c_str(), kNameBufferSize));
}

TEST(TextBuffersTest, CopyIfFitsLeavesTheBufferAloneWhenTooLong) {
  char buffer[8] = "old";
  EXPECT_FALSE(CopyIfFits(buffer, sizeof buffer, "12345678"));
  // The refused text needs 9 bytes with its terminator, so the earlier content must still be
  // there.
  EXPECT_STREQ("old", buffer);
  EXPECT_TRUE(CopyIfFits(buffer, sizeof buffer, "1234567"));
  EXPECT_STREQ("1234567", buffer);
  EXPECT_TRUE(CopyIfFits(buffer, sizeof buffer, nullptr));
  EXPECT_STREQ("", buffer);
}

TEST(TextBuffersTest, CopyTruncatingAlwaysTerminates) {
  char buffer[4];
  EXPECT_FALSE(CopyTruncating(buffer, sizeof buffer, "abcdef"));
  EXPECT_STREQ("abc", buffer);
  EXPECT_TRUE(CopyTruncating(buffer, sizeof buffer, "abc"));
  EXPECT_STREQ("abc", buffer);
  // Size 0 leaves no room even for the terminator, so nothing is written.
  EXPECT_FALSE(CopyTruncating(buffer, 0, "x"));
}

TEST(TextBuffersTest, DecimalTextHoldsEveryNumberWhole) {
  EXPECT_STREQ("0", DecimalText(0).text);
  EXPECT_STREQ("4294967295", DecimalText(0xFFFFFFFFu).text);
  // These 20 digits are the longest a 64-bit number gets; with the terminator they take 21 of the
  // 24 bytes.
  EXPECT_STREQ("18446744073709551615", DecimalText(UINT64_MAX).text);
}

}  // namespace
