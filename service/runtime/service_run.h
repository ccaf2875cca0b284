// One run of the service runtime: its status reporter, its output capture and the jobs of
// its launchers, the roles of its supervision host, its loop, and the stop sequence's
// thread, all in one object that the entry makes and passes down. It ends only after every thread
// it started or ran on has ended (WaitForEnd), so nothing of it is freed while a runtime thread
// still uses it.
#ifndef ZANDREL_SERVICE_RUNTIME_SERVICE_RUN_H_
#define ZANDREL_SERVICE_RUNTIME_SERVICE_RUN_H_

#include <windows.h>

#include <mutex>
#include <optional>
#include <string>

#include "rules/scoped_handle.h"
#include "service/common/service_context.h"
#include "service/runtime/capture/output_capture.h"
#include "service/runtime/process/process_containment.h"
#include "service/runtime/status/service_status.h"
#include "service/runtime/supervision/probe_windows.h"
#include "service/runtime/supervision/run_reports_windows.h"
#include "service/runtime/supervision/supervision_loop.h"
#include "service/runtime/supervision/windows_supervision_host.h"

class ServiceRun {
 public:
  // |context| outlives the run and is complete (the service name aside, which ServiceMain
  // may fill in before Supervise).
  explicit ServiceRun(ServiceContext& context);
  ServiceRun(const ServiceRun&) = delete;
  ServiceRun& operator=(const ServiceRun&) = delete;

  ServiceContext& context() { return context_; }
  StatusReporter& status() { return status_; }

  // Reads the run's settings and runs the supervision loop on the calling thread, with
  // |arguments| as extra launcher arguments of every start. Once per run.
  void Supervise(DWORD argumentCount, LPSTR* arguments);

  // Reports stop pending and starts the stop sequence on a thread of its own. Only the
  // first call does anything; returns at once.
  void RequestStop();

  // Returns once the loop's thread (when another than the caller's) and the stop
  // sequence's thread have ended.
  void WaitForEnd();

  // A handle of the caller's own on the stop sequence's thread, signalled once the stop
  // has ended; empty when no stop was started.
  ScopedHandle HoldStopEnd();

  // After WaitForEnd: what -console ends with (ConsoleExitCodeOf the loop's end).
  int ConsoleExitCode() const { return supervision_.ConsoleExitCode(); }

  // The id of the launcher that runs now; 0 when none.
  uint32_t RunningLauncherId() { return supervision_.RunningLauncherId(); }

 private:
  static DWORD WINAPI StopThread(LPVOID run);

  ServiceContext& context_;
  StatusReporter status_;
  // Both serve the loop's launcher starts and the stop sequence until both have ended.
  OutputCapture capture_;
  ProcessContainment containment_;
  // The launchers' environment block for the run; empty: the wrapper's own.
  std::string launcherEnvironment_;
  std::string hookCommands_[kHookCount];
  // The host's roles: the probe, the status reports with the capture, the rest.
  WindowsProbe probe_;
  WindowsRunReports reports_;
  WindowsSupervisionHost host_;
  Supervision supervision_;

  std::mutex lock_;
  bool stopRequested_ = false;
  std::optional<ScopedHandle> stopThread_;
  std::optional<ScopedHandle> loopThread_;
  DWORD loopThreadId_ = 0;
};

#endif  // ZANDREL_SERVICE_RUNTIME_SERVICE_RUN_H_
