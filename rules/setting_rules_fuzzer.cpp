// Feeds arbitrary setting bytes to the number reader and the setting rules: the reader
// agrees with the C library's (held to 32 bits), every number a row gives stays within its
// bounds, a number said to apply is the one stored, a DWORD that takes text applies what
// its decimal text says or its default, and a command refuses exactly the numbers below
// its threshold.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rules/service_settings.h"
#include "rules/setting_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const char* value = text.c_str();
  long long expected = std::strtoll(value, nullptr, 10);
  if (expected > INT32_MAX) expected = INT32_MAX;
  if (expected < INT32_MIN) expected = INT32_MIN;
  int32_t number = ParseDecimal(value);
  if (number != expected) __builtin_trap();

  StoredBytes stored;
  stored.present = true;
  stored.type = kRegSzType;
  stored.data = text.data();
  stored.size = text.size();
  for (const ServiceValue& row : kServiceValues) {
    if (row.use != ValueUse::kNumber) continue;
    uint32_t applied = NumberFromStored(row, stored);
    if (row.belowMinimum != BelowMinimum::kNoMinimum && applied < row.minimum) __builtin_trap();
    if (row.longest != 0 && applied > row.longest) __builtin_trap();
    // A text number said to apply is the stored one, held at the longest.
    if (row.type == ValueType::kText && StoredNumberApplies(row, stored)) {
      int64_t held = row.longest != 0 && number > static_cast<int64_t>(row.longest)
                         ? static_cast<int64_t>(row.longest)
                         : number;
      if (text.size() < kSettingTextSize && applied != held) __builtin_trap();
    }
    // A DWORD that takes decimal text applies the number ParseDecimalText reads (within its
    // bounds), else its default.
    if (TakesDecimalText(row) && text.size() <= kSettingTextSize &&
        text.find('\0') == std::string::npos) {
      uint32_t typed = 0;
      bool decimal = ParseDecimalText(value, &typed);
      StoredNumber read = ReadStoredNumber(row, stored);
      if ((read.form == NumberForm::kDecimalText) != decimal) __builtin_trap();
      if (!decimal && applied != row.defaultValue) __builtin_trap();
      if (decimal && row.belowMinimum == BelowMinimum::kNoMinimum && applied != typed) {
        __builtin_trap();
      }
    }
    if (row.command == nullptr) continue;
    if (SettingIsTooSmall(row.id, value) != (number < row.command->threshold)) __builtin_trap();
  }
  return 0;
}
