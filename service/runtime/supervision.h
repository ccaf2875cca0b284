// The supervision loop: starts the launcher, waits for its start event within the start
// time-out, reports the service running, and restarts the launcher whenever it ends.
#ifndef ZANDREL_SERVICE_RUNTIME_SUPERVISION_H_
#define ZANDREL_SERVICE_RUNTIME_SUPERVISION_H_

#include <windows.h>

#include <atomic>

// Set by the stop sequence to end the loop; INVALID_HANDLE_VALUE when there is none. The
// loop creates and closes it.
extern HANDLE stopEvent;
// "<serviceName>-StartEvent", inheritable, set by the launcher once its server runs;
// INVALID_HANDLE_VALUE when there is none.
extern HANDLE startEvent;
// The process id of the launcher last started; read by the stop sequence.
extern std::atomic<DWORD> launcherProcessId;

// Supervises the launcher for the service in serviceName; |arguments| are extra launcher
// arguments passed to every start. Runs once per process, on the service's main thread
// (the program's main thread in console mode). Returns when the stop event is set or the
// service stopped; with NoRestart it ends the process (exit code 1) instead.
void SuperviseLauncher(DWORD argumentCount, LPSTR* arguments);

// Tells the loop that a stop is under way, as one step with its own launcher starts: sets
// stopEvent (now, or as soon as the loop makes it), keeps the loop from starting another
// launcher, and opens the launcher that runs now. Returns that handle (the caller closes
// it), or INVALID_HANDLE_VALUE when no launcher runs; |processId| gets its id, and
// |duringRestartWait| whether the loop was waiting out a restart delay (no launcher runs,
// none will). Called once, by the stop sequence.
HANDLE SignalStopToSupervision(DWORD* processId, bool* duringRestartWait);

// Terminates |process| (id |processId|) with |exitCode| when it still runs, with every
// process of its job when it has one, and reports event 0xC0010107. False for
// INVALID_HANDLE_VALUE, a process that has ended, or a failed termination.
bool TerminateLauncher(HANDLE process, DWORD processId, DWORD exitCode);

#endif  // ZANDREL_SERVICE_RUNTIME_SUPERVISION_H_
