// The supervision loop's host on Windows: each call of SupervisionHost forwarded to the
// system, the output capture, the liveness probe and the run's status reporter.
#ifndef ZANDREL_SERVICE_RUNTIME_SUPERVISION_WINDOWS_SUPERVISION_HOST_H_
#define ZANDREL_SERVICE_RUNTIME_SUPERVISION_WINDOWS_SUPERVISION_HOST_H_

#include <windows.h>

#include <optional>
#include <string>

#include "rules/scoped_handle.h"
#include "service/common/service_context.h"
#include "service/runtime/capture/output_capture.h"
#include "service/runtime/probe/health_monitor.h"
#include "service/runtime/process/hook_process.h"
#include "service/runtime/process/launcher_process.h"
#include "service/runtime/process/process_containment.h"
#include "service/runtime/status/service_status.h"
#include "service/runtime/status/status_file_writer.h"
#include "service/runtime/supervision/supervision_host.h"

class WindowsSupervisionHost : public SupervisionHost {
 public:
  // |capture| and |containment| belong to the run and outlive the host's every call.
  WindowsSupervisionHost(const ServiceContext& context, StatusReporter& status,
                         OutputCapture& capture, ProcessContainment& containment);
  WindowsSupervisionHost(const WindowsSupervisionHost&) = delete;
  WindowsSupervisionHost& operator=(const WindowsSupervisionHost&) = delete;

  // The extra launcher arguments of every start, the probe's settings and the loop's own
  // probe (null: none); set on the loop's thread before it runs, and the probe taken back
  // once the loop has returned.
  void SetUp(DWORD argumentCount, LPSTR* arguments, const HealthCheckSettings& health,
             HealthMonitor* monitor);

  // The launchers' environment block, made by the run before the loop starts; empty: the
  // wrapper's own. It outlives the host's every launcher start.
  void SetLauncherEnvironment(const std::string* block) { environment_ = block; }
  // The hooks' command lines, indexed by Hook (empty: not set); read by the run at its start
  // and set before the loop runs.
  void SetHookCommands(const std::string* commands) { hookCommands_ = commands; }
  // ProcessPriority and CpuAffinity for every launcher start.
  void SetLauncherPlacement(const LauncherPlacement& placement) { placement_ = placement; }

  uint64_t TickCount() override;
  uint32_t Wait(const Waitable* set, uint32_t count, bool all, uint32_t timeoutMs) override;
  void ReportStatus(uint32_t state, uint32_t win32ExitCode, uint32_t specificExitCode,
                    uint32_t waitHint) override;
  void PrintLine(const char* text) override;
  bool CreateRunEvents(uint32_t* errorCode) override;
  void SetStopEvent() override;
  void ResetStartEvent() override;
  void CloseRunEvents() override;
  void ResetMemoryLimitEvent() override;
  void SignalLoopEnded() override;
  bool StartLauncher(Waitable slot, LauncherCommand command, uint32_t* errorCode) override;
  bool OpenLauncher(Waitable slot, uint32_t processId) override;
  uint32_t ProcessIdOf(Waitable slot) override;
  bool ExitCodeOf(Waitable slot, uint32_t* exitCode) override;
  bool TerminateTree(Waitable slot, uint32_t exitCode) override;
  void Release(Waitable slot) override;
  uint32_t EndLeftovers(uint32_t processId) override;
  bool StartHook(Waitable slot, Hook hook, uint32_t* errorCode) override;
  std::string EndHook(Waitable slot) override;
  void StartCapture() override;
  void StopCapture() override;
  void WriteWrapperLine(const WrapperLine& line) override;
  bool StartProbe(uint32_t processId) override;
  void StopProbe() override;
  void ReportHung() override;
  uint32_t ReadStopTimeout() override;
  void EndProcess(uint32_t exitCode) override;

 private:
  // Null for a slot that is no process.
  LauncherProcess* ProcessIn(Waitable slot);
  HANDLE HandleOf(Waitable object);

  const ServiceContext& context_;
  StatusReporter& status_;
  OutputCapture& capture_;
  // What zandrelctl status reads: every report and wrapper line updates it.
  StatusFileWriter statusFile_;
  ProcessContainment& containment_;
  // Only the loop's thread uses it.
  HealthMonitor* monitor_ = nullptr;
  DWORD argumentCount_ = 0;
  LPSTR* arguments_ = nullptr;
  const std::string* environment_ = nullptr;
  const std::string* hookCommands_ = nullptr;
  LauncherPlacement placement_;
  // kHook (the loop's), kStopHook (the stop sequence's).
  HookProcess hooks_[2];
  HealthCheckSettings health_;
  // Room for the service name and "-StartEvent".
  char startEventName_[kNameBufferSize + 16] = "";
  std::optional<ScopedHandle> stopEvent_;
  // "<serviceName>-StartEvent", inheritable, set by the launcher once its server runs.
  std::optional<ScopedHandle> startEvent_;
  // Manual reset, made with the host.
  ScopedHandle loopEnded_;
  // kLauncher, kHungStopCommand, kStoppingLauncher, kStopCommand.
  LauncherProcess processes_[4];
};

#endif  // ZANDREL_SERVICE_RUNTIME_SUPERVISION_WINDOWS_SUPERVISION_HOST_H_
