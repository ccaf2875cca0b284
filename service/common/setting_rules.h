// The rules of the service's registry settings: how their texts are read as numbers, the
// defaults and minimums of the readers, and what the four setting commands store and say.
// Pure, so every rule is table-tested without a registry.
#ifndef ZANDREL_SERVICE_COMMON_SETTING_RULES_H_
#define ZANDREL_SERVICE_COMMON_SETTING_RULES_H_

#include <cstdint>

// Reads |text| the way the C library's strtol does with a 32-bit long: leading white
// space, an optional sign, then decimal digits up to the first other character. Text
// without leading digits (and null) gives 0; values beyond the 32-bit range saturate at
// its ends, as strtol does.
int32_t ParseDecimal(const char* text);

constexpr uint32_t kDefaultStartTimeoutMs = 240000;
constexpr uint32_t kDefaultStopTimeoutMs = 180000;
constexpr uint32_t kShortestTimeoutMs = 60000;
// The stop sequence counts the remaining time down in a signed 32-bit number, so longer
// time-outs are held at this many milliseconds (whole seconds, about 24.8 days).
constexpr uint32_t kLongestTimeoutMs = 2147483000;
constexpr int32_t kDefaultLogFileSize = 200;
constexpr int32_t kDefaultLogFileRotationLimit = 200;
// The registry is asked for at most this many bytes of a setting's text; a longer value
// cannot be read and its default applies.
constexpr uint32_t kSettingTextSize = 255;

// A time-out text (seconds) in milliseconds: below kShortestTimeoutMs (negative values
// included) gives |defaultMs|; above kLongestTimeoutMs gives kLongestTimeoutMs. Null
// (value missing or unreadable) gives |defaultMs|.
uint32_t TimeoutFromText(const char* text, uint32_t defaultMs);

// A size or count text: below |minimum| (negative included) or null gives |minimum|.
int32_t CountFromText(const char* text, int32_t minimum);

enum class Setting { kStartTimeout, kStopTimeout, kLogFileSize, kLogFileRotationLimit };

// What one setting command does.
struct SettingRule {
  const char* valueName;        // the registry value
  const char* replacementText;  // stored instead of a value that is too small
  const char* tooSmallFormat;   // printed with tooSmallArgument
  int tooSmallArgument;
  int tooSmallExitCode;
  const char* storedFormat;     // printed with the text as typed
};

const SettingRule& RuleFor(Setting setting);

// True when the command refuses |text| for |setting|: time-outs under 60 seconds, log
// sizes under 200 kilobytes, rotation limits under 1000.
bool SettingIsTooSmall(Setting setting, const char* text);

// Printed when storing a value fails, with the value name and the Windows error code.
extern const char kSettingFailedFormat[];
// Printed when the service named as typed cannot be found or queried.
extern const char kNoSuchServiceFormat[];

#endif  // ZANDREL_SERVICE_COMMON_SETTING_RULES_H_
