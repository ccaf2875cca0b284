// Every value the service wrapper reads or writes under the service's registry key, one row
// each: its name, how the wrapper reads it (registry type, unit, default, minimum, when it
// is read) and, for the four setting commands, what the command does. The reader
// (service_settings.h, registry_settings.h), the setting commands, zandrelcheck and the
// operator guide's check all take these rows; no default, minimum or threshold is written
// anywhere else.
//
// A new DWORD setting: its ServiceValueId and its row below (in the same order), its use
// (ServiceSettings::Number for a value read at each service start, ReadServiceValue for one
// read at each use) and its row in the operator guide's registry table.
#ifndef ZANDREL_RULES_SERVICE_VALUES_H_
#define ZANDREL_RULES_SERVICE_VALUES_H_

#include <cstddef>
#include <cstdint>

#include "rules/exit_codes.h"

constexpr char kStartTimeoutValue[] = "StartTimeout";
constexpr char kStopTimeoutValue[] = "StopTimeout";
constexpr char kLogFileSizeValue[] = "LogFileSize";
constexpr char kLogFileRotationLimitValue[] = "LogFileRotationLimit";
constexpr char kCurrentOverwriteLogValue[] = "CurrentOverwriteLog";
constexpr char kNoRestartValue[] = "NoRestart";
constexpr char kParametersValue[] = "Parameters";
constexpr char kRestartDelayValue[] = "RestartDelay";
constexpr char kRestartDelayMaxValue[] = "RestartDelayMax";
constexpr char kRestartResetTimeValue[] = "RestartResetTime";
constexpr char kRestartLimitValue[] = "RestartLimit";
constexpr char kKillProcessTreeValue[] = "KillProcessTree";
constexpr char kHealthCheckIntervalValue[] = "HealthCheckInterval";
constexpr char kHealthCheckTimeoutValue[] = "HealthCheckTimeout";
constexpr char kHealthCheckFailuresValue[] = "HealthCheckFailures";
constexpr char kHealthCheckPathValue[] = "HealthCheckPath";
constexpr char kStopOnPreshutdownValue[] = "StopOnPreshutdown";
constexpr char kHealthCheckStartPeriodValue[] = "HealthCheckStartPeriod";
constexpr char kLogTimestampsValue[] = "LogTimestamps";
constexpr char kLogWrapperLinesValue[] = "LogWrapperLines";
constexpr char kLogRotationMinutesValue[] = "LogRotationMinutes";
constexpr char kLogRetentionDaysValue[] = "LogRetentionDays";
constexpr char kLogCompressRotatedValue[] = "LogCompressRotated";
constexpr char kServerEnvironmentValue[] = "ServerEnvironment";
constexpr char kExitActionsValue[] = "ExitActions";
constexpr char kLogCombinedValue[] = "LogCombined";
constexpr char kPreStartCommandValue[] = "PreStartCommand";
constexpr char kPostStartCommandValue[] = "PostStartCommand";
constexpr char kPreStopCommandValue[] = "PreStopCommand";
constexpr char kPostStopCommandValue[] = "PostStopCommand";
constexpr char kHookTimeoutValue[] = "HookTimeout";
constexpr char kProcessPriorityValue[] = "ProcessPriority";
constexpr char kCpuAffinityValue[] = "CpuAffinity";
constexpr char kLogDirectoryValue[] = "LogDirectory";
constexpr char kJobMemoryLimitMBValue[] = "JobMemoryLimitMB";

// Registry types as the registry numbers them.
constexpr uint32_t kRegSzType = 1;
constexpr uint32_t kRegDwordType = 4;
constexpr uint32_t kRegMultiSzType = 7;

// The registry is asked for at most this many bytes of a number's text; a longer value
// cannot be read and its default applies.
constexpr uint32_t kSettingTextSize = 255;
// A REG_MULTI_SZ of more bytes cannot be read and counts as not set.
constexpr size_t kServiceStringsSize = 65536;
// The stop sequence counts the remaining time down in a signed 32-bit number of
// milliseconds, so longer time-outs are held at this many seconds (about 24.8 days).
constexpr uint32_t kLongestTimeoutSeconds = 2147483;

