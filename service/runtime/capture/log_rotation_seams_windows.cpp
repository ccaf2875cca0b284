// The wrapper's own seams: nothing else lives here, so that a test program's definitions
// take their place at link time.
#include "service/common/registry_settings.h"
#include "service/runtime/capture/log_rotation_seams.h"

LocalClockTime LogRotationClock() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return LocalClockTimeOf(now);
}

bool StoreRingValue(const char* serviceName, DWORD slot) {
  return SetCurrentOverwriteLog(serviceName, slot);
}
