#include "service/runtime/service_entry.h"

#include "service/common/event_reporting.h"

namespace {

// The callbacks of the manager and the console carry no context of their own: they find
// the run here, the process's one shared value. Its lock is held while a callback uses the
// run, so that the entry can end the run safely. Both are plain data: nothing of them is
// destroyed at the exit, under a callback that may still run.
struct ActiveRun {
  SRWLOCK lock = SRWLOCK_INIT;
  ServiceRun* run = nullptr;
} activeRun;

// Holds the lock while the callback uses the run.
class ActiveRunGuard {
 public:
  ActiveRunGuard() { AcquireSRWLockShared(&activeRun.lock); }
  ~ActiveRunGuard() { ReleaseSRWLockShared(&activeRun.lock); }
  ActiveRunGuard(const ActiveRunGuard&) = delete;
  ActiveRunGuard& operator=(const ActiveRunGuard&) = delete;
  ServiceRun* run() const { return activeRun.run; }
};

void RequestStopOfActiveRun() {
  ActiveRunGuard guard;
  if (guard.run() != nullptr) guard.run()->RequestStop();
}

}  // namespace

void SetActiveServiceRun(ServiceRun* run) {
  AcquireSRWLockExclusive(&activeRun.lock);
  activeRun.run = run;
  ReleaseSRWLockExclusive(&activeRun.lock);
}

void WINAPI ServiceMain(DWORD argumentCount, LPSTR* arguments) {
  ServiceRun* run = nullptr;
  {
    ActiveRunGuard guard;
    run = guard.run();
  }
  if (run == nullptr) return;
  ServiceContext& context = run->context();
  if (argumentCount > 0) {
    CopyTruncating(context.serviceName, sizeof context.serviceName, arguments[0]);
  }
  SERVICE_STATUS_HANDLE handle =
      RegisterServiceCtrlHandlerA(context.serviceName, ServiceControlHandler);
  if (handle == nullptr) {
    ReportSystemError(*context.events, "RegisterServiceCtrlHandler", GetLastError());
    return;
  }
  run->status().SetHandle(handle);
  if (argumentCount > 0) {
    run->Supervise(argumentCount - 1, arguments + 1);
  } else {
    run->Supervise(0, arguments);
  }
}

void WINAPI ServiceControlHandler(DWORD control) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
    // Sent only to a service that accepts it (StopOnPreshutdown); the stop then has its
    // whole StopTimeout, as far as the manager's pre-shutdown time-out lets it.
    case SERVICE_CONTROL_PRESHUTDOWN:
      RequestStopOfActiveRun();
      break;
    case SERVICE_CONTROL_INTERROGATE: {
      ActiveRunGuard guard;
      if (guard.run() != nullptr) guard.run()->status().ReportAgain();
      break;
    }
    default:
      break;
  }
}

namespace {

// Asks the active run to stop (for a console-only event, only in console mode) and
// returns a handle on the end of its stop sequence, its own, so that waiting on it does
// not hold the run; empty when no stop runs.
ScopedHandle RequestStopAndHoldItsEnd(bool consoleOnly) {
  ActiveRunGuard guard;
  ServiceRun* run = guard.run();
  if (run == nullptr || (consoleOnly && !run->context().consoleMode)) return ScopedHandle();
  run->RequestStop();
  return run->HoldStopEnd();
}

}  // namespace

BOOL WINAPI ConsoleControlHandler(DWORD controlType) {
  bool consoleOnly = true;
  bool endsTheProcess = true;
  switch (controlType) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      endsTheProcess = false;
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
      break;
    case CTRL_SHUTDOWN_EVENT:
      consoleOnly = false;
      break;
    default:
      return FALSE;
  }
  ScopedHandle stopEnd = RequestStopAndHoldItsEnd(consoleOnly);
  if (!stopEnd.valid()) return TRUE;
  // The stop sequence runs to its end (or until Windows ends the process when the time
  // it grants this event is over; the launcher's job ends with it).
  WaitForSingleObject(stopEnd.get(), INFINITE);
  if (!endsTheProcess) return TRUE;
  // Once this routine returns, Windows ends the process with a code of its own, maybe
  // before the program has ended with the run's: the program ends it instead.
  Sleep(INFINITE);
  return TRUE;
}