// The rows, in this order.
enum class ServiceValueId : uint8_t {
  kStartTimeout,
  kStopTimeout,
  kLogFileSize,
  kLogFileRotationLimit,
  kCurrentOverwriteLog,
  kNoRestart,
  kParameters,
  kRestartDelay,
  kRestartDelayMax,
  kRestartResetTime,
  kRestartLimit,
  kKillProcessTree,
  kHealthCheckInterval,
  kHealthCheckTimeout,
  kHealthCheckFailures,
  kHealthCheckPath,
  kStopOnPreshutdown,
  kHealthCheckStartPeriod,
  kLogTimestamps,
  kLogWrapperLines,
  kLogRotationMinutes,
  kLogRetentionDays,
  kLogCompressRotated,
  kServerEnvironment,
  kExitActions,
  kLogCombined,
  kPreStartCommand,
  kPostStartCommand,
  kPreStopCommand,
  kPostStopCommand,
  kHookTimeout,
  kProcessPriority,
  kCpuAffinity,
  kLogDirectory,
  kJobMemoryLimitMB,
};

// How the stored bytes are read.
enum class ValueType {
  kText,   // REG_SZ; a number's text is read from any type's bytes, up to the first zero
  kDword,  // REG_DWORD; at most 4 bytes of any type, a shorter value filled with zeros
  kMultiText,  // REG_MULTI_SZ; its strings, read by the run at its start (service_strings.h)
};

enum class ValueUnit { kNone, kSeconds, kKilobytes, kMinutes, kDays, kMegabytes };

// How the guide and zandrelcheck write a number's unit after it: " s", " KB", " min",
// " days", " MB" or nothing.
constexpr const char* UnitSuffix(ValueUnit unit) {
  switch (unit) {
    case ValueUnit::kSeconds:
      return " s";
    case ValueUnit::kKilobytes:
      return " KB";
    case ValueUnit::kMinutes:
      return " min";
    case ValueUnit::kDays:
      return " days";
    case ValueUnit::kMegabytes:
      return " MB";
    case ValueUnit::kNone:
      break;
  }
  return "";
}

// What the value is for.
enum class ValueUse {
  kNumber,     // a number with its default and minimum
  kSlot,       // the ring of rotated logs: the number overwritten next; the wrapper writes it
  kFlag,       // nonzero means yes
  kArguments,  // tab-separated launcher arguments, read by the launcher's start itself
  kProbePath,  // the liveness probe's request path; REG_SZ only
  kEnvironment,  // "NAME=value" strings for the launcher's environment (server_environment.h)
  kExitActions,  // "<code>=<action>" strings (exit_actions.h)
  kCommand,      // a hook's command line, REG_SZ, run by the wrapper (lifecycle_hooks.h)
  kPriority,     // a priority class's word (launcher_placement.h)
  kDirectory,    // an absolute directory (LogDirectory)
};

// What a number below the minimum gives.
enum class BelowMinimum { kNoMinimum, kDefault, kMinimum };

enum class ReadTiming {
  kAtServiceStart,        // once per service run, by ReadServiceSettings
  kAtFirstLauncherStart,  // once per process, at the first launcher start
  kAtEachUse,             // anew each time it is used, so a change applies without a restart
};

// When the service key cannot be opened: console message 12 with "RegOpenKeyEx" (the
// values read since the first release), or nothing (those added since, so that console
// mode without a service key prints what it always printed).
enum class KeyFailure { kPrinted, kSilent };

// What one setting command does.
struct SettingCommand {
  const char* word;             // the command and its argument, as the guide shows it
  int32_t threshold;            // values below it are refused (in the row's unit)
  const char* replacementText;  // stored instead of a refused value over an unusable one
  const char* tooSmallFormat;   // printed with the threshold
  int tooSmallExitCode;
  const char* storedFormat;  // printed with the text as typed
};

