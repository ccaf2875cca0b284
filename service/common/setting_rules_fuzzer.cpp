// Feeds arbitrary setting texts to the number reader and the setting rules: the reader
// agrees with the C library's (held to 32 bits), time-outs and counts stay within their
// bounds, and a value the command refuses is one the readers would raise to the minimum.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "service/common/setting_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const char* value = text.c_str();
  long long expected = std::strtoll(value, nullptr, 10);
  if (expected > INT32_MAX) expected = INT32_MAX;
  if (expected < INT32_MIN) expected = INT32_MIN;
  int32_t number = ParseDecimal(value);
  if (number != expected) __builtin_trap();

  uint32_t timeout = TimeoutFromText(value, kDefaultStartTimeoutMs);
  bool inRange = timeout >= kShortestTimeoutMs && timeout <= kLongestTimeoutMs;
  if (!inRange || (timeout != kDefaultStartTimeoutMs && timeout != kLongestTimeoutMs &&
                   timeout != static_cast<uint32_t>(number) * 1000u))
    __builtin_trap();
  if (SettingIsTooSmall(Setting::kStartTimeout, value) != (number < 60)) __builtin_trap();

  int32_t count = CountFromText(value, kDefaultLogFileSize);
  if (count < kDefaultLogFileSize || (count != number && count != kDefaultLogFileSize))
    __builtin_trap();
  if (SettingIsTooSmall(Setting::kLogFileSize, value) != (number < 200)) __builtin_trap();
  if (SettingIsTooSmall(Setting::kLogFileRotationLimit, value) != (number < 1000))
    __builtin_trap();
  return 0;
}
