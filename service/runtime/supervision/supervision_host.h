// The supervision loop's and the stop sequence's door to the system, as its roles: the
// clock and the waits, the run's events, status reports, the processes, the output capture
// and the liveness probe (one header each in supervision/). Free of system headers, so
// that the native build drives the whole loop with fakes of each role and a clock of its
// own; the parts that need fewer roles (the stops, the hooks) take only those.
#ifndef ZANDREL_SERVICE_RUNTIME_SUPERVISION_SUPERVISION_HOST_H_
#define ZANDREL_SERVICE_RUNTIME_SUPERVISION_SUPERVISION_HOST_H_

#include "service/runtime/supervision/capture.h"
#include "service/runtime/supervision/clock.h"
#include "service/runtime/supervision/probe.h"
#include "service/runtime/supervision/processes.h"
#include "service/runtime/supervision/run_events.h"
#include "service/runtime/supervision/status.h"

// What watches one process to its end: the waits, the process slots and the wrapper lines
// that tell of it. The stops and the hooks run on it.
struct ProcessRoles {
  SupervisionClock& clock;
  SupervisionProcesses& processes;
  SupervisionCapture& capture;
};

// Every role, for the loop and the stop sequence. The roles outlive the bundle.
struct SupervisionHost {
  SupervisionClock& clock;
  RunEvents& events;
  SupervisionStatus& status;
  SupervisionProcesses& processes;
  SupervisionCapture& capture;
  SupervisionProbe& probe;

  ProcessRoles processRoles() const { return {clock, processes, capture}; }
};

#endif  // ZANDREL_SERVICE_RUNTIME_SUPERVISION_SUPERVISION_HOST_H_
