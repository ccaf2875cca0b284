#include "service/runtime/supervision.h"

#include <cstdio>
#include <mutex>

#include "service/common/event_reporting.h"
#include "service/common/registry_settings.h"
#include "service/common/service_globals.h"
#include "service/common/service_values.h"
#include "service/runtime/health_monitor.h"
#include "service/runtime/launcher_process.h"
#include "service/runtime/output_capture.h"
#include "service/runtime/process_containment.h"
#include "service/runtime/restart_policy.h"
#include "service/runtime/runtime_parts.h"
#include "service/runtime/service_status.h"
#include "service/runtime/supervision_rules.h"

HANDLE stopEvent = INVALID_HANDLE_VALUE;
HANDLE startEvent = INVALID_HANDLE_VALUE;
std::atomic<DWORD> launcherProcessId{0};

namespace {

// The loop's launcher starts and the stop sequence's signal are ordered by this lock, so a
// stop never misses a launcher started during a restart, and a stop requested before the
// loop made its events still ends it. Never held while waiting.
std::mutex supervisionLock;
bool stopSignalled = false;
// The loop waits out a restart delay: no launcher runs, and none starts before the wait
// has looked at the stop.
bool restartWaiting = false;

// Slots of the wait set; a lower slot wins when several are signalled. Once the launcher
// has signalled its start, the start event's slot holds the liveness probe's hung event.
enum Slot { kStopSlot = 0, kLauncherSlot = 1, kStartSlot = 2, kHungSlot = 2 };

// Room for the service name and "-StartEvent".
constexpr size_t kEventNameSize = kNameBufferSize + 16;
// How long a terminated process is given to be gone.
constexpr DWORD kTerminationWaitMs = 5000;

struct Run {
  DWORD argumentCount;
  LPSTR* arguments;
  DWORD startTimeoutMs;
  int32_t remainingMs;
  DWORD slice;
  DWORD noRestart;
  RestartPolicy restartPolicy;
  uint32_t shortRuns;           // short runs in a row
  ULONGLONG startEventAtMs;     // when the running launcher signalled its start
  ULONGLONG firstShortRunAtMs;  // the start of the first of those short runs
  HealthCheckSettings health;
  ServiceContext context;
  HealthMonitor monitor;
  bool running;  // the launcher signalled its start
  bool hung;     // the liveness probe found its server hung: a short run, however long
  char eventName[kEventNameSize];
  HANDLE waitSet[3];
  DWORD waitCount;
  char processIdText[16];
};

void CloseAndClear(HANDLE* handle) {
  if (*handle != INVALID_HANDLE_VALUE && *handle != nullptr) CloseHandle(*handle);
  *handle = INVALID_HANDLE_VALUE;
}

// The launcher |processId| has ended or been ended: what its job still holds goes too.
void EndLeftovers(const Run& run, DWORD processId) {
  SharedRuntimeParts().containment.EndLeftoverProcesses(run.context, processId);
}

void CloseRun(Run* run) {
  run->monitor.Stop();
  std::lock_guard<std::mutex> guard(supervisionLock);
  launcherProcessId = 0;
  CloseAndClear(&run->waitSet[kLauncherSlot]);
  CloseAndClear(&stopEvent);
  CloseAndClear(&startEvent);
}

// Both events; false (reported, service stopped) when either cannot be made.
bool CreateEvents(Run* run) {
  stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (stopEvent == nullptr) stopEvent = INVALID_HANDLE_VALUE;
  if (stopEvent != INVALID_HANDLE_VALUE) {
    // The launcher opens it by name; handing the handle down costs nothing.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    startEvent = CreateEventA(&inherit, TRUE, FALSE, run->eventName);
    if (startEvent == nullptr) startEvent = INVALID_HANDLE_VALUE;
  }
  if (startEvent != INVALID_HANDLE_VALUE) return true;
  DWORD error = GetLastError();
  ReportSystemError("CreateEvent", error);
  ReportServiceStatus(SERVICE_STOPPED, error, 0, 0);
  CloseAndClear(&stopEvent);
  return false;
}

uint32_t ReadPolicyValue(const char* valueName, uint32_t defaultValue) {
  DWORD value = defaultValue;
  ReadOptionalServiceDword(valueName, &value);
  return value;
}

void ReadRestartPolicy(RestartPolicy* policy) {
  policy->delaySeconds = ReadPolicyValue(kRestartDelayValue, policy->delaySeconds);
  policy->delayMaxSeconds = ReadPolicyValue(kRestartDelayMaxValue, policy->delayMaxSeconds);
  policy->resetSeconds = ReadPolicyValue(kRestartResetTimeValue, policy->resetSeconds);
  policy->limit = ReadPolicyValue(kRestartLimitValue, policy->limit);
}

bool SetUp(Run* run) {
  run->context = CurrentServiceContext();
  run->startTimeoutMs = ReadStartTimeout();
  run->remainingMs = CountdownFrom(run->startTimeoutMs);
  run->slice = kWaitSliceMs;
  GetLauncherBaseName();
  run->noRestart = 0;
  GetServiceDwordValue(kNoRestartValue, &run->noRestart);
  ReadRestartPolicy(&run->restartPolicy);
  SharedRuntimeParts().containment.Enabled();
  ReadHealthCheckSettings(&run->health);
  int length = snprintf(run->eventName, sizeof run->eventName, "%s-StartEvent", serviceName);
  if (length < 0 || static_cast<size_t>(length) >= sizeof run->eventName) return false;
  if (!CreateEvents(run)) return false;
  {
    std::lock_guard<std::mutex> guard(supervisionLock);
    if (stopSignalled) SetEvent(stopEvent);
  }
  SharedRuntimeParts().capture.Start(run->context);
  run->waitSet[kStopSlot] = stopEvent;
  run->waitSet[kLauncherSlot] = INVALID_HANDLE_VALUE;
  run->waitSet[kStartSlot] = startEvent;
  return true;
}

// Reports start pending and creates the launcher; false when it could not be created
// (already reported) or a stop is under way (the stop sequence reports).
bool StartOnce(Run* run) {
  std::lock_guard<std::mutex> guard(supervisionLock);
  if (stopSignalled) return false;
  ReportServiceStatus(SERVICE_START_PENDING, 0, 0, run->slice + kStartHintExtraMs);
  PROCESS_INFORMATION process;
  if (!StartLauncherProcess(true, run->argumentCount, run->arguments, run->eventName,
                            &process)) {
    return false;
  }
  launcherProcessId = process.dwProcessId;
  snprintf(run->processIdText, sizeof run->processIdText, "%lu",
           static_cast<unsigned long>(process.dwProcessId));
  run->waitSet[kLauncherSlot] = process.hProcess;
  run->waitSet[kStartSlot] = startEvent;
  run->waitCount = 3;
  run->running = false;
  run->hung = false;
  return true;
}

void StopWithSpecificCode(uint16_t eventType, DWORD eventId, DWORD specificExitCode) {
  ReportServiceEvent(eventType, eventId, 1, serviceName);
  ReportServiceStatus(SERVICE_STOPPED, 0, specificExitCode, 0);
}

void StartTimedOut(Run* run) {
  TerminateLauncher(run->waitSet[kLauncherSlot], launcherProcessId, kStartFailedExitCode);
  EndLeftovers(*run, launcherProcessId);
  char seconds[16];
  snprintf(seconds, sizeof seconds, "%lu", static_cast<unsigned long>(run->startTimeoutMs / 1000));
  ReportServiceEvent(EVENTLOG_ERROR_TYPE, kEventStartTimedOut, 4, serviceName, seconds,
                     modulePath, serviceName);
  ReportServiceStatus(SERVICE_STOPPED, 0, 2, 0);
}

// Reports the wait before a restart as continue pending (it accepts stop, it is not
// running, and its check point advances), unless a stop is under way; false then.
bool ReportRestartWait() {
  std::lock_guard<std::mutex> guard(supervisionLock);
  if (stopSignalled) return false;
  restartWaiting = true;
  ReportServiceStatus(SERVICE_CONTINUE_PENDING, 0, 0, kRestartWaitHintMs);
  return true;
}

// Waits |delaySeconds| in steps; false when a stop ended the wait.
bool AwaitRestartDelay(uint32_t delaySeconds) {
  ULONGLONG remainingMs = static_cast<ULONGLONG>(delaySeconds) * 1000;
  while (remainingMs > 0) {
    if (!ReportRestartWait()) return false;
    DWORD stepMs =
        remainingMs < kRestartWaitStepMs ? static_cast<DWORD>(remainingMs) : kRestartWaitStepMs;
    if (WaitForSingleObject(stopEvent, stepMs) != WAIT_TIMEOUT) return false;
    remainingMs -= stepMs;
  }
  std::lock_guard<std::mutex> guard(supervisionLock);
  restartWaiting = false;
  return !stopSignalled;
}

void GiveUp(const Run& run, DWORD exitCode) {
  ULONGLONG spannedMs = GetTickCount64() - run.firstShortRunAtMs;
  if (consoleMode) {
    printf("Not restarting %s again after %lu short runs in a row.\n", serviceName,
           static_cast<unsigned long>(run.shortRuns));
    fflush(stdout);
  }
  ReportServiceEvent(EVENTLOG_ERROR_TYPE, kEventRestartGaveUp, 4, serviceName,
                     DecimalText(run.shortRuns).text, DecimalText(spannedMs / 1000).text,
                     DecimalText(exitCode).text);
  ReportServiceStatus(SERVICE_STOPPED, 0, kGaveUpExitCode, 0);
}

// With back-off on: the event and the wait before restarting a short run; false when a
// stop ended the wait.
bool DelayRestart(const Run& run, uint32_t delaySeconds, DWORD exitCode) {
  if (consoleMode) {
    printf("Waiting %lu seconds before restarting %s.\n", static_cast<unsigned long>(delaySeconds),
           serviceName);
    fflush(stdout);
  }
  ReportServiceEvent(EVENTLOG_WARNING_TYPE, kEventRestartDelayed, 4, serviceName,
                     DecimalText(run.shortRuns).text, DecimalText(delaySeconds).text,
                     DecimalText(exitCode).text);
  return AwaitRestartDelay(delaySeconds);
}

// Counts the run that just ended against the restart policy.
RestartStep CountRun(Run* run) {
  ULONGLONG now = GetTickCount64();
  // A hung server's run counts as short however long it lasted.
  ULONGLONG ranMs = run->hung ? 0 : now - run->startEventAtMs;
  RestartStep step = DecideRestart(run->restartPolicy, run->shortRuns, ranMs);
  if (run->shortRuns == 0) run->firstShortRunAtMs = run->startEventAtMs;
  run->shortRuns = step.shortRuns;
  return step;
}

// The launcher ended; true when it is to be started again.
bool LauncherEnded(Run* run) {
  DWORD exitCode = 0;
  if (!GetExitCodeProcess(run->waitSet[kLauncherSlot], &exitCode)) exitCode = 0xFFFFFFFF;
  DWORD endedId = launcherProcessId;
  {
    // Its id may be given to another process once the handle is closed; a stop must not
    // open that one.
    std::lock_guard<std::mutex> guard(supervisionLock);
    launcherProcessId = 0;
  }
  EndLeftovers(*run, endedId);
  LauncherEndDecision decision = DecideLauncherEnd(exitCode, run->running, run->noRestart != 0);
  if (decision.action == LauncherEndAction::kStopService) {
    StopWithSpecificCode(decision.eventType, decision.eventId, decision.serviceSpecificExitCode);
    return false;
  }
  if (decision.action == LauncherEndAction::kEndProcess) {
    ReportServiceEvent(decision.eventType, decision.eventId, 1, serviceName);
    ReportServiceStatus(SERVICE_STOP_PENDING, 0, 0, 0);
    ExitProcess(1);
  }
  RestartStep step = CountRun(run);
  if (step.action == RestartAction::kGiveUp) {
    GiveUp(*run, exitCode);
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(supervisionLock);
    CloseAndClear(&run->waitSet[kLauncherSlot]);
  }
  if (step.action == RestartAction::kRestartAfterDelay &&
      !DelayRestart(*run, step.delaySeconds, exitCode)) {
    return false;  // the stop sequence reports from here on
  }
  if (consoleMode) {
    printf("Restarting %s.\n", serviceName);
    fflush(stdout);
  }
  if (step.action == RestartAction::kRestartNow) {
    ReportServiceEvent(decision.eventType, decision.eventId, 1, serviceName);
  }
  ResetEvent(startEvent);
  run->remainingMs = CountdownFrom(run->startTimeoutMs);
  run->slice = kWaitSliceMs;
  return true;
}

enum class WaitOutcome { kRestart, kDone };

// The launcher signalled its start: the service runs, and the liveness probe begins.
void LauncherStarted(Run* run) {
  run->startEventAtMs = GetTickCount64();
  ReportServiceStatus(SERVICE_RUNNING, 0, 0, 0);
  ReportServiceEvent(EVENTLOG_INFORMATION_TYPE, kEventServiceRunning, 2, serviceName,
                     run->processIdText);
  run->running = true;
  run->slice = INFINITE;
  // The start event stays signalled: it leaves the wait set, and the probe's event takes
  // its slot.
  run->waitCount = 2;
  if (run->monitor.Start(run->context, run->health, launcherProcessId)) {
    run->waitSet[kHungSlot] = run->monitor.HungEvent();
    run->waitCount = 3;
  }
}

DWORD MsUntil(ULONGLONG deadline) {
  ULONGLONG now = GetTickCount64();
  return now < deadline ? static_cast<DWORD>(deadline - now) : 0;
}

// The server counts as hung: its launcher is stopped as a service stop would stop it (the
// stop command, within the stop time-out), then terminated with kHungExitCode; its end then
// comes to the loop like any other. A service stop meanwhile takes over the launcher.
void StopHungLauncher(Run* run) {
  run->monitor.Stop();
  run->monitor.ReportServerHung();
  run->hung = true;
  run->waitCount = 2;
  HANDLE launcher = run->waitSet[kLauncherSlot];
  DWORD launcherId = launcherProcessId;
  int32_t remainingMs = CountdownFrom(ReadStopTimeout());
  PROCESS_INFORMATION stopCommand;
  if (StartLauncherProcess(false, 0, nullptr, nullptr, &stopCommand)) {
    ULONGLONG deadline =
        GetTickCount64() + static_cast<ULONGLONG>(remainingMs > 0 ? remainingMs : 0);
    HANDLE stopOrLauncher[2] = {stopEvent, launcher};
    if (WaitForMultipleObjects(2, stopOrLauncher, FALSE, MsUntil(deadline)) == WAIT_OBJECT_0 + 1) {
      // The launcher ended; its stop command gets the rest of the time to finish.
      HANDLE stopOrCommand[2] = {stopEvent, stopCommand.hProcess};
      WaitForMultipleObjects(2, stopOrCommand, FALSE, MsUntil(deadline));
    }
    TerminateLauncher(stopCommand.hProcess, stopCommand.dwProcessId, kTerminatedExitCode);
    // Its job goes with it, so that repeated hangs hold no jobs.
    EndLeftovers(*run, stopCommand.dwProcessId);
    CloseHandle(stopCommand.hProcess);
  }
  if (WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0) return;
  TerminateLauncher(launcher, launcherId, kHungExitCode);
}

// Waits on the launcher until it has to be started again or the loop is over.
WaitOutcome Watch(Run* run) {
  for (;;) {
    DWORD result = WaitForMultipleObjects(run->waitCount, run->waitSet, FALSE, run->slice);
    if (result == WAIT_TIMEOUT) {
      if (!StartTimeLeft(&run->remainingMs)) {
        StartTimedOut(run);
        return WaitOutcome::kDone;
      }
      ReportServiceStatus(SERVICE_START_PENDING, 0, 0, kWaitSliceMs);
    } else if (result == WAIT_OBJECT_0 + kStartSlot && !run->running) {
      LauncherStarted(run);
    } else if (result == WAIT_OBJECT_0 + kHungSlot) {
      StopHungLauncher(run);
    } else if (result == WAIT_OBJECT_0 + kLauncherSlot) {
      run->monitor.Stop();
      return LauncherEnded(run) ? WaitOutcome::kRestart : WaitOutcome::kDone;
    } else if (result == WAIT_OBJECT_0 + kStopSlot) {
      // The stop sequence reports from here on.
      return WaitOutcome::kDone;
    } else if (result == WAIT_FAILED) {
      TerminateLauncher(run->waitSet[kLauncherSlot], launcherProcessId, kStartFailedExitCode);
      EndLeftovers(*run, launcherProcessId);
      StopWithSpecificCode(EVENTLOG_ERROR_TYPE, kEventLauncherEndedEarly, 2);
      return WaitOutcome::kDone;
    } else {
      return WaitOutcome::kDone;
    }
  }
}

}  // namespace

