// The clock of the log lines' stamps, a seam so that tests can hand in times of their own.
#ifndef ZANDREL_SERVICE_RUNTIME_SUPERVISION_LOCAL_CLOCK_H_
#define ZANDREL_SERVICE_RUNTIME_SUPERVISION_LOCAL_CLOCK_H_

#include "service/runtime/capture/log_line_stamps.h"

// The local time now, with its offset from UTC. Any thread.
using LocalClock = StampTime (*)();

// The system's: the wall clock with the time zone's offset in force now.
StampTime SystemLocalTime();

#endif  // ZANDREL_SERVICE_RUNTIME_SUPERVISION_LOCAL_CLOCK_H_
