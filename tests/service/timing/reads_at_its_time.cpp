// Compiled by the reading-time check with READ_AT_THE_WRONG_TIME set to one of the cases
// below: each must fail to compile, and the file without it must compile.
#include "service/common/registry_settings.h"

uint32_t ReadsAtTheRowsTime(const char* service) {
#if READ_AT_THE_WRONG_TIME == 1
  // LogTimestamps is read at each service start: not with the per-use reader.
  return ReadServiceValue<ServiceValueId::kLogTimestamps>(service);
#elif READ_AT_THE_WRONG_TIME == 2
  // StopTimeout is read at each use: not with the run's start.
  return ReadServiceStartValue<ServiceValueId::kStopTimeout>(service);
#else
  return ReadServiceValue<ServiceValueId::kStopTimeout>(service) +
         ReadServiceStartValue<ServiceValueId::kLogTimestamps>(service);
#endif
}