struct ServiceValue {
  ServiceValueId id;
  const char* name;
  ValueUse use;
  ValueType type;
  ValueUnit unit;
  uint32_t defaultValue;  // in the row's unit; for a number missing or unreadable
  uint32_t minimum;       // in the row's unit; with belowMinimum
  BelowMinimum belowMinimum;
  uint32_t longest;  // larger numbers are held at it; 0: no limit
  ReadTiming timing;
  KeyFailure keyFailure;
  uint32_t textSize;                        // most bytes read of a text; 0: read elsewhere
  const char* defaultText = nullptr;        // for a text the wrapper reads here
  const SettingCommand* command = nullptr;  // the setting command that stores it
};

inline constexpr SettingCommand kStartTimeoutCommand = {
    "-starttimeout <seconds>",
    60,
    "0",
    "Error: start timeout must be at least %d seconds\n",
    kWrapperExitCodeFailure,
    "Set start timeout to %s seconds\n"};
inline constexpr SettingCommand kStopTimeoutCommand = {
    "-stoptimeout <seconds>",
    60,
    "0",
    "Error: stop timeout must be at least %d seconds\n",
    kWrapperExitCodeFailure,
    "Set stop timeout to %s seconds\n"};
inline constexpr SettingCommand kLogFileSizeCommand = {
    "-logfilesize <kilobytes>",
    200,
    "200",
    "Error: log file size must be at least %d kb\n",
    kWrapperExitCodeFailure,
    "Set log file size to %s kb\n"};
// A refused value is replaced (where nothing usable is stored), and the command still
// succeeds.
inline constexpr SettingCommand kLogFileRotationLimitCommand = {
    "-logfileRotationLimit <count>",
    1000,
    "1000",
    "Error: log file rotaion limit must be at least %d \n",
    kWrapperExitCodeSuccess,
    "Set log file rotaion limit to %s \n"};

// A decimal text stored by a setting command; the key's failure is printed.
constexpr ServiceValue TextNumberRow(ServiceValueId id, const char* name, ValueUnit unit,
                                     uint32_t defaultValue, uint32_t minimum, BelowMinimum below,
                                     uint32_t longest, ReadTiming timing,
                                     const SettingCommand* command) {
  return {id,
          name,
          ValueUse::kNumber,
          ValueType::kText,
          unit,
          defaultValue,
          minimum,
          below,
          longest,
          timing,
          KeyFailure::kPrinted,
          kSettingTextSize,
          nullptr,
          command};
}

// A DWORD added since: silent, and a smaller number gives the minimum.
constexpr ServiceValue DwordNumberRow(ServiceValueId id, const char* name, ValueUnit unit,
                                      uint32_t defaultValue, uint32_t minimum, ReadTiming timing) {
  return {id,
          name,
          ValueUse::kNumber,
          ValueType::kDword,
          unit,
          defaultValue,
          minimum,
          minimum == 0 ? BelowMinimum::kNoMinimum : BelowMinimum::kMinimum,
          0,
          timing,
          KeyFailure::kSilent,
          0};
}

// A DWORD flag added since: silent, 0 or missing means no.
constexpr ServiceValue DwordFlagRow(ServiceValueId id, const char* name, ReadTiming timing) {
  return {id,
          name,
          ValueUse::kFlag,
          ValueType::kDword,
          ValueUnit::kNone,
          0,
          0,
          BelowMinimum::kNoMinimum,
          0,
          timing,
          KeyFailure::kSilent,
          0};
}

// A REG_MULTI_SZ added since: silent, missing or empty means none. Its strings are read
// apart from the numbers (service_strings.h), so it has no default number and no text size.
constexpr ServiceValue MultiTextRow(ServiceValueId id, const char* name, ValueUse use) {
  return {id,
          name,
          use,
          ValueType::kMultiText,
          ValueUnit::kNone,
          0,
          0,
          BelowMinimum::kNoMinimum,
          0,
          ReadTiming::kAtServiceStart,
          KeyFailure::kSilent,
          0};
}

