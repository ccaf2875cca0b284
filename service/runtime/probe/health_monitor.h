// The liveness probe of a running server: a thread that probes the server's HTTP port
// every HealthCheckInterval seconds while a launcher runs after its start event, and
// signals the hung event when HealthCheckFailures probes in a row failed. Driven by the
// supervision loop, on its thread.
#ifndef ZANDREL_SERVICE_RUNTIME_PROBE_HEALTH_MONITOR_H_
#define ZANDREL_SERVICE_RUNTIME_PROBE_HEALTH_MONITOR_H_

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "rules/health_probe_rules.h"
#include "rules/scoped_handle.h"
#include "rules/service_settings.h"
#include "service/common/service_context.h"

struct HealthCheckSettings {
  // 0: no probing
  DWORD intervalS = ServiceValueRow(ServiceValueId::kHealthCheckInterval).defaultValue;
  DWORD timeoutS = kDefaultHealthCheckTimeoutS;
  DWORD failures = kDefaultHealthCheckFailures;
  // Failures this long after the start event do not count, until the first pass.
  DWORD startPeriodS = ServiceValueRow(ServiceValueId::kHealthCheckStartPeriod).defaultValue;
  char path[kProbePathSize] = {};
  // False when a stored HealthCheckPath could not be used: the runs are then not probed.
  bool pathReadable = true;
};

// Takes the HealthCheck* values from the service run's settings (their defaults and
// minimums applied by the reader).
void ReadHealthCheckSettings(const ServiceSettings& service, HealthCheckSettings* settings);

// One run's probing. Its thread never outlives it: Stop, and the destructor, end the
// thread and wait for it.
class HealthMonitor {
 public:
  HealthMonitor() = default;
  ~HealthMonitor() { Stop(); }
  HealthMonitor(const HealthMonitor&) = delete;
  HealthMonitor& operator=(const HealthMonitor&) = delete;

  // Starts probing for the launcher |launcherProcessId| that has just signalled its
  // start: reads application.properties beside the launcher's directory for the HTTP port
  // and the address, and this machine's interface addresses; when probing cannot be done
  // for this run (the rules of DecideProbeTarget), reports why (warning event, or a
  // console line) and probes nothing. Does nothing when |settings| has no interval. False
  // only when the hung event cannot be made.
  bool Start(const ServiceContext& context, const HealthCheckSettings& settings,
             DWORD launcherProcessId);

  // Ends the probing thread (within about 100 ms, even in the middle of a probe) and
  // resets the hung event. Safe to call when none runs.
  void Stop();

  // Set when the server counts as hung; manual reset, made by the first Start and kept
  // as long as the monitor. INVALID_HANDLE_VALUE until then.
  HANDLE HungEvent() const { return hungEvent_.get(); }

  // After the hung event: reports the hung server (event 0xC0010300, or a console line)
  // with the count of failed probes, the last failure in words and the launcher's process
  // id.
  void ReportServerHung() const;

 private:
  static DWORD WINAPI ProbeThread(LPVOID monitor);
  void Probe();
  bool FindTarget();

  // Written before the thread starts, read by it, and read again after it ended.
  ServiceContext context_;
  HealthCheckSettings settings_;
  uint32_t address_ = 0;
  int port_ = 0;
  DWORD launcherProcessId_ = 0;
  ULONGLONG startTick_ = 0;  // GetTickCount64 at the start event
  bool passedSinceStart_ = false;
  uint32_t failuresInRow_ = 0;
  ProbeFailure lastFailure_ = ProbeFailure::kNone;
  int lastCode_ = 0;
  bool winsockReady_ = false;

  std::atomic<bool> quit_{false};
  ScopedHandle hungEvent_;
  ScopedHandle quitEvent_;
  ScopedHandle thread_;
};

#endif  // ZANDREL_SERVICE_RUNTIME_PROBE_HEALTH_MONITOR_H_
