/*
 * Checks the capping of insertion strings and their placement in console lines, on literal arrays
 * and without the event log.
 */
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
  // Two slots beyond the cap, set to null, show whether an eleventh string is written.
  const char* out[kMaxEventStrings + 2] = {};
  ASSERT_EQ(10, CapEventStrings(12, in, out));
  EXPECT_STREQ("10", out[9]);
  EXPECT_EQ(nullptr, out[10]);
}

TEST(EventStringsTest, NoStrings) {
  const char* out[kMaxEventStrings] = {};
  // With nothing to copy, the null list is never read; a negative count is treated as zero.
  EXPECT_EQ(0, CapEventStrings(0, nullptr, out));
  EXPECT_EQ(0, CapEventStrings(-1, nullptr, out));
}

TEST(EventStringsTest, ConsoleLinesTakeTheirStrings) {
  // Eleven strings, the third of them null, so that two-digit numbers and the replacement text can
  // both be reached; each case's count then decides how many may be used.
  const char* strings[] = {"svc", "3", nullptr, "s4", "s5", "s6", "s7", "s8", "s9", "s10", "s11"};
  struct Case {
    const char* pattern;
    int count;
    const char* line;
  };
  const Case cases[] = {
      {"Waiting %3 seconds before restarting %1.", 3,
       "Waiting Not Specified seconds before restarting svc."},
      {"%1 did not answer %2 probes", 2, "svc did not answer 3 probes"},
      {"%1%1%2", 2, "svcsvc3"},
      {"", 2, ""},
      {"no strings", 0, "no strings"},
      // Only the strings the event carries are inserted; anything else stays.
      {"%2 of %1", 1, "%2 of svc"},
      {"%0 %", 1, "%0 %"},
      {"100% of %1%", 1, "100% of svc%"},
      // Two digits at most, as in the message file.
      {"%10,%11,%100", 11, "s10,s11,s100"},
      {"%10", 9, "%10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.line, FormatEventLine(c.pattern, strings, c.count)) << c.pattern;
  }
}

}  // namespace
