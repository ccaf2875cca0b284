#include "service/runtime/supervision/supervision_loop.h"

#include <cstdarg>
#include <cstdio>

#include "rules/exit_codes.h"
#include "service/common/event_ids.h"
#include "service/common/text_buffers.h"
#include "service/runtime/status/status_rules.h"
#include "service/runtime/supervision/launcher_stop.h"
#include "service/runtime/supervision/supervision_rules.h"

namespace {

// Slots of the loop's wait set; a lower slot wins when several are signalled. Once the
// launcher has signalled its start, the start event's slot holds the probe's hung event.
enum Slot : uint32_t { kStopSlot = 0, kLauncherSlot = 1, kStartSlot = 2, kHungSlot = 2 };
// No memory slot: JobMemoryLimitMB is not set.
constexpr uint32_t kNoSlot = 0xFFFFFFFE;

// The hung-server stop's waits: one, up to its deadline.
class DeadlineRule : public StopWaitRule {
 public:
  DeadlineRule(SupervisionClock& clock, uint64_t deadline) : clock_(clock), deadline_(deadline) {}
  bool NextWait(uint32_t* waitMs) override {
    if (waited_) return false;
    waited_ = true;
    uint64_t now = clock_.TickCount();
    *waitMs = now < deadline_ ? static_cast<uint32_t>(deadline_ - now) : 0;
    return true;
  }

 private:
  SupervisionClock& clock_;
  uint64_t deadline_;
  bool waited_ = false;
};

// The service stop's waits: 15 s slices, each timed-out one reported as stop pending,
// until no more than 3000 ms of the stop time are left.
class SliceRule : public StopWaitRule {
 public:
  SliceRule(SupervisionStatus& status, int32_t remainingMs)
      : status_(status), remainingMs_(remainingMs) {}
  bool NextWait(uint32_t* waitMs) override {
    *waitMs = kWaitSliceMs;
    if (!started_) {
      started_ = true;
      return true;
    }
    bool timeLeft = StopTimeLeft(&remainingMs_);
    status_.ReportStatus(kStateStopPending, 0, 0, kWaitSliceMs);
    return timeLeft;
  }

 private:
  SupervisionStatus& status_;
  int32_t remainingMs_;
  bool started_ = false;
};

}  // namespace

struct Supervision::Loop {
  SupervisionSettings settings;
  int32_t remainingMs = 0;
  uint32_t slice = kWaitSliceMs;
  uint32_t runs = 0;                // launcher starts in this service run
  uint32_t shortRuns = 0;           // short runs in a row
  uint64_t startEventAtMs = 0;      // when the running launcher signalled its start
  uint64_t firstShortRunAtMs = 0;   // the start of the first of those short runs
  bool running = false;             // the launcher signalled its start
  bool hung = false;  // the probe found its server hung: a short run, however long
  Waitable waitSet[4] = {Waitable::kStopEvent, Waitable::kLauncher, Waitable::kStartEvent,
                         Waitable::kMemoryLimitEvent};
  uint32_t waitCount = 3;
  uint32_t memorySlot = kNoSlot;  // where kMemoryLimitEvent is in the wait set
};

Supervision::Supervision(const ServiceContext& context, const SupervisionHost& host)
    : context_(context), host_(host), roles_(host.processRoles()), events_(*context.events) {}

void Supervision::Run(const SupervisionSettings& settings) {
  Loop loop;
  loop.settings = settings;
  {
    std::lock_guard<std::mutex> guard(lock_);
    hookTimeoutMs_ = settings.hookTimeoutMs;
  }
  if (SetUp(&loop)) {
    do {
      if (!RunPreStartHook(&loop) || !StartOnce(&loop)) break;
      host_.capture.WriteWrapperLine(
          {WrapperLineKind::kLauncherStarted, RunningLauncherId(), 0, ++loop.runs});
    } while (Watch(&loop) == WaitOutcome::kRestart);
    CloseRun();
  }
  host_.events.SignalLoopEnded();
  // Last: once the manager hears of the stop, the process may end.
  if (final_.due) {
    host_.status.ReportStatus(kStateStopped, final_.win32ExitCode, final_.specificExitCode, 0);
  }
}

uint32_t Supervision::RunningLauncherId() {
  std::lock_guard<std::mutex> guard(lock_);
  return launcherId_;
}

