/*
 * Checks how the text of a setting becomes a number, in two layers. ParseDecimal is held to fixed
 * rows and then, on generated texts, to the C library. On top of it, TimeoutFromText and
 * CountFromText turn the text into milliseconds or a count, with a fallback for small values.
 * SettingIsTooSmall and the RuleFor table cover the command side, which refuses a small value with
 * a message instead of replacing it.
 */
#include "service/common/setting_rules.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

struct ParseCase {
  const char* text;
  int32_t expected;
};

TEST(SettingRulesTest, ParsesLikeStrtol) {
  // Reading stops at the first character that cannot continue the number, so "0x10" gives 0 and
  // "12 34" gives 12. A sign counts only directly before a digit, and a number outside 32 bits
  // stays at the nearest end of the range instead of wrapping.
  const ParseCase cases[] = {
      {"90", 90},
      {"90abc", 90},
      {"  \t\n\v\f\r42", 42},
      {"+7", 7},
      {"-15", -15},
      {"abc", 0},
      {"", 0},
      {nullptr, 0},
      {"- 5", 0},
      {"+-5", 0},
      {"0x10", 0},
      {"007", 7},
      {"12 34", 12},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"99999999999999999999999", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-99999999999999999999", -2147483647 - 1},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(c.expected, ParseDecimal(c.text)) << (c.text ? c.text : "(null)");
  }
}

struct TimeoutCase {
  const char* text;
  uint32_t expected;
};

TEST(SettingRulesTest, StartTimeoutDefaultsAndMinimum) {
  // A value under 60 seconds gives the whole default, not the minimum: "59" becomes 240000 while
  // "60" becomes 60000. Multiplying 4294968 by 1000 in 32 bits would wrap to 704 ms, so the limit
  // has to be applied before such a product is used.
  const TimeoutCase cases[] = {
      {nullptr, 240000},  {"", 240000},       {"abc", 240000},
      {"59", 240000},     {"60", 60000},      {"61", 61000},
      {"0", 240000},      {"-100", 240000},   {"90abc", 90000},
      {"  300", 300000},  {"2147483", 2147483000},
      // Beyond 32 bits of milliseconds, and beyond the signed count-down of the runtime.
      {"2147484", kLongestTimeoutMs}, {"4294968", kLongestTimeoutMs},
      {"99999999999", kLongestTimeoutMs},
  };
  for (const TimeoutCase& c : cases) {
    EXPECT_EQ(c.expected, TimeoutFromText(c.text, kDefaultStartTimeoutMs))
        << (c.text ? c.text : "(null)");
  }
}

TEST(SettingRulesTest, StopTimeoutDefaultsAndMinimum) {
  EXPECT_EQ(180000u, TimeoutFromText(nullptr, kDefaultStopTimeoutMs));
  // The fallback is the default passed in, so the same "59" that gives 240000 for a start gives
  // 180000 here.
  EXPECT_EQ(180000u, TimeoutFromText("59", kDefaultStopTimeoutMs));
  EXPECT_EQ(180000u, TimeoutFromText("0", kDefaultStopTimeoutMs));
  EXPECT_EQ(60000u, TimeoutFromText("60", kDefaultStopTimeoutMs));
  EXPECT_EQ(120000u, TimeoutFromText("120", kDefaultStopTimeoutMs));
}

struct CountCase {
  const char* text;
  int32_t expected;
};

TEST(SettingRulesTest, SizeAndRotationLimitMinimum) {
  // Both defaults share these rows, so a rotation limit of 300 is read as 300 here although the
  // command refuses anything under 1000.
  const CountCase cases[] = {
      {nullptr, 200}, {"", 200},   {"x", 200},   {"199", 200},
      {"200", 200},   {"201", 201}, {"-5", 200},  {"300", 300},
      {"5000kb", 5000}, {"2147483647", 2147483647}, {"9999999999", 2147483647},
  };
  for (const CountCase& c : cases) {
    EXPECT_EQ(c.expected, CountFromText(c.text, kDefaultLogFileSize)) << (c.text ? c.text : "");
    EXPECT_EQ(c.expected, CountFromText(c.text, kDefaultLogFileRotationLimit));
  }
}

struct TooSmallCase {
  Setting setting;
  const char* text;
  bool tooSmall;
};

TEST(SettingRulesTest, CommandsRefuseSmallValues) {
  // Only the lower bound is tested: "2147484" is accepted although reading it as a timeout later
  // yields kLongestTimeoutMs. Text without a number counts as 0 and is therefore too small, while
  // "90abc" passes as 90.
  const TooSmallCase cases[] = {
      {Setting::kStartTimeout, "59", true},      {Setting::kStartTimeout, "60", false},
      {Setting::kStartTimeout, "-60", true},     {Setting::kStartTimeout, "abc", true},
      {Setting::kStartTimeout, "90abc", false},  {Setting::kStartTimeout, "2147484", false},
      {Setting::kStopTimeout, "59", true},       {Setting::kStopTimeout, "120", false},
      {Setting::kLogFileSize, "150", true},      {Setting::kLogFileSize, "199", true},
      {Setting::kLogFileSize, "200", false},     {Setting::kLogFileSize, "-1", true},
      {Setting::kLogFileRotationLimit, "300", true},
      {Setting::kLogFileRotationLimit, "500", true},
      {Setting::kLogFileRotationLimit, "999", true},
      {Setting::kLogFileRotationLimit, "1000", false},
  };
  for (const TooSmallCase& c : cases) {
    EXPECT_EQ(c.tooSmall, SettingIsTooSmall(c.setting, c.text))
        << RuleFor(c.setting).valueName << " " << c.text;
  }
}

