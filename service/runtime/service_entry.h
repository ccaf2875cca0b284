// The service runtime's two hosts and the stop sequence: ServiceMain and its control
// handler under the Service Control Manager, ConsoleControlHandler under -console. Both
// ask for a stop through RequestServiceStop, which runs StopServiceThread once.
#ifndef ZANDREL_SERVICE_RUNTIME_SERVICE_ENTRY_H_
#define ZANDREL_SERVICE_RUNTIME_SERVICE_ENTRY_H_

#include <windows.h>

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

// Reports stop pending and starts the stop sequence on a thread of its own. Only the
// first call in a process does anything; returns at once.
void RequestServiceStop();

// The stop sequence: ends the loop, runs the launcher's stop command, waits within the
// stop time-out, terminates what is left, stops the capture, makes the final report.
DWORD WINAPI StopServiceThread(LPVOID unused);

// Returns once a stop sequence that is under way has finished (at once when none is).
void WaitForStopSequence();

#endif  // ZANDREL_SERVICE_RUNTIME_SERVICE_ENTRY_H_