int Supervision::ConsoleExitCode() const {
  return ConsoleExitCodeOf(final_.due, final_.win32ExitCode, final_.specificExitCode);
}

bool Supervision::SetUp(Loop* loop) {
  loop->remainingMs = CountdownFrom(loop->settings.startTimeoutMs);
  {
    std::lock_guard<std::mutex> guard(lock_);
    uint32_t errorCode = 0;
    if (!host_.events.CreateRunEvents(&errorCode)) {
      final_ = {true, errorCode, 0};
      return false;
    }
    eventsMade_ = true;
    if (stopSignalled_) host_.events.SetStopEvent();
  }
  host_.capture.StartCapture();
  return true;
}

// Reports start pending and starts the launcher; false when it could not be started (the
// service then stops with its code) or a stop is under way (the stop sequence reports).
bool Supervision::StartOnce(Loop* loop) {
  std::lock_guard<std::mutex> guard(lock_);
  if (stopSignalled_) return false;
  host_.status.ReportStatus(kStateStartPending, 0, 0, loop->slice + kStartHintExtraMs);
  uint32_t errorCode = 0;
  if (!host_.processes.StartLauncher(Waitable::kLauncher, LauncherCommand::kStart, &errorCode)) {
    final_ = {true, errorCode, 0};
    return false;
  }
  launcherId_ = host_.processes.ProcessIdOf(Waitable::kLauncher);
  launcherStartedAtMs_ = host_.clock.TickCount();
  loop->waitSet[kLauncherSlot] = Waitable::kLauncher;
  loop->waitSet[kStartSlot] = Waitable::kStartEvent;
  loop->waitCount = 3;
  loop->running = false;
  loop->hung = false;
  WatchMemoryLimit(loop);
  return true;
}

// PreStartCommand before each launcher start. A failure counts as a short run that ended
// before the start event: with RestartDelay it waits its back-off and tries again (and gives
// up at RestartLimit); without, the service stops as for a launcher that ended before its
// start. True when the launcher may start.
bool Supervision::RunPreStartHook(Loop* loop) {
  for (;;) {
    HookOutcome outcome = RunHook(roles_, host_.status, Waitable::kHook, Hook::kPreStart,
                                  loop->settings.hookTimeoutMs, kStateStartPending);
    if (!outcome.failed) return true;
    ReportPreStartHookFailed(events_, context_.serviceName, HookValueName(Hook::kPreStart),
                             HookEndText(outcome, loop->settings.hookTimeoutMs).c_str(),
                             outcome.lastLine.c_str());
    if (StopIsSet()) return false;
    RestartStep step = DecideRestart(loop->settings.restartPolicy, loop->shortRuns, 0);
    if (step.action == RestartAction::kRestartNow) {
      final_ = {true, 0, kSpecificStartFailed};
      return false;
    }
    if (loop->shortRuns == 0) loop->firstShortRunAtMs = host_.clock.TickCount();
    loop->shortRuns = step.shortRuns;
    if (step.action == RestartAction::kGiveUp) {
      GiveUp(*loop, outcome.exitCode);
      return false;
    }
    if (!DelayRestart(*loop, step.delaySeconds, outcome.exitCode)) return false;
  }
}

// PostStartCommand, PreStopCommand and PostStopCommand: a failure is reported and the
// sequence goes on.
void Supervision::RunOtherHook(Waitable slot, Hook hook, uint32_t pendingState) {
  uint32_t timeoutMs = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    timeoutMs = hookTimeoutMs_;
  }
  HookOutcome outcome = RunHook(roles_, host_.status, slot, hook, timeoutMs, pendingState);
  if (!outcome.failed) return;
  ReportHookFailed(events_, context_.serviceName, HookValueName(hook),
                   HookEndText(outcome, timeoutMs).c_str(), outcome.lastLine.c_str());
}

void Supervision::StopService(OneStringEvent event, uint32_t specificExitCode) {
  ReportEvent(events_, event, context_.serviceName);
  final_ = {true, 0, specificExitCode};
}

void Supervision::StartTimedOut(Loop* loop) {
  TerminateLauncher(roles_, events_, context_.serviceName, Waitable::kLauncher,
                    kStartFailedExitCode);
  TellLauncherEnded(launcherId_, kStartFailedExitCode);
  EndLeftovers(roles_, launcherId_);
  ReportStartTimedOut(events_, context_.serviceName,
                      DecimalText(loop->settings.startTimeoutMs / 1000).text, context_.modulePath);
  final_ = {true, 0, kSpecificStartFailed};
}

