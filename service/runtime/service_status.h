// The service's status as the Service Control Manager sees it. Every report of the
// service runtime goes through ReportServiceStatus; any thread may call it.
#ifndef ZANDREL_SERVICE_RUNTIME_SERVICE_STATUS_H_
#define ZANDREL_SERVICE_RUNTIME_SERVICE_STATUS_H_

#include <windows.h>

// The last report's record; an interrogation re-reads its current state.
extern SERVICE_STATUS serviceStatus;
// The next check point of a pending report; starts at 1, never reset.
extern DWORD checkPointCounter;
// From RegisterServiceCtrlHandlerA; null before that and in console mode.
extern SERVICE_STATUS_HANDLE statusHandle;

// Fills serviceStatus for |state| with the exit codes and the wait hint and hands it to
// SetServiceStatus, all under one lock. True in console mode (nothing is reported); false
// without a status handle, or when SetServiceStatus failed (reported under
// "SetServiceStatus"; callers go on).
bool ReportServiceStatus(DWORD state, DWORD win32ExitCode, DWORD serviceSpecificExitCode,
                         DWORD waitHint);

// The answer to an interrogation: the state of the last report again, with exit codes 0
// and wait hint 0, in one step under the same lock (so that it cannot follow a newer
// report with an older state). False when nothing was reported yet.
bool ReportServiceStatusAgain();

#endif  // ZANDREL_SERVICE_RUNTIME_SERVICE_STATUS_H_
