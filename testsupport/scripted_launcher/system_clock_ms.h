// The clock the scripted stand-in for the launcher records its starts, ends and stops
// with: milliseconds of the system clock since 1601. Tests read the same clock to order
// what they saw against those records.
#ifndef ZANDREL_TESTSUPPORT_SCRIPTED_LAUNCHER_SYSTEM_CLOCK_MS_H_
#define ZANDREL_TESTSUPPORT_SCRIPTED_LAUNCHER_SYSTEM_CLOCK_MS_H_

#include <windows.h>

inline unsigned long long SystemClockMs() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER ticks;
  ticks.LowPart = now.dwLowDateTime;
  ticks.HighPart = now.dwHighDateTime;
  return ticks.QuadPart / 10000;
}

#endif  // ZANDREL_TESTSUPPORT_SCRIPTED_LAUNCHER_SYSTEM_CLOCK_MS_H_