// Reports the wait before a restart as continue pending (it accepts stop, it is not
// running, and its check point advances), unless a stop is under way; false then.
bool Supervision::ReportRestartWait() {
  std::lock_guard<std::mutex> guard(lock_);
  if (stopSignalled_) return false;
  restartWaiting_ = true;
  host_.status.ReportStatus(kStateContinuePending, 0, 0, kRestartWaitHintMs);
  return true;
}

// Waits |delaySeconds| in steps; false when a stop ended the wait.
bool Supervision::AwaitRestartDelay(uint32_t delaySeconds) {
  uint64_t remainingMs = static_cast<uint64_t>(delaySeconds) * 1000;
  while (remainingMs > 0) {
    if (!ReportRestartWait()) return false;
    uint32_t stepMs = remainingMs < kRestartWaitStepMs ? static_cast<uint32_t>(remainingMs)
                                                       : kRestartWaitStepMs;
    Waitable stop = Waitable::kStopEvent;
    if (host_.clock.Wait(&stop, 1, false, stepMs) != kWaitTimedOut) return false;
    remainingMs -= stepMs;
  }
  std::lock_guard<std::mutex> guard(lock_);
  restartWaiting_ = false;
  return !stopSignalled_;
}

void Supervision::Print(const char* format, ...) {
  char line[kNameBufferSize + 128];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  host_.status.PrintLine(line);
}

void Supervision::GiveUp(const Loop& loop, uint32_t exitCode) {
  uint64_t spannedMs = host_.clock.TickCount() - loop.firstShortRunAtMs;
  // In console mode the sink prints the event's line.
  ReportRestartGaveUp(events_, context_.serviceName, DecimalText(loop.shortRuns).text,
                      DecimalText(spannedMs / 1000).text, DecimalText(exitCode).text);
  host_.capture.WriteWrapperLine({WrapperLineKind::kGaveUp, 0, exitCode, loop.shortRuns});
  final_ = {true, 0, kGaveUpExitCode};
}

// With back-off on: the event and the wait before restarting a short run; false when a
// stop ended the wait.
bool Supervision::DelayRestart(const Loop& loop, uint32_t delaySeconds, uint32_t exitCode) {
  ReportRestartDelayed(events_, context_.serviceName, DecimalText(loop.shortRuns).text,
                       DecimalText(delaySeconds).text, DecimalText(exitCode).text);
  host_.capture.WriteWrapperLine({WrapperLineKind::kRestartDelayed, 0, 0, loop.shortRuns,
                                  static_cast<uint64_t>(delaySeconds) * 1000});
  return AwaitRestartDelay(delaySeconds);
}

void Supervision::TellLauncherEnded(uint32_t processId, uint32_t exitCode) {
  uint64_t startedAtMs = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    startedAtMs = launcherStartedAtMs_;
  }
  host_.capture.WriteWrapperLine({WrapperLineKind::kLauncherEnded, processId, exitCode, 0,
                                  host_.clock.TickCount() - startedAtMs});
}

void Supervision::ForgetLauncher() {
  // Its id may be given to another process once its handle is closed; a stop must not
  // open that one.
  std::lock_guard<std::mutex> guard(lock_);
  launcherId_ = 0;
}

