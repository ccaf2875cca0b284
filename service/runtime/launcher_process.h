// Starting the launcher (zandrel.exe beside the service wrapper) as a child process with
// its start or its stop command line.
#ifndef ZANDREL_SERVICE_RUNTIME_LAUNCHER_PROCESS_H_
#define ZANDREL_SERVICE_RUNTIME_LAUNCHER_PROCESS_H_

#include <windows.h>

#include "service/common/text_buffers.h"

// The launcher's base name, the wrapper's own cut at "svc" ("zandrel"); empty until
// GetLauncherBaseName has run. The output capture names its logs after it.
extern char launcherBaseName[kNameBufferSize];

// Computes launcherBaseName from modulePath. Called on the supervision thread before any
// other runtime thread starts; later calls change nothing.
void GetLauncherBaseName();

// Starts the launcher with the start command line (|start|: the "Parameters" tokens,
// |extraArguments|, then the fixed words and |eventName|) or the stop command line, in the
// wrapper's directory, inheriting the wrapper's inheritable handles. Under the service
// manager its standard output and error are the capture pipes. On success |process| holds
// the new process; the caller closes hProcess (hThread is closed here). On failure,
// reported (and for the start line the service reported stopped), hProcess is
// INVALID_HANDLE_VALUE and the result is false.
bool StartLauncherProcess(bool start, DWORD extraCount, LPSTR* extraArguments,
                          const char* eventName, PROCESS_INFORMATION* process);

#endif  // ZANDREL_SERVICE_RUNTIME_LAUNCHER_PROCESS_H_