// A hook's command line (REG_SZ), added since: silent, missing or empty means none; read as
// its strings are (service_strings.h).
constexpr ServiceValue CommandRow(ServiceValueId id, const char* name) {
  return {id,
          name,
          ValueUse::kCommand,
          ValueType::kText,
          ValueUnit::kNone,
          0,
          0,
          BelowMinimum::kNoMinimum,
          0,
          ReadTiming::kAtServiceStart,
          KeyFailure::kSilent,
          0};
}

inline constexpr ServiceValue kServiceValues[] = {
    TextNumberRow(ServiceValueId::kStartTimeout, kStartTimeoutValue, ValueUnit::kSeconds, 240, 60,
                  BelowMinimum::kDefault, kLongestTimeoutSeconds, ReadTiming::kAtServiceStart,
                  &kStartTimeoutCommand),
    TextNumberRow(ServiceValueId::kStopTimeout, kStopTimeoutValue, ValueUnit::kSeconds, 180, 60,
                  BelowMinimum::kDefault, kLongestTimeoutSeconds, ReadTiming::kAtEachUse,
                  &kStopTimeoutCommand),
    TextNumberRow(ServiceValueId::kLogFileSize, kLogFileSizeValue, ValueUnit::kKilobytes, 200, 200,
                  BelowMinimum::kMinimum, 0, ReadTiming::kAtEachUse, &kLogFileSizeCommand),
    TextNumberRow(ServiceValueId::kLogFileRotationLimit, kLogFileRotationLimitValue,
                  ValueUnit::kNone, 200, 200, BelowMinimum::kMinimum, 0, ReadTiming::kAtEachUse,
                  &kLogFileRotationLimitCommand),
    {ServiceValueId::kCurrentOverwriteLog, kCurrentOverwriteLogValue, ValueUse::kSlot,
     ValueType::kDword, ValueUnit::kNone, 1, 0, BelowMinimum::kNoMinimum, 0, ReadTiming::kAtEachUse,
     KeyFailure::kPrinted, 0},
    {ServiceValueId::kNoRestart, kNoRestartValue, ValueUse::kFlag, ValueType::kDword,
     ValueUnit::kNone, 0, 0, BelowMinimum::kNoMinimum, 0, ReadTiming::kAtServiceStart,
     KeyFailure::kPrinted, 0},
    {ServiceValueId::kParameters, kParametersValue, ValueUse::kArguments, ValueType::kText,
     ValueUnit::kNone, 0, 0, BelowMinimum::kNoMinimum, 0, ReadTiming::kAtEachUse,
     KeyFailure::kPrinted, 0},
    DwordNumberRow(ServiceValueId::kRestartDelay, kRestartDelayValue, ValueUnit::kSeconds, 0, 0,
                   ReadTiming::kAtServiceStart),
    DwordNumberRow(ServiceValueId::kRestartDelayMax, kRestartDelayMaxValue, ValueUnit::kSeconds,
                   300, 0, ReadTiming::kAtServiceStart),
    DwordNumberRow(ServiceValueId::kRestartResetTime, kRestartResetTimeValue, ValueUnit::kSeconds,
                   600, 0, ReadTiming::kAtServiceStart),
    DwordNumberRow(ServiceValueId::kRestartLimit, kRestartLimitValue, ValueUnit::kNone, 0, 0,
                   ReadTiming::kAtServiceStart),
    DwordNumberRow(ServiceValueId::kKillProcessTree, kKillProcessTreeValue, ValueUnit::kNone, 1, 0,
                   ReadTiming::kAtFirstLauncherStart),
    DwordNumberRow(ServiceValueId::kHealthCheckInterval, kHealthCheckIntervalValue,
                   ValueUnit::kSeconds, 0, 0, ReadTiming::kAtServiceStart),
    DwordNumberRow(ServiceValueId::kHealthCheckTimeout, kHealthCheckTimeoutValue,
                   ValueUnit::kSeconds, 5, 1, ReadTiming::kAtServiceStart),
    DwordNumberRow(ServiceValueId::kHealthCheckFailures, kHealthCheckFailuresValue,
                   ValueUnit::kNone, 3, 1, ReadTiming::kAtServiceStart),
    // A path that is missing, of another type or too long for its room gives the default.
    {ServiceValueId::kHealthCheckPath, kHealthCheckPathValue, ValueUse::kProbePath,
     ValueType::kText, ValueUnit::kNone, 0, 0, BelowMinimum::kNoMinimum, 0,
     ReadTiming::kAtServiceStart, KeyFailure::kSilent, 1024, "/"},
    DwordFlagRow(ServiceValueId::kStopOnPreshutdown, kStopOnPreshutdownValue,
                 ReadTiming::kAtServiceStart),
    DwordNumberRow(ServiceValueId::kHealthCheckStartPeriod, kHealthCheckStartPeriodValue,
                   ValueUnit::kSeconds, 0, 0, ReadTiming::kAtServiceStart),
    DwordFlagRow(ServiceValueId::kLogTimestamps, kLogTimestampsValue, ReadTiming::kAtServiceStart),
    DwordFlagRow(ServiceValueId::kLogWrapperLines, kLogWrapperLinesValue,
                 ReadTiming::kAtServiceStart),
    DwordNumberRow(ServiceValueId::kLogRotationMinutes, kLogRotationMinutesValue,
                   ValueUnit::kMinutes, 0, 0, ReadTiming::kAtServiceStart),
    DwordNumberRow(ServiceValueId::kLogRetentionDays, kLogRetentionDaysValue, ValueUnit::kDays, 0,
                   0, ReadTiming::kAtServiceStart),
    DwordFlagRow(ServiceValueId::kLogCompressRotated, kLogCompressRotatedValue,
                 ReadTiming::kAtServiceStart),
    MultiTextRow(ServiceValueId::kServerEnvironment, kServerEnvironmentValue,
                 ValueUse::kEnvironment),
    MultiTextRow(ServiceValueId::kExitActions, kExitActionsValue, ValueUse::kExitActions),
    DwordFlagRow(ServiceValueId::kLogCombined, kLogCombinedValue, ReadTiming::kAtServiceStart),
    CommandRow(ServiceValueId::kPreStartCommand, kPreStartCommandValue),
    CommandRow(ServiceValueId::kPostStartCommand, kPostStartCommandValue),
    CommandRow(ServiceValueId::kPreStopCommand, kPreStopCommandValue),
    CommandRow(ServiceValueId::kPostStopCommand, kPostStopCommandValue),
    DwordNumberRow(ServiceValueId::kHookTimeout, kHookTimeoutValue, ValueUnit::kSeconds, 30, 1,
                   ReadTiming::kAtServiceStart),
    {ServiceValueId::kProcessPriority, kProcessPriorityValue, ValueUse::kPriority,
     ValueType::kText, ValueUnit::kNone, 0, 0, BelowMinimum::kNoMinimum, 0,
     ReadTiming::kAtServiceStart, KeyFailure::kSilent, 0},
    DwordNumberRow(ServiceValueId::kCpuAffinity, kCpuAffinityValue, ValueUnit::kNone, 0, 0,
                   ReadTiming::kAtServiceStart),
    {ServiceValueId::kLogDirectory, kLogDirectoryValue, ValueUse::kDirectory, ValueType::kText,
     ValueUnit::kNone, 0, 0, BelowMinimum::kNoMinimum, 0, ReadTiming::kAtServiceStart,
     KeyFailure::kSilent, 0},
    DwordNumberRow(ServiceValueId::kJobMemoryLimitMB, kJobMemoryLimitMBValue,
                   ValueUnit::kMegabytes, 0, 0, ReadTiming::kAtServiceStart),
};
inline constexpr size_t kServiceValueCount = sizeof kServiceValues / sizeof kServiceValues[0];

constexpr const ServiceValue& ServiceValueRow(ServiceValueId id) {
  return kServiceValues[static_cast<size_t>(id)];
}

constexpr bool ServiceValuesInIdOrder() {
  for (size_t i = 0; i < kServiceValueCount; ++i) {
    if (static_cast<size_t>(kServiceValues[i].id) != i) return false;
  }
  return true;
}
static_assert(ServiceValuesInIdOrder(), "kServiceValues must be in ServiceValueId order");

#endif  // ZANDREL_RULES_SERVICE_VALUES_H_
