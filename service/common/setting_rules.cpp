/*
 * Reads setting texts as 32-bit numbers and applies the limits to them. TimeoutFromText and
 * CountFromText give the number to use, while SettingIsTooSmall decides whether a text is refused
 * and RuleFor gives the texts that go with a setting. The number checks all rest on ParseDecimal,
 * so text without a number counts as 0.
 */
#include "service/common/setting_rules.h"

#include "service/common/service_values.h"

const char kSettingFailedFormat[] = "%s failed with error %d\n";
const char kNoSuchServiceFormat[] = "Error: service %s does not exist\n";

namespace {

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Indexed by Setting, so the rows must keep the enum's order. The time-outs' replacement "0" is
// read back by TimeoutFromText as the default, since 0 is under the minimum.
const SettingRule kRules[] = {
    {kStartTimeoutValue, "0", "Error: start timeout must be at least %d seconds\n", 60, 1,
     "Set start timeout to %s seconds\n"},
    {kStopTimeoutValue, "0", "Error: stop timeout must be at least %d seconds\n", 60, 1,
     "Set stop timeout to %s seconds\n"},
    {kLogFileSizeValue, "200", "Error: log file size must be at least %d kb\n", 200, 1,
     "Set log file size to %s kb\n"},
    {kLogFileRotationLimitValue, "1000", "Error: log file rotaion limit must be at least %d \n",
     1000, 0, "Set log file rotaion limit to %s \n"},
};

// Seconds to milliseconds without overflow.
int64_t Milliseconds(int32_t seconds) { return static_cast<int64_t>(seconds) * 1000; }

}  // namespace

int32_t ParseDecimal(const char* text) {
  if (text == nullptr) return 0;
  while (IsCSpace(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') {
    negative = *text == '-';
    ++text;
  }
  int64_t magnitude = 0;
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  for (; *text >= '0' && *text <= '9'; ++text) {
    magnitude = magnitude * 10 + (*text - '0');
    // Holding the value after each digit keeps the next multiplication within 64 bits, however
    // long the text is.
    if (magnitude > limit) magnitude = limit;
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

uint32_t TimeoutFromText(const char* text, uint32_t defaultMs) {
  if (text == nullptr) return defaultMs;
  // Needs 64 bits: "5000000" gives 5000000000 ms, which is then held at kLongestTimeoutMs.
  int64_t milliseconds = Milliseconds(ParseDecimal(text));
  if (milliseconds < kShortestTimeoutMs) return defaultMs;
  if (milliseconds > kLongestTimeoutMs) return kLongestTimeoutMs;
  return static_cast<uint32_t>(milliseconds);
}

int32_t CountFromText(const char* text, int32_t minimum) {
  if (text == nullptr) return minimum;
  int32_t value = ParseDecimal(text);
  return value < minimum ? minimum : value;
}

const SettingRule& RuleFor(Setting setting) { return kRules[static_cast<int>(setting)]; }

bool SettingIsTooSmall(Setting setting, const char* text) {
  int32_t value = ParseDecimal(text);
  switch (setting) {
    case Setting::kStartTimeout:
    case Setting::kStopTimeout:
      return Milliseconds(value) < kShortestTimeoutMs;
    case Setting::kLogFileSize:
      return value < 200;
    case Setting::kLogFileRotationLimit:
      return value < 1000;
  }
  // Reached only by a value outside the four settings, which is refused.
  return true;
}