// The launcher ended; true when it is to be started again.
bool Supervision::LauncherEnded(Loop* loop) {
  uint32_t exitCode = 0;
  if (!host_.processes.ExitCodeOf(Waitable::kLauncher, &exitCode)) exitCode = 0xFFFFFFFF;
  uint32_t endedId = launcherId_;
  TellLauncherEnded(endedId, exitCode);
  ForgetLauncher();
  EndLeftovers(roles_, endedId);
  ExitAction exitAction = ExitActionFor(loop->settings.exitActions, exitCode);
  LauncherEndDecision decision =
      DecideLauncherEnd(exitCode, loop->running, loop->settings.noRestart, exitAction);
  if (decision.action == LauncherEndAction::kStopCleanly ||
      decision.action == LauncherEndAction::kFail) {
    EndByExitAction(decision, exitCode);
    return false;
  }
  if (decision.action == LauncherEndAction::kStopService) {
    StopService(decision.event, decision.serviceSpecificExitCode);
    return false;
  }
  if (decision.action == LauncherEndAction::kEndProcess) {
    ReportEvent(events_, decision.event, context_.serviceName);
    host_.status.ReportStatus(kStateStopPending, 0, 0, 0);
    host_.processes.EndProcess(kWrapperExitCodeFailure);
    return false;
  }
  if (exitAction == ExitAction::kRestart && decision.action == LauncherEndAction::kRestart) {
    host_.capture.WriteWrapperLine(
        {WrapperLineKind::kExitAction, 0, exitCode, static_cast<uint32_t>(ExitAction::kRestart)});
  }
  // A hung server's run counts as short however long it lasted.
  uint64_t ranMs = loop->hung ? 0 : host_.clock.TickCount() - loop->startEventAtMs;
  RestartStep step = DecideRestart(loop->settings.restartPolicy, loop->shortRuns, ranMs);
  if (loop->shortRuns == 0) loop->firstShortRunAtMs = loop->startEventAtMs;
  loop->shortRuns = step.shortRuns;
  if (step.action == RestartAction::kGiveUp) {
    GiveUp(*loop, exitCode);
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    host_.processes.Release(Waitable::kLauncher);
  }
  if (step.action == RestartAction::kRestartAfterDelay &&
      !DelayRestart(*loop, step.delaySeconds, exitCode)) {
    return false;  // the stop sequence reports from here on
  }
  if (context_.consoleMode) Print("Restarting %s.\n", context_.serviceName);
  if (step.action == RestartAction::kRestartNow) {
    ReportEvent(events_, decision.event, context_.serviceName);
  }
  host_.events.ResetStartEvent();
  loop->remainingMs = CountdownFrom(loop->settings.startTimeoutMs);
  loop->slice = kWaitSliceMs;
  return true;
}

// ExitActions named the running server's exit code stop or fail: the service stops, with
// success or with its own service-specific code.
void Supervision::EndByExitAction(const LauncherEndDecision& decision, uint32_t exitCode) {
  bool fail = decision.action == LauncherEndAction::kFail;
  host_.capture.WriteWrapperLine(
      {WrapperLineKind::kExitAction, 0, exitCode,
       static_cast<uint32_t>(fail ? ExitAction::kFail : ExitAction::kStop)});
  // In console mode the sink prints the event's line.
  if (fail) {
    ReportExitActionFail(events_, context_.serviceName, DecimalText(exitCode).text,
                         DecimalText(decision.serviceSpecificExitCode).text);
  } else {
    ReportExitActionStop(events_, context_.serviceName, DecimalText(exitCode).text);
  }
  final_ = {true, 0, decision.serviceSpecificExitCode};
}

// The launcher signalled its start: the service runs, and the liveness probe begins.
void Supervision::LauncherStarted(Loop* loop) {
  loop->startEventAtMs = host_.clock.TickCount();
  host_.status.ReportStatus(kStateRunning, 0, 0, 0);
  ReportServiceRunning(events_, context_.serviceName, DecimalText(launcherId_).text);
  host_.capture.WriteWrapperLine({WrapperLineKind::kStartEventSeen, launcherId_});
  RunOtherHook(Waitable::kHook, Hook::kPostStart, 0);
  loop->running = true;
  loop->slice = kWaitForever;
  // The start event stays signalled: it leaves the wait set, and the probe's event takes
  // its slot.
  loop->waitCount = 2;
  if (host_.probe.StartProbe(launcherId_)) {
    loop->waitSet[kHungSlot] = Waitable::kHungEvent;
    loop->waitCount = 3;
  }
  WatchMemoryLimit(loop);
}

bool Supervision::StopIsSet() {
  Waitable stop = Waitable::kStopEvent;
  return host_.clock.Wait(&stop, 1, false, 0) == 0;
}

