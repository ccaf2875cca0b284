#include "service/common/service_values.h"

#include "service/common/setting_rules.h"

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
};
const size_t kServiceValueCount = sizeof kServiceValues / sizeof kServiceValues[0];
