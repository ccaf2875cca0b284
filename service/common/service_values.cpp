/*
 * Builds a table of registry values, each row giving a value's name, its use and two numbers.
 * Time-out constants are in milliseconds and are divided by 1000 to give whole seconds.
 */
#include "service/common/service_values.h"

#include "service/common/setting_rules.h"

// The two log limits pass one constant for both numbers, so changing it moves both together. The
// fields are positional, so their order matters.
const ServiceValue kServiceValues[] = {
    {kStartTimeoutValue, ValueUse::kSeconds, kDefaultStartTimeoutMs / 1000,
     kShortestTimeoutMs / 1000},
    {kStopTimeoutValue, ValueUse::kSeconds, kDefaultStopTimeoutMs / 1000,
     kShortestTimeoutMs / 1000},
    {kLogFileSizeValue, ValueUse::kKilobytes, kDefaultLogFileSize, kDefaultLogFileSize},
    {kLogFileRotationLimitValue, ValueUse::kCount, kDefaultLogFileRotationLimit,
     kDefaultLogFileRotationLimit},
    {kCurrentOverwriteLogValue, ValueUse::kSlot, 0, 0},
    {kNoRestartValue, ValueUse::kFlag, 0, 0},
    {kParametersValue, ValueUse::kArguments, 0, 0},
    {kRestartDelayValue, ValueUse::kDwordSeconds, 0, 0},
    {kRestartDelayMaxValue, ValueUse::kDwordSeconds, 300, 0},
    {kRestartResetTimeValue, ValueUse::kDwordSeconds, 600, 0},
    {kRestartLimitValue, ValueUse::kDwordCount, 0, 0},
    {kKillProcessTreeValue, ValueUse::kDwordCount, 1, 0},
    {kHealthCheckIntervalValue, ValueUse::kDwordSeconds, 0, 0},
    {kHealthCheckTimeoutValue, ValueUse::kDwordSeconds, 5, 1},
    {kHealthCheckFailuresValue, ValueUse::kDwordCount, 3, 1},
    {kHealthCheckPathValue, ValueUse::kProbePath, 0, 0},
};
// Taken from the array's own size, so it follows when a row is added or removed.
const size_t kServiceValueCount = sizeof kServiceValues / sizeof kServiceValues[0];
