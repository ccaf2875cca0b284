/*
 * Checks both number readers, the refusal thresholds and the printed texts of the four setting
 * commands against tables of literal expectations. The tables repeat the numbers and messages
 * instead of taking them from the rows, so a changed row fails here until its expectation is
 * changed too. A last test compares ParseDecimal with the C library on generated texts, which
 * reaches mixtures of blanks, signs and digits that the tables do not list.
 */
#include "rules/setting_rules.h"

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
  // A blank or second sign after the sign ends the number before any digit, so "- 5" and "+-5"
  // give 0. The lowest value is written as -2147483647 - 1 because 2147483648 does not fit a
  // 32-bit int.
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

struct DecimalTextCase {
  const char* text;
  bool read;
  uint32_t expected;  // when read
};

// A DWORD setting's text as an operator types it: blanks, then digits only.
TEST(SettingRulesTest, ReadsDecimalTextOfDigitsOnly) {
  // The limit is on the value, not on the number of digits: leading zeros before 4294967295 are
  // accepted, while 4294967296 is refused. Line ends are refused on either side, unlike in
  // ParseDecimal, which skips leading ones.
  const DecimalTextCase cases[] = {
      {"60", true, 60},
      {"0", true, 0},
      {"007", true, 7},
      {"  60", true, 60},
      {"\t 600", true, 600},
      {"4294967295", true, 4294967295u},
      {"00000000000000000000004294967295", true, 4294967295u},
      {"4294967296", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {nullptr, false, 0},
      {"60 ", false, 0},
      {"60s", false, 0},
      {"6 0", false, 0},
      {"+60", false, 0},
      {"-60", false, 0},
      {"0x3c", false, 0},
      {"\n60", false, 0},
      {"60\r", false, 0},
  };
  for (const DecimalTextCase& c : cases) {
    // No row expects 12345, so finding it afterwards shows that a refused text left the output
    // untouched, even one refused after several good digits such as "60s".
    uint32_t number = 12345;
    EXPECT_EQ(c.read, ParseDecimalText(c.text, &number)) << (c.text ? c.text : "(null)");
    EXPECT_EQ(c.read ? c.expected : 12345u, number) << (c.text ? c.text : "(null)");
  }
}

struct TooSmallCase {
  Setting setting;
  const char* text;
  bool tooSmall;
};

TEST(SettingRulesTest, CommandsRefuseSmallValues) {
  // Text without digits reads as 0 and is therefore too small. "2147484" passes although it is
  // above kLongestTimeoutSeconds, since a command checks only the lower bound. The rotation limit
  // is refused up to 999 because the command's threshold of 1000 applies here, not the row's
  // minimum of 200.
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
        << ServiceValueRow(c.setting).name << " " << c.text;
  }
}

// The overloads keep each argument matched to its conversion: an int for the threshold's %d, a
// string for the %s of a typed text.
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

struct CommandCase {
  Setting setting;
  const char* valueName;
  const char* replacement;
  int exitCode;
  const char* tooSmall;
  const char* typed;
  const char* stored;
};

TEST(SettingRulesTest, CommandTable) {
  // The typed text "90x" must come back unchanged in the stored message, not as the 90 it is read
  // as. Exit codes are plain numbers, so the rotation limit's 0 stands out from the 1 of the
  // others.
  const CommandCase cases[] = {
      {Setting::kStartTimeout, "StartTimeout", "0", 1,
       "Error: start timeout must be at least 60 seconds\n", "90x",
       "Set start timeout to 90x seconds\n"},
      {Setting::kStopTimeout, "StopTimeout", "0", 1,
       "Error: stop timeout must be at least 60 seconds\n", "120",
       "Set stop timeout to 120 seconds\n"},
      {Setting::kLogFileSize, "LogFileSize", "200", 1,
       "Error: log file size must be at least 200 kb\n", "300", "Set log file size to 300 kb\n"},
      {Setting::kLogFileRotationLimit, "LogFileRotationLimit", "1000", 0,
       "Error: log file rotaion limit must be at least 1000 \n", "2000",
       "Set log file rotaion limit to 2000 \n"},
  };
  for (const CommandCase& c : cases) {
    const SettingCommand& rule = RuleFor(c.setting);
    EXPECT_STREQ(c.valueName, ServiceValueRow(c.setting).name);
    EXPECT_STREQ(c.replacement, rule.replacementText) << c.valueName;
    EXPECT_EQ(c.exitCode, rule.tooSmallExitCode) << c.valueName;
    EXPECT_EQ(c.tooSmall, Format(rule.tooSmallFormat, rule.threshold));
    EXPECT_EQ(c.stored, Format(rule.storedFormat, c.typed));
  }
  EXPECT_EQ("Error: service 90 does not exist\n", Format(kNoSuchServiceFormat, "90"));
  // This format takes two arguments, so neither Format overload fits it.
  char failed[64];
  snprintf(failed, sizeof failed, kSettingFailedFormat, "StopTimeout", 5);
  EXPECT_STREQ("StopTimeout failed with error 5\n", failed);
}

}  // namespace

namespace {

// The C library's reading, held to the 32-bit range a Windows long has.
int32_t LibraryReading(const char* text) {
  // Reading with 64 bits first makes the result independent of the platform's long. A number too
  // long even for that saturates at the 64-bit ends and is then cut to the same 32-bit end.
  long long value = strtoll(text, nullptr, 10);
  if (value > 2147483647LL) return 2147483647;
  if (value < -2147483648LL) return -2147483647 - 1;
  return static_cast<int32_t>(value);
}

TEST(SettingRulesTest, ParseDecimalAgreesWithTheCLibraryOnRandomTexts) {
  const char alphabet[] = " \t\n\v\f\r+-0123456789aZ.x\x80\xff";
  // A fixed seed gives the same texts on every run, so a failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // The upper bits are taken because the low bits of such a generator repeat after short cycles.
    return (seed >> 16) & 0x7fff;
  };
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    int length = static_cast<int>(next() % 24);
    // The alphabet's closing zero is left out of the draw; a zero inside the text would end it
    // early for both readers.
    for (int i = 0; i < length; ++i) text += alphabet[next() % (sizeof alphabet - 1)];
    ASSERT_EQ(LibraryReading(text.c_str()), ParseDecimal(text.c_str())) << "[" << text << "]";
  }
}

}  // namespace
