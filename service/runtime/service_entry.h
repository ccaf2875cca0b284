// The service runtime's entry points: ServiceMain for the Service Control Manager and
// ConsoleControlHandler for -console.
//
// Placeholder: the service entry, control handling and stop sequence arrive with the
// service runtime. Until then these only keep the command line's hand-over in place.
#ifndef ZANDREL_SERVICE_RUNTIME_SERVICE_ENTRY_H_
#define ZANDREL_SERVICE_RUNTIME_SERVICE_ENTRY_H_

#include <windows.h>

// The service's entry, registered with the service dispatcher. argv[0] is the service
// name, the rest are its start parameters.
void WINAPI ServiceMain(DWORD argumentCount, LPSTR* arguments);

// The console control routine that -console installs.
BOOL WINAPI ConsoleControlHandler(DWORD controlType);

// Returns once a stop sequence that is under way has finished (at once when none is).
void WaitForStopSequence();

#endif  // ZANDREL_SERVICE_RUNTIME_SERVICE_ENTRY_H_
