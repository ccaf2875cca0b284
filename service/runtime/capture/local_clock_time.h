// A local wall-clock time as the calendar shows it, to the second: what rotation by time
// judges by and what a log line's stamp begins with. Pure.
#ifndef ZANDREL_SERVICE_RUNTIME_CAPTURE_LOCAL_CLOCK_TIME_H_
#define ZANDREL_SERVICE_RUNTIME_CAPTURE_LOCAL_CLOCK_TIME_H_

#include <cstdint>

// Month 1 to 12, day 1 to 31.
struct LocalClockTime {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
};

#endif  // ZANDREL_SERVICE_RUNTIME_CAPTURE_LOCAL_CLOCK_TIME_H_
