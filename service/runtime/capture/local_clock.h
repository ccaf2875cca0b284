// The clock of the log lines' stamps, a seam so that tests can hand in times of their own,
// and the local calendar time of a SYSTEMTIME, which rotation by time reads too.
#ifndef ZANDREL_SERVICE_RUNTIME_CAPTURE_LOCAL_CLOCK_H_
#define ZANDREL_SERVICE_RUNTIME_CAPTURE_LOCAL_CLOCK_H_

#include <windows.h>

#include "service/runtime/capture/local_clock_time.h"
#include "service/runtime/capture/log_line_stamps.h"

// A local SYSTEMTIME as the rules take it.
inline LocalClockTime LocalClockTimeOf(const SYSTEMTIME& time) {
  LocalClockTime clock;
  clock.year = time.wYear;
  clock.month = time.wMonth;
  clock.day = time.wDay;
  clock.hour = time.wHour;
  clock.minute = time.wMinute;
  clock.second = time.wSecond;
  return clock;
}

// The local time now, with its offset from UTC. Any thread.
using LocalClock = StampTime (*)();

// The system's: the wall clock with the time zone's offset in force now.
StampTime SystemLocalTime();

#endif  // ZANDREL_SERVICE_RUNTIME_CAPTURE_LOCAL_CLOCK_H_
