// Every value the service wrapper reads or writes under the service's registry key, named
// in one place: the readers and writers take the names from here, zandrelcheck walks the
// table, and the operator guide's check compares its registry table with it.
#ifndef ZANDREL_SERVICE_COMMON_SERVICE_VALUES_H_
#define ZANDREL_SERVICE_COMMON_SERVICE_VALUES_H_

#include <cstddef>
#include <cstdint>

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

// How the wrapper reads a value.
enum class ValueUse {
  kSeconds,    // REG_SZ decimal seconds; below the minimum the default applies
  kKilobytes,  // REG_SZ decimal kilobytes; below the minimum the minimum applies
  kCount,      // REG_SZ decimal count; below the minimum the minimum applies
  kSlot,       // REG_DWORD ring pointer, written by the wrapper itself
  kFlag,       // REG_DWORD (at most 4 bytes of any type); nonzero means yes
  kArguments,  // REG_SZ, tab-separated launcher arguments
  // Read silently like NoRestart, at most 4 bytes of any type; missing: the default; below
  // the minimum: the minimum.
  kDwordSeconds,
  kDwordCount,
  kProbePath,  // REG_SZ, the liveness probe's request path
};

struct ServiceValue {
  const char* name;
  ValueUse use;
  int32_t defaultValue;  // in the stored unit; 0 where there is none
  int32_t minimum;       // in the stored unit; 0 where there is none
};

extern const ServiceValue kServiceValues[];
extern const size_t kServiceValueCount;

#endif  // ZANDREL_SERVICE_COMMON_SERVICE_VALUES_H_