// The server counts as hung: its launcher is stopped as a service stop would stop it (the
// stop command, within the stop time-out), then terminated with kHungExitCode; its end then
// comes to the loop like any other. A service stop meanwhile takes over the launcher.
void Supervision::StopHungLauncher(Loop* loop) {
  host_.probe.StopProbe();
  host_.probe.ReportHung();
  host_.capture.WriteWrapperLine({WrapperLineKind::kHungServerStopped, launcherId_});
  loop->hung = true;
  loop->waitCount = 2;
  int32_t remainingMs = CountdownFrom(host_.processes.ReadStopTimeout());
  LauncherStop stop(roles_, events_, context_.serviceName, Waitable::kLauncher,
                    Waitable::kHungStopCommand);
  if (stop.StartCommand()) {
    uint64_t deadline =
        host_.clock.TickCount() + static_cast<uint64_t>(remainingMs > 0 ? remainingMs : 0);
    DeadlineRule launcherRule(host_.clock, deadline);
    const Waitable stopOrLauncher[2] = {Waitable::kStopEvent, Waitable::kLauncher};
    if (stop.Await(stopOrLauncher, 2, false, launcherRule) == 1) {
      // The launcher ended; its stop command gets the rest of the time to finish.
      DeadlineRule commandRule(host_.clock, deadline);
      const Waitable stopOrCommand[2] = {Waitable::kStopEvent, Waitable::kHungStopCommand};
      stop.Await(stopOrCommand, 2, false, commandRule);
    }
    TellStopCommandEnded(roles_, Waitable::kHungStopCommand);
    stop.EndCommand();
    // Its job goes with it, so that repeated hangs hold no jobs.
    stop.EndCommandLeftovers();
    stop.ReleaseCommand();
  }
  if (StopIsSet()) return;
  stop.EndLauncher(kHungExitCode);
}

// With JobMemoryLimitMB set, the memory event takes the slot after the others.
void Supervision::WatchMemoryLimit(Loop* loop) {
  loop->memorySlot = kNoSlot;
  const uint32_t room = sizeof loop->waitSet / sizeof loop->waitSet[0];
  if (loop->settings.jobMemoryLimitMB == 0 || loop->waitCount >= room) return;
  loop->memorySlot = loop->waitCount;
  loop->waitSet[loop->waitCount++] = Waitable::kMemoryLimitEvent;
}

// The launcher's job passed JobMemoryLimitMB: its tree is ended, which the wrapper reports
// as its own; the launcher's end then comes to the loop like any other, and the restart
// policy applies.
void Supervision::EndLauncherPastMemoryLimit(Loop* loop) {
  host_.processes.ResetMemoryLimitEvent();
  uint32_t processId = launcherId_;
  if (!TerminateLauncher(roles_, events_, context_.serviceName, Waitable::kLauncher,
                         kLauncherExitCodeMemoryLimit)) {
    return;
  }
  ReportJobMemoryLimitReached(events_, context_.serviceName, DecimalText(processId).text,
                              DecimalText(loop->settings.jobMemoryLimitMB).text);
  // Counted as short however long it ran, as a hung server's run.
  loop->hung = true;
}

// Waits on the launcher until it has to be started again or the loop is over.
Supervision::WaitOutcome Supervision::Watch(Loop* loop) {
  for (;;) {
    uint32_t result = host_.clock.Wait(loop->waitSet, loop->waitCount, false, loop->slice);
    if (result == kWaitTimedOut) {
      if (!StartTimeLeft(&loop->remainingMs)) {
        StartTimedOut(loop);
        return WaitOutcome::kDone;
      }
      host_.status.ReportStatus(kStateStartPending, 0, 0, kWaitSliceMs);
    } else if (result == kStartSlot && !loop->running) {
      LauncherStarted(loop);
    } else if (result == loop->memorySlot) {
      EndLauncherPastMemoryLimit(loop);
    } else if (result == kHungSlot) {
      StopHungLauncher(loop);
    } else if (result == kLauncherSlot) {
      host_.probe.StopProbe();
      return LauncherEnded(loop) ? WaitOutcome::kRestart : WaitOutcome::kDone;
    } else if (result == kStopSlot) {
      // The stop sequence reports from here on.
      return WaitOutcome::kDone;
    } else if (result == kWaitFailed) {
      TerminateLauncher(roles_, events_, context_.serviceName, Waitable::kLauncher,
                        kStartFailedExitCode);
      EndLeftovers(roles_, launcherId_);
      StopService(OneStringEvent::Of<kEventLauncherEndedEarly>(), kSpecificStartFailed);
      return WaitOutcome::kDone;
    } else {
      return WaitOutcome::kDone;
    }
  }
}

void Supervision::CloseRun() {
  host_.probe.StopProbe();
  std::lock_guard<std::mutex> guard(lock_);
  launcherId_ = 0;
  host_.processes.Release(Waitable::kLauncher);
  host_.events.CloseRunEvents();
  eventsMade_ = false;
}

