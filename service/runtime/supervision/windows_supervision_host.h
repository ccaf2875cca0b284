// The clock, run events and processes roles of the supervision loop's host on Windows, in
// one object because they share its state: a wait resolves every Waitable to a handle (the
// run's events, the process slots, the job's memory event, the probe's hung event), and
// the launcher's starts hand down the start event's name. Each call is forwarded to the
// system, the run's containment and the capture's pipes.
#ifndef ZANDREL_SERVICE_RUNTIME_SUPERVISION_WINDOWS_SUPERVISION_HOST_H_
#define ZANDREL_SERVICE_RUNTIME_SUPERVISION_WINDOWS_SUPERVISION_HOST_H_

#include <windows.h>

#include <optional>
#include <string>

#include "rules/scoped_handle.h"
#include "service/common/service_context.h"
#include "service/runtime/capture/output_capture.h"
#include "service/runtime/process/hook_process.h"
#include "service/runtime/process/launcher_process.h"
#include "service/runtime/process/process_containment.h"
#include "service/runtime/supervision/clock.h"
#include "service/runtime/supervision/probe_windows.h"
#include "service/runtime/supervision/processes.h"
#include "service/runtime/supervision/run_events.h"

class WindowsSupervisionHost : public SupervisionClock,
                               public RunEvents,
                               public SupervisionProcesses {
 public:
  // |capture|, |containment| and |probe| belong to the run and outlive the host's every
  // call.
  WindowsSupervisionHost(const ServiceContext& context, OutputCapture& capture,
                         ProcessContainment& containment, const WindowsProbe& probe);
  WindowsSupervisionHost(const WindowsSupervisionHost&) = delete;
  WindowsSupervisionHost& operator=(const WindowsSupervisionHost&) = delete;

  // The extra launcher arguments of every start; set on the loop's thread before it runs.
  void SetLauncherArguments(DWORD argumentCount, LPSTR* arguments);

  // The launchers' environment block, made by the run before the loop starts; empty: the
  // wrapper's own. It outlives the host's every launcher start.
  void SetLauncherEnvironment(const std::string* block) { environment_ = block; }
  // The hooks' command lines, indexed by Hook (empty: not set); read by the run at its start
  // and set before the loop runs.
  void SetHookCommands(const std::string* commands) { hookCommands_ = commands; }
  // ProcessPriority and CpuAffinity for every launcher start.
  void SetLauncherPlacement(const LauncherPlacement& placement) { placement_ = placement; }

  // The clock.
  uint64_t TickCount() override;
  uint32_t Wait(const Waitable* set, uint32_t count, bool all, uint32_t timeoutMs) override;

  // The run's events.
  bool CreateRunEvents(uint32_t* errorCode) override;
  void SetStopEvent() override;
  void ResetStartEvent() override;
  void CloseRunEvents() override;
  void SignalLoopEnded() override;

  // The processes, by what they act on: what goes into a slot (and the hook's end),
  bool StartLauncher(Waitable slot, LauncherCommand command, uint32_t* errorCode) override;
  bool OpenLauncher(Waitable slot, uint32_t processId) override;
  bool StartHook(Waitable slot, Hook hook, uint32_t* errorCode) override;
  std::string EndHook(Waitable slot) override;
  // the launcher's job (ProcessContainment),
  uint32_t EndLeftovers(uint32_t processId) override;
  void ResetMemoryLimitEvent() override;
  // what is in a slot,
  uint32_t ProcessIdOf(Waitable slot) override;
  bool ExitCodeOf(Waitable slot, uint32_t* exitCode) override;
  bool TerminateTree(Waitable slot, uint32_t exitCode) override;
  void Release(Waitable slot) override;
  // the service's values and the wrapper's own process.
  uint32_t ReadStopTimeout() override;
  void EndProcess(uint32_t exitCode) override;

 private:
  // Null for a slot that is no process.
  LauncherProcess* ProcessIn(Waitable slot);
  HANDLE HandleOf(Waitable object);

  const ServiceContext& context_;
  OutputCapture& capture_;
  ProcessContainment& containment_;
  const WindowsProbe& probe_;
  DWORD argumentCount_ = 0;
  LPSTR* arguments_ = nullptr;
  const std::string* environment_ = nullptr;
  const std::string* hookCommands_ = nullptr;
  LauncherPlacement placement_;
  // kHook (the loop's), kStopHook (the stop sequence's).
  HookProcess hooks_[2];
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
