#include "service/runtime/service_entry.h"

#include <mutex>

#include "service/common/event_reporting.h"
#include "service/common/service_globals.h"

namespace {

// The callbacks of the manager and the console carry no context of their own: they find
// the run here. Held while a callback uses it, so that the entry can end the run safely.
std::mutex activeRunLock;
ServiceRun* activeRun = nullptr;

void RequestStopOfActiveRun() {
  std::lock_guard<std::mutex> guard(activeRunLock);
  if (activeRun != nullptr) activeRun->RequestStop();
}

}  // namespace

void SetActiveServiceRun(ServiceRun* run) {
  std::lock_guard<std::mutex> guard(activeRunLock);
  activeRun = run;
}

void WINAPI ServiceMain(DWORD argumentCount, LPSTR* arguments) {
  ServiceRun* run = nullptr;
  {
    std::lock_guard<std::mutex> guard(activeRunLock);
    run = activeRun;
  }
  if (run == nullptr) return;
  ServiceContext& context = run->context();
  if (argumentCount > 0) {
    CopyTruncating(context.serviceName, sizeof context.serviceName, arguments[0]);
    // The files that still read the process-wide copy.
    CopyTruncating(serviceName, sizeof serviceName, arguments[0]);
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
      std::lock_guard<std::mutex> guard(activeRunLock);
      if (activeRun != nullptr) activeRun->status().ReportAgain();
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
        std::lock_guard<std::mutex> guard(activeRunLock);
        console = activeRun != nullptr && activeRun->context().consoleMode;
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