void SuperviseLauncher(DWORD argumentCount, LPSTR* arguments) {
  Run run = {};
  run.argumentCount = argumentCount;
  run.arguments = arguments;
  if (!SetUp(&run)) return;
  do {
    if (!StartOnce(&run)) break;
  } while (Watch(&run) == WaitOutcome::kRestart);
  CloseRun(&run);
}

HANDLE SignalStopToSupervision(DWORD* processId, bool* duringRestartWait) {
  std::lock_guard<std::mutex> guard(supervisionLock);
  stopSignalled = true;
  if (stopEvent != INVALID_HANDLE_VALUE) SetEvent(stopEvent);
  *duringRestartWait = restartWaiting;
  *processId = launcherProcessId;
  if (*processId == 0) return INVALID_HANDLE_VALUE;
  // The loop holds the launcher's handle until it has cleared the id, so the id still
  // names that launcher here.
  HANDLE launcher = OpenProcess(PROCESS_ALL_ACCESS, FALSE, *processId);
  return launcher != nullptr ? launcher : INVALID_HANDLE_VALUE;
}

bool TerminateLauncher(HANDLE process, DWORD processId, DWORD exitCode) {
  if (process == INVALID_HANDLE_VALUE || process == nullptr) return false;
  DWORD current = 0;
  if (GetExitCodeProcess(process, &current) && current != STILL_ACTIVE) return false;
  // The launcher's whole tree ends with the same code; without a job, the launcher alone.
  if (!SharedRuntimeParts().containment.TerminateLauncherJob(processId, exitCode) &&
      !TerminateProcess(process, exitCode)) {
    return false;
  }
  // Termination completes asynchronously; the caller may read the exit code next.
  WaitForSingleObject(process, kTerminationWaitMs);
  char processIdText[16];
  snprintf(processIdText, sizeof processIdText, "%lu", static_cast<unsigned long>(processId));
  ReportServiceEvent(EVENTLOG_ERROR_TYPE, kEventLauncherTerminated, 2, serviceName,
                     processIdText);
  return true;
}
