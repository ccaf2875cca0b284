// The rules of the four setting commands and of reading a setting's text as a number, all
// taken from the commands' rows in service_values.h. Pure, so every rule is table-tested
// without a registry.
#ifndef ZANDREL_RULES_SETTING_RULES_H_
#define ZANDREL_RULES_SETTING_RULES_H_

#include <cstdint>

#include "rules/service_values.h"

// Reads |text| the way the C library's strtol does with a 32-bit long: leading white
// space, an optional sign, then decimal digits up to the first other character. Text
// without leading digits (and null) gives 0; values beyond the 32-bit range saturate at
// its ends, as strtol does.
int32_t ParseDecimal(const char* text);

// Reads |text| as a number an operator typed for a DWORD setting: optional blanks (spaces
// and tabs), then one or more decimal digits and nothing else, within 32 bits unsigned.
// False, with |number| untouched, for anything else: a sign, a unit, a blank after the
// digits, empty text, null, a number above 4294967295.
bool ParseDecimalText(const char* text, uint32_t* number);

// A setting command is named by the row of the value it stores: kStartTimeout,
// kStopTimeout, kLogFileSize or kLogFileRotationLimit.
using Setting = ServiceValueId;

// The command of |setting|, which must be one of the four.
const SettingCommand& RuleFor(Setting setting);

// True when the command refuses |text| for |setting|: its number is below the command's
// threshold.
bool SettingIsTooSmall(Setting setting, const char* text);

// The longest time-out in milliseconds, as the stop sequence counts it down.
constexpr uint32_t kLongestTimeoutMs = kLongestTimeoutSeconds * 1000;
// The smallest size limit a log can have: a log no larger needs no rotation, whatever
// LogFileSize says.
constexpr uint32_t kSmallestLogFileSize = ServiceValueRow(ServiceValueId::kLogFileSize).minimum;

// Printed when storing a value fails, with the value name and the Windows error code.
extern const char kSettingFailedFormat[];
// Printed when the service named as typed cannot be found or queried.
extern const char kNoSuchServiceFormat[];

#endif  // ZANDREL_RULES_SETTING_RULES_H_
