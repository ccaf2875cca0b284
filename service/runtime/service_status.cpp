#include "service/runtime/service_status.h"

#include <mutex>

#include "service/common/event_reporting.h"
#include "service/common/service_globals.h"
#include "service/runtime/status_rules.h"

SERVICE_STATUS serviceStatus = {};
DWORD checkPointCounter = 1;
SERVICE_STATUS_HANDLE statusHandle = nullptr;

namespace {

// Reports come from the supervision thread, the manager's handler thread and the stop
// thread; one lock keeps each record whole and each check point unique.
std::mutex& StatusLock() {
  static std::mutex lock;
  return lock;
}

// Caller holds the lock.
bool ReportLocked(DWORD state, DWORD win32ExitCode, DWORD serviceSpecificExitCode,
                  DWORD waitHint) {
  if (statusHandle == nullptr) return false;
  uint32_t counter = checkPointCounter;
  StatusRecord record =
      StatusRecordFor(state, win32ExitCode, serviceSpecificExitCode, waitHint, &counter);
  checkPointCounter = counter;
  serviceStatus.dwServiceType = record.serviceType;
  serviceStatus.dwCurrentState = record.currentState;
  serviceStatus.dwControlsAccepted = record.controlsAccepted;
  serviceStatus.dwWin32ExitCode = record.win32ExitCode;
  serviceStatus.dwServiceSpecificExitCode = record.serviceSpecificExitCode;
  serviceStatus.dwCheckPoint = record.checkPoint;
  serviceStatus.dwWaitHint = record.waitHint;
  if (SetServiceStatus(statusHandle, &serviceStatus)) return true;
  ReportSystemError(WrapperEvents(), "SetServiceStatus", GetLastError());
  return false;
}

}  // namespace

bool ReportServiceStatus(DWORD state, DWORD win32ExitCode, DWORD serviceSpecificExitCode,
                         DWORD waitHint) {
  if (consoleMode) return true;
  std::lock_guard<std::mutex> guard(StatusLock());
  return ReportLocked(state, win32ExitCode, serviceSpecificExitCode, waitHint);
}

bool ReportServiceStatusAgain() {
  if (consoleMode) return true;
  std::lock_guard<std::mutex> guard(StatusLock());
  // Nothing was reported yet: there is no state to repeat.
  if (serviceStatus.dwCurrentState == 0) return false;
  return ReportLocked(serviceStatus.dwCurrentState, 0, 0, 0);
}
