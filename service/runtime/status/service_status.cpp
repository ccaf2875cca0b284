#include "service/runtime/status/service_status.h"

#include "service/common/event_reporting.h"
#include "service/runtime/status/status_rules.h"

void StatusReporter::SetHandle(SERVICE_STATUS_HANDLE handle) {
  std::lock_guard<std::mutex> guard(lock_);
  handle_ = handle;
}

void StatusReporter::AcceptPreshutdown() {
  std::lock_guard<std::mutex> guard(lock_);
  acceptPreshutdown_ = true;
}

// Caller holds the lock.
bool StatusReporter::ReportLocked(DWORD state, DWORD win32ExitCode,
                                  DWORD serviceSpecificExitCode, DWORD waitHint) {
  if (handle_ == nullptr) return false;
  StatusRecord record = StatusRecordFor(state, win32ExitCode, serviceSpecificExitCode, waitHint,
                                        &checkPointCounter_, acceptPreshutdown_);
  status_.dwServiceType = record.serviceType;
  status_.dwCurrentState = record.currentState;
  status_.dwControlsAccepted = record.controlsAccepted;
  status_.dwWin32ExitCode = record.win32ExitCode;
  status_.dwServiceSpecificExitCode = record.serviceSpecificExitCode;
  status_.dwCheckPoint = record.checkPoint;
  status_.dwWaitHint = record.waitHint;
  if (SetServiceStatus(handle_, &status_)) return true;
  ReportSystemError(events_, "SetServiceStatus", GetLastError());
  return false;
}

bool StatusReporter::Report(DWORD state, DWORD win32ExitCode, DWORD serviceSpecificExitCode,
                            DWORD waitHint) {
  if (consoleMode_) return true;
  std::lock_guard<std::mutex> guard(lock_);
  return ReportLocked(state, win32ExitCode, serviceSpecificExitCode, waitHint);
}

bool StatusReporter::ReportAgain() {
  if (consoleMode_) return true;
  std::lock_guard<std::mutex> guard(lock_);
  // Nothing was reported yet: there is no state to repeat.
  if (status_.dwCurrentState == 0) return false;
  return ReportLocked(status_.dwCurrentState, 0, 0, 0);
}
