// The liveness probe of a running server: a thread that probes the server's HTTP port
// every HealthCheckInterval seconds while a launcher runs after its start event, and
// signals hungEvent when HealthCheckFailures probes in a row failed. Driven by the
// supervision loop, on its thread.
#ifndef ZANDREL_SERVICE_RUNTIME_HEALTH_MONITOR_H_
#define ZANDREL_SERVICE_RUNTIME_HEALTH_MONITOR_H_

#include <windows.h>

#include "service/common/service_settings.h"
#include "service/runtime/health_probe_rules.h"

struct HealthCheckSettings {
  DWORD intervalS = 0;  // 0: no probing
  DWORD timeoutS = kDefaultHealthCheckTimeoutS;
  DWORD failures = kDefaultHealthCheckFailures;
  char path[kProbePathSize] = {};
};

// Takes the HealthCheck* values from the service run's settings (their defaults and
// minimums applied by the reader).
void ReadHealthCheckSettings(const ServiceSettings& service, HealthCheckSettings* settings);

// Set when the server counts as hung; manual reset, made by the first StartHealthMonitor
// and never closed. INVALID_HANDLE_VALUE until then.
extern HANDLE hungEvent;

// Starts probing for the launcher |launcherProcessId| that has just signalled its start:
// reads application.properties beside the launcher's directory for the HTTP port and the
// address; when probing cannot be done for this run, reports why (warning event, or a
// console line) and probes nothing. Does nothing when |settings| has no interval. False
// only when hungEvent cannot be made.
bool StartHealthMonitor(const HealthCheckSettings& settings, DWORD launcherProcessId);

// Ends the probing thread (within about 100 ms, even in the middle of a probe) and
// resets hungEvent. Safe to call when none runs.
void StopHealthMonitor();

// After hungEvent: reports the hung server (event 0xC0010300, or a console line) with the
// count of failed probes, the last failure in words and the launcher's process id.
void ReportServerHung();

#endif  // ZANDREL_SERVICE_RUNTIME_HEALTH_MONITOR_H_