// Tells the loop that a stop is under way, as one step with its own launcher starts: sets
// the stop event (now, or as soon as the loop makes it), keeps the loop from starting
// another launcher, and opens the launcher that runs now (the loop holds its handle until
// it has cleared the id, so the id still names that launcher here).
void Supervision::SignalStop(uint32_t* processId, bool* duringRestartWait) {
  std::lock_guard<std::mutex> guard(lock_);
  stopSignalled_ = true;
  if (eventsMade_) host_.events.SetStopEvent();
  *duringRestartWait = restartWaiting_;
  *processId = launcherId_;
  if (*processId != 0) host_.processes.OpenLauncher(Waitable::kStoppingLauncher, *processId);
}

void Supervision::ReportStopped(uint32_t exitCode) {
  if (context_.consoleMode) Print("Stop exit code is %d.\n", static_cast<int>(exitCode));
  StopOutcome outcome = DecideStopOutcome(exitCode);
  ReportEvent(events_, outcome.event, context_.serviceName);
  host_.status.ReportStatus(kStateStopped, outcome.win32ExitCode, 0, 0);
}

void Supervision::Stop() {
  int32_t remainingMs = CountdownFrom(host_.processes.ReadStopTimeout());
  // A stop can come before the loop has made its events, or after it closed them; the
  // loop then starts no launcher of its own.
  uint32_t launcherId = 0;
  bool duringRestartWait = false;
  SignalStop(&launcherId, &duringRestartWait);
  host_.capture.WriteWrapperLine({WrapperLineKind::kStopAskedFor, launcherId});
  if (duringRestartWait) {
    // No server runs and no launcher will start: there is nothing to ask to stop.
    host_.status.ReportStatus(kStateStopPending, 0, 0, 5000);
    host_.capture.StopCapture();
    host_.processes.Release(Waitable::kStoppingLauncher);
    FinishRun();
    ReportStopped(0);
    return;
  }
  LauncherStop stop(roles_, events_, context_.serviceName, Waitable::kStoppingLauncher,
                    Waitable::kStopCommand);
  RunOtherHook(Waitable::kStopHook, Hook::kPreStop, kStateStopPending);
  if (stop.StartCommand()) {
    host_.status.ReportStatus(kStateStopPending, 0, 0, kWaitSliceMs);
    SliceRule rule(host_.status, remainingMs);
    bool launcherOpen = host_.processes.ProcessIdOf(Waitable::kStoppingLauncher) != 0;
    const Waitable commandAndLauncher[2] = {Waitable::kStopCommand, Waitable::kStoppingLauncher};
    stop.Await(commandAndLauncher, launcherOpen ? 2 : 1, true, rule);
    TellStopCommandEnded(roles_, Waitable::kStopCommand);
    stop.EndLauncher(kTerminatedExitCode);
    stop.EndCommand();
    TellStoppedLauncherEnded(launcherId);
    // Before the capture stops: a leftover that holds the pipes would keep it waiting.
    EndLeftovers(roles_, launcherId);
    stop.EndCommandLeftovers();
    RunOtherHook(Waitable::kStopHook, Hook::kPostStop, kStateStopPending);
    host_.capture.StopCapture();
  } else {
    stop.EndLauncher(kTerminatedExitCode);
    TellStoppedLauncherEnded(launcherId);
    EndLeftovers(roles_, launcherId);
  }
  uint32_t exitCode = 0;
  if (host_.processes.ProcessIdOf(Waitable::kStoppingLauncher) != 0 &&
      !host_.processes.ExitCodeOf(Waitable::kStoppingLauncher, &exitCode)) {
    exitCode = 0;
  }
  stop.ReleaseCommand();
  host_.processes.Release(Waitable::kStoppingLauncher);
  FinishRun();
  ReportStopped(exitCode);
}

// The stop sequence's launcher, once the stop has ended it (or found it ended).
void Supervision::TellStoppedLauncherEnded(uint32_t processId) {
  uint32_t exitCode = kStillActive;
  if (processId == 0 || !host_.processes.ExitCodeOf(Waitable::kStoppingLauncher, &exitCode) ||
      exitCode == kStillActive) {
    return;
  }
  TellLauncherEnded(processId, exitCode);
}

// Once the manager hears of the stop, the process may end: the loop's thread has to be
// done with the run (its probe ended, its events closed) before that report.
void Supervision::FinishRun() {
  Waitable loopEnded = Waitable::kLoopEnded;
  host_.clock.Wait(&loopEnded, 1, false, kWaitForever);
}
