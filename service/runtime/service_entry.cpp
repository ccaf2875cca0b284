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

BOOL WINAPI ConsoleControlHandler(DWORD controlType) {
  switch (controlType) {
    case CTRL_C_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT: {
      bool console = false;
      {
        ActiveRunGuard guard;
        console = guard.run() != nullptr && guard.run()->context().consoleMode;
      }
      if (console) RequestStopOfActiveRun();
      return TRUE;
    }
    case CTRL_SHUTDOWN_EVENT:
      RequestStopOfActiveRun();
      return TRUE;
    default:
      return FALSE;
  }
}
