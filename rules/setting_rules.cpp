/*
 * Reads setting text as a number in two ways, a lenient one that saturates and a strict one that
 * takes the whole text or nothing, and judges a command's value by the lenient one.
 */
#include "rules/setting_rules.h"

const char kSettingFailedFormat[] = "%s failed with error %d\n";
const char kNoSuchServiceFormat[] = "Error: service %s does not exist\n";

namespace {

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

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
  // The negative side reaches one further, so "-2147483648" is kept exactly. Clamping after each
  // digit keeps the next multiplication by ten well inside 64 bits, however long the text is.
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  for (; *text >= '0' && *text <= '9'; ++text) {
    magnitude = magnitude * 10 + (*text - '0');
    if (magnitude > limit) magnitude = limit;
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

bool ParseDecimalText(const char* text, uint32_t* number) {
  if (text == nullptr) return false;
  while (*text == ' ' || *text == '\t') ++text;
  if (*text == '\0') return false;
  uint64_t value = 0;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
    value = value * 10 + static_cast<uint64_t>(*text - '0');
    // Tested at each digit, before a long text could wrap the 64-bit value.
    if (value > UINT32_MAX) return false;
  }
  *number = static_cast<uint32_t>(value);
  return true;
}

const SettingCommand& RuleFor(Setting setting) { return *ServiceValueRow(setting).command; }

bool SettingIsTooSmall(Setting setting, const char* text) {
  return ParseDecimal(text) < RuleFor(setting).threshold;
}
