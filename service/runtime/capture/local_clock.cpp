#include "service/runtime/capture/local_clock.h"

#include <windows.h>

#include <cstdint>

StampTime SystemLocalTime() {
  FILETIME utc;
  GetSystemTimeAsFileTime(&utc);
  // The bias in force now, daylight saving included; no registry read, so it is cheap
  // enough for every read of a pipe.
  FILETIME local = utc;
  if (!FileTimeToLocalFileTime(&utc, &local)) local = utc;
  SYSTEMTIME fields = {};
  FileTimeToSystemTime(&local, &fields);
  ULARGE_INTEGER utcTicks{{utc.dwLowDateTime, utc.dwHighDateTime}};
  ULARGE_INTEGER localTicks{{local.dwLowDateTime, local.dwHighDateTime}};
  // Both in units of 100 ns: 600 000 000 a minute.
  int64_t offset = static_cast<int64_t>(localTicks.QuadPart - utcTicks.QuadPart) / 600000000;
  return StampTime{LocalClockTimeOf(fields), fields.wMilliseconds, static_cast<int32_t>(offset)};
}
