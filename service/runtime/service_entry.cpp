#include "service/runtime/service_entry.h"

#include <cstdio>
#include <mutex>

#include "service/common/event_reporting.h"
#include "service/common/registry_settings.h"
#include "service/common/scoped_handle.h"
#include "service/common/service_globals.h"
#include "service/runtime/launcher_process.h"
#include "service/runtime/runtime_parts.h"
#include "service/runtime/service_status.h"
#include "service/runtime/supervision.h"
#include "service/runtime/supervision_rules.h"

namespace {

// One stop sequence per process: set by the first request, the thread's handle kept so
// that console mode can wait for its end.
std::mutex stopLock;
bool stopRequested = false;
HANDLE stopThread = INVALID_HANDLE_VALUE;

// Waits for the stop command and the launcher within the stop time.
void AwaitStop(HANDLE stopCommand, HANDLE launcher, int32_t remainingMs) {
  HANDLE waitSet[2] = {stopCommand, launcher};
  DWORD count = launcher != INVALID_HANDLE_VALUE ? 2 : 1;
  for (;;) {
    DWORD result = WaitForMultipleObjects(count, waitSet, TRUE, kWaitSliceMs);
    if (result != WAIT_TIMEOUT) return;
    bool timeLeft = StopTimeLeft(&remainingMs);
    ReportServiceStatus(SERVICE_STOP_PENDING, 0, 0, kWaitSliceMs);
    if (!timeLeft) return;
  }
}

void ReportStopped(DWORD exitCode) {
  if (consoleMode) {
    printf("Stop exit code is %d.\n", static_cast<int>(exitCode));
    fflush(stdout);
  }
  StopOutcome outcome = DecideStopOutcome(exitCode);
  ReportServiceEvent(outcome.eventType, outcome.eventId, 1, serviceName);
  ReportServiceStatus(SERVICE_STOPPED, outcome.win32ExitCode, 0, 0);
}

}  // namespace

void WINAPI ServiceMain(DWORD argumentCount, LPSTR* arguments) {
  if (argumentCount > 0) CopyTruncating(serviceName, sizeof serviceName, arguments[0]);
  statusHandle = RegisterServiceCtrlHandlerA(serviceName, ServiceControlHandler);
  if (statusHandle == nullptr) {
    ReportSystemError("RegisterServiceCtrlHandler", GetLastError());
    return;
  }
  if (argumentCount > 0) {
    SuperviseLauncher(argumentCount - 1, arguments + 1);
  } else {
    SuperviseLauncher(0, arguments);
  }
}

void WINAPI ServiceControlHandler(DWORD control) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      RequestServiceStop();
      break;
    case SERVICE_CONTROL_INTERROGATE:
      ReportServiceStatusAgain();
      break;
    default:
      break;
  }
}

BOOL WINAPI ConsoleControlHandler(DWORD controlType) {
  switch (controlType) {
    case CTRL_C_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
      if (consoleMode) RequestServiceStop();
      return TRUE;
    case CTRL_SHUTDOWN_EVENT:
      RequestServiceStop();
      return TRUE;
    default:
      return FALSE;
  }
}

void RequestServiceStop() {
  std::lock_guard<std::mutex> guard(stopLock);
  // A second Ctrl+C, or a shutdown after a stop, joins the sequence under way.
  if (stopRequested) return;
  stopRequested = true;
  ReportServiceStatus(SERVICE_STOP_PENDING, 0, 0, 5000);
  HANDLE thread = CreateThread(nullptr, 0, StopServiceThread, nullptr, 0, nullptr);
  if (thread == nullptr) {
    ReportServiceEvent(EVENTLOG_ERROR_TYPE, kEventStopThreadFailed, 1, serviceName);
    // Nothing stops; a later request may try again.
    stopRequested = false;
    return;
  }
  stopThread = thread;
}

DWORD WINAPI StopServiceThread(LPVOID) {
  int32_t remainingMs = CountdownFrom(ReadStopTimeout());
  // Console mode can ask before the loop has made its events, or after it closed them;
  // the loop then starts no launcher of its own.
  DWORD launcherId = 0;
  bool duringRestartWait = false;
  ScopedHandle launcher(SignalStopToSupervision(&launcherId, &duringRestartWait));
  RuntimeParts& parts = SharedRuntimeParts();
  ServiceContext context = CurrentServiceContext();
  if (duringRestartWait) {
    // No server runs and no launcher will start: there is nothing to ask to stop.
    ReportServiceStatus(SERVICE_STOP_PENDING, 0, 0, 5000);
    parts.capture.Stop();
    ReportStopped(0);
    return 0;
  }
  PROCESS_INFORMATION stopCommand;
  if (StartLauncherProcess(false, 0, nullptr, nullptr, &stopCommand)) {
    ScopedHandle stopProcess(stopCommand.hProcess);
    ReportServiceStatus(SERVICE_STOP_PENDING, 0, 0, kWaitSliceMs);
    AwaitStop(stopProcess.get(), launcher.get(), remainingMs);
    TerminateLauncher(launcher.get(), launcherId, kTerminatedExitCode);
    TerminateLauncher(stopProcess.get(), stopCommand.dwProcessId, kTerminatedExitCode);
    // Before the capture stops: a leftover that holds the pipes would keep it waiting.
    parts.containment.EndLeftoverProcesses(context, launcherId);
    parts.containment.EndLeftoverProcesses(context, stopCommand.dwProcessId);
    parts.capture.Stop();
  } else {
    TerminateLauncher(launcher.get(), launcherId, kTerminatedExitCode);
    parts.containment.EndLeftoverProcesses(context, launcherId);
  }
  DWORD exitCode = 0;
  if (launcher.valid() && !GetExitCodeProcess(launcher.get(), &exitCode)) exitCode = 0;
  ReportStopped(exitCode);
  return 0;
}

void WaitForStopSequence() {
  HANDLE thread = INVALID_HANDLE_VALUE;
  {
    std::lock_guard<std::mutex> guard(stopLock);
    thread = stopThread;
  }
  if (thread == INVALID_HANDLE_VALUE) return;
  WaitForSingleObject(thread, INFINITE);
}
