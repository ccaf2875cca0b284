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

// The manager's controls: stop, shutdown and pre-shutdown (which only a service with
// StopOnPreshutdown accepts) request a stop, interrogate repeats the last state; others are
// ignored.
void WINAPI ServiceControlHandler(DWORD control);

// The console control routine that -console installs. Ctrl+C, Ctrl+Break, close and
// log-off (in console mode) and shutdown (always) ask for a stop, and the routine returns
// only once that stop sequence has ended: TRUE then for Ctrl+C and Ctrl+Break; for the
// three that end the process it does not return, so that the program ends with the run's
// exit code (or Windows ends it when the time it grants has run out). A later event joins
// the stop under way. With no run, or no stop thread, TRUE at once; FALSE for any other
// type.
BOOL WINAPI ConsoleControlHandler(DWORD controlType);

#endif  // ZANDREL_SERVICE_RUNTIME_SERVICE_ENTRY_H_