// Two overloads let the type of the argument choose the call, so a format is paired with the kind
// of value it is given. Output beyond 127 characters would be cut off.
std::string Format(const char* format, int argument) {
  char buffer[128];
  snprintf(buffer, sizeof buffer, format, argument);
  return buffer;
}

std::string Format(const char* format, const char* argument) {
  char buffer[128];
  snprintf(buffer, sizeof buffer, format, argument);
  return buffer;
}

TEST(SettingRulesTest, CommandTable) {
  const SettingRule& start = RuleFor(Setting::kStartTimeout);
  EXPECT_STREQ("StartTimeout", start.valueName);
  // Read back through TimeoutFromText, "0" is below the minimum and so selects the default of the
  // timeout.
  EXPECT_STREQ("0", start.replacementText);
  EXPECT_EQ(1, start.tooSmallExitCode);
  EXPECT_EQ("Error: start timeout must be at least 60 seconds\n",
            Format(start.tooSmallFormat, start.tooSmallArgument));
  // The stored message shows the text as typed, "90x", not the 90 that is read from it.
  EXPECT_EQ("Set start timeout to 90x seconds\n", Format(start.storedFormat, "90x"));

  const SettingRule& stop = RuleFor(Setting::kStopTimeout);
  EXPECT_STREQ("StopTimeout", stop.valueName);
  EXPECT_STREQ("0", stop.replacementText);
  EXPECT_EQ(1, stop.tooSmallExitCode);
  EXPECT_EQ("Error: stop timeout must be at least 60 seconds\n",
            Format(stop.tooSmallFormat, stop.tooSmallArgument));
  EXPECT_EQ("Set stop timeout to 120 seconds\n", Format(stop.storedFormat, "120"));

  const SettingRule& size = RuleFor(Setting::kLogFileSize);
  EXPECT_STREQ("LogFileSize", size.valueName);
  EXPECT_STREQ("200", size.replacementText);
  EXPECT_EQ(1, size.tooSmallExitCode);
  EXPECT_EQ("Error: log file size must be at least 200 kb\n",
            Format(size.tooSmallFormat, size.tooSmallArgument));
  EXPECT_EQ("Set log file size to 300 kb\n", Format(size.storedFormat, "300"));

  const SettingRule& limit = RuleFor(Setting::kLogFileRotationLimit);
  EXPECT_STREQ("LogFileRotationLimit", limit.valueName);
  EXPECT_STREQ("1000", limit.replacementText);
  // A refused rotation limit exits with 0, unlike the other three settings, which exit with 1. A
  // script that checks the exit code depends on this difference.
  EXPECT_EQ(0, limit.tooSmallExitCode);
  EXPECT_EQ("Error: log file rotaion limit must be at least 1000 \n",
            Format(limit.tooSmallFormat, limit.tooSmallArgument));
  EXPECT_EQ("Set log file rotaion limit to 2000 \n", Format(limit.storedFormat, "2000"));

  EXPECT_EQ("Error: service 90 does not exist\n", Format(kNoSuchServiceFormat, "90"));
  char failed[64];
  // The format takes the name of the value first and the error number second; swapping them would
  // make printf read an int as a pointer.
  snprintf(failed, sizeof failed, kSettingFailedFormat, "StopTimeout", 5);
  EXPECT_STREQ("StopTimeout failed with error 5\n", failed);
}

}  // namespace

namespace {

// The C library's reading, held to the 32-bit range a Windows long has.
int32_t LibraryReading(const char* text) {
  // Digits beyond 64 bits make strtoll return the end of its own range, which the two comparisons
  // below then bring to the 32-bit end.
  long long value = strtoll(text, nullptr, 10);
  if (value > 2147483647LL) return 2147483647;
  if (value < -2147483648LL) return -2147483647 - 1;
  return static_cast<int32_t>(value);
}

TEST(SettingRulesTest, ParseDecimalAgreesWithTheCLibraryOnRandomTexts) {
  // The last two bytes are negative where char is signed, which would expose a character test that
  // indexes with a raw char.
  const char alphabet[] = " \t\n\v\f\r+-0123456789aZ.x\x80\xff";
  // A fixed seed gives the same texts in each run, so a failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // The high bits are used because the low bits of this kind of generator repeat after a short
    // period.
    return (seed >> 16) & 0x7fff;
  };
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // Lengths run from 0 to 23, so empty texts and numbers too long for 64 bits can both occur.
    int length = static_cast<int>(next() % 24);
    // Subtracting 1 keeps the terminator out of the choice; a NUL inside the text would end it
    // early for both readers.
    for (int i = 0; i < length; ++i) text += alphabet[next() % (sizeof alphabet - 1)];
    ASSERT_EQ(LibraryReading(text.c_str()), ParseDecimal(text.c_str())) << "[" << text << "]";
  }
}

}  // namespace
