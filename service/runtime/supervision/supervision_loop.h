// The supervision loop and the stop sequence of one service run, over a host. The loop
// starts the launcher, waits for its start event within the start time-out (in 15 s
// slices, each reported as start pending), reports the service running, restarts the
// launcher whenever it ends (after its back-off delay, or gives up), and stops a launcher
// whose server hung. The stop sequence, on a thread of its own, ends the loop, runs the
// launcher's stop command within the stop time-out and makes the final report.
// Pure: every system call goes through a role of the SupervisionHost, every event through
// the context's sink, so the native tests drive it with fakes of the roles and a clock of
// their own.
#ifndef ZANDREL_SERVICE_RUNTIME_SUPERVISION_SUPERVISION_LOOP_H_
#define ZANDREL_SERVICE_RUNTIME_SUPERVISION_SUPERVISION_LOOP_H_

#include <cstdint>
#include <mutex>

#include "service/common/event_reports.h"
#include "service/common/exit_actions.h"
#include "service/common/service_context.h"
#include "service/runtime/supervision/lifecycle_hooks.h"
#include "service/runtime/supervision/restart_policy.h"
#include "service/runtime/supervision/supervision_host.h"
#include "service/runtime/supervision/supervision_rules.h"

// The values under the service key that one run reads once, at its start.
struct SupervisionSettings {
  uint32_t startTimeoutMs = 0;
  bool noRestart = false;
  RestartPolicy restartPolicy;
  // What the running server's exit codes mean (empty: restart, or NoRestart's end).
  ExitActions exitActions;
  // JobMemoryLimitMB: 0 none; otherwise the loop also waits on kMemoryLimitEvent.
  uint32_t jobMemoryLimitMB = 0;
  // HookTimeout, for each hook the loop and the stop sequence run.
  uint32_t hookTimeoutMs = ServiceValueRow(ServiceValueId::kHookTimeout).defaultValue * 1000;
};

class Supervision {
 public:
  // |context| and |host|'s roles outlive the object; context.events is set.
  Supervision(const ServiceContext& context, const SupervisionHost& host);
  Supervision(const Supervision&) = delete;
  Supervision& operator=(const Supervision&) = delete;

  // The loop, once per run, on the service's main thread (the program's main thread in
  // console mode). Returns when the stop sequence took over or the service stopped; its
  // own final report, when it makes one, is the last thing it does. With NoRestart the
  // host ends the process (exit code 1) instead.
  void Run(const SupervisionSettings& settings);

  // The stop sequence, once per run, on a thread of its own: ends the loop, runs the
  // stop command, waits within the stop time-out, terminates what is left with 727727,
  // stops the capture, releases every process it holds, waits until the loop has
  // returned, then makes the final report as its last step. The loop must run (or have
  // run) in this run: a stop before the loop makes it return at once.
  void Stop();

  // The id of the launcher that runs now; 0 when none.
  uint32_t RunningLauncherId();

  // Once the loop has returned: what -console ends with (ConsoleExitCodeOf its end).
  int ConsoleExitCode() const;

 private:
  struct Loop;
  enum class WaitOutcome { kRestart, kDone };

  // The loop's steps.
  bool SetUp(Loop* loop);
  bool StartOnce(Loop* loop);
  bool RunPreStartHook(Loop* loop);
  void RunOtherHook(Waitable slot, Hook hook, uint32_t pendingState);
  WaitOutcome Watch(Loop* loop);
  void LauncherStarted(Loop* loop);
  bool LauncherEnded(Loop* loop);
  void EndByExitAction(const LauncherEndDecision& decision, uint32_t exitCode);
  void StopHungLauncher(Loop* loop);
  void EndLauncherPastMemoryLimit(Loop* loop);
  void WatchMemoryLimit(Loop* loop);
  void StartTimedOut(Loop* loop);
  void GiveUp(const Loop& loop, uint32_t exitCode);
  bool DelayRestart(const Loop& loop, uint32_t delaySeconds, uint32_t exitCode);
  bool AwaitRestartDelay(uint32_t delaySeconds);
  bool ReportRestartWait();
  void CloseRun();
  void StopService(OneStringEvent event, uint32_t specificExitCode);
  void ForgetLauncher();
  void TellLauncherEnded(uint32_t processId, uint32_t exitCode);
  bool StopIsSet();
  void Print(const char* format, ...);

  // The stop sequence's steps.
  void SignalStop(uint32_t* processId, bool* duringRestartWait);
  void TellStoppedLauncherEnded(uint32_t processId);
  void FinishRun();
  void ReportStopped(uint32_t exitCode);

  const ServiceContext& context_;
  SupervisionHost host_;
  // The roles the stops and the hooks run on.
  ProcessRoles roles_;
  EventSink& events_;

  // The loop's launcher starts and the stop sequence's signal are ordered by this lock,
  // so a stop never misses a launcher started during a restart, and a stop requested
  // before the loop made its events still ends it. Never held while waiting.
  std::mutex lock_;
  bool stopSignalled_ = false;
  bool eventsMade_ = false;
  // The loop waits out a restart delay: no launcher runs, and none starts before the wait
  // has looked at the stop.
  bool restartWaiting_ = false;
  uint32_t launcherId_ = 0;
  // When that launcher was started, for its wrapper line.
  uint64_t launcherStartedAtMs_ = 0;
  // HookTimeout of the run, set by the loop before its first start, for the stop's hooks.
  uint32_t hookTimeoutMs_ = ServiceValueRow(ServiceValueId::kHookTimeout).defaultValue * 1000;

  // The loop's final report, made once it has closed everything.
  struct FinalReport {
    bool due = false;
    uint32_t win32ExitCode = 0;
    uint32_t specificExitCode = 0;
  } final_;
};

#endif  // ZANDREL_SERVICE_RUNTIME_SUPERVISION_SUPERVISION_LOOP_H_
