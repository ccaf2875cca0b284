// The service runtime's two hosts: ServiceMain and its control handler under the Service
// Control Manager, ConsoleControlHandler under -console. Both forward to the run that the
// entry made active; both ask for a stop through ServiceRun::RequestStop.
#ifndef ZANDREL_SERVICE_RUNTIME_SERVICE_ENTRY_H_
#define ZANDREL_SERVICE_RUNTIME_SERVICE_ENTRY_H_

#include <windows.h>

#include "service/runtime/service_run.h"

// Makes |run| the one the callbacks below forward to (null: none, and the callbacks do
// nothing). The entry clears it before the run ends; a callback under way finishes first.
void SetActiveServiceRun(ServiceRun* run);

// The service's entry, registered with the service dispatcher. argv[0] is the service
// name, the rest are its start parameters. Returns when the supervision loop returns.
void WINAPI ServiceMain(DWORD argumentCount, LPSTR* arguments);

// The manager's controls: stop and shutdown request a stop, interrogate repeats the last
// state; others are ignored.
void WINAPI ServiceControlHandler(DWORD control);

// The console control routine that -console installs: Ctrl+C, close and log-off stop
// (in console mode), shutdown always; TRUE for those, FALSE for the rest (Ctrl+Break),
// which the default handling then ends.
BOOL WINAPI ConsoleControlHandler(DWORD controlType);

#endif  // ZANDREL_SERVICE_RUNTIME_SERVICE_ENTRY_H_
