// Containment of every launcher process (the start launcher and the stop command) in a
// job object of its own, so that nothing the server starts outlives the launcher's end,
// its termination or the wrapper's own death. Switched off by a KillProcessTree of 0.
#ifndef ZANDREL_SERVICE_RUNTIME_PROCESS_CONTAINMENT_H_
#define ZANDREL_SERVICE_RUNTIME_PROCESS_CONTAINMENT_H_

#include <windows.h>

// KillProcessTree (DWORD under the service key, default on), read on the first call; any
// thread may call.
bool ContainmentEnabled();

// The creation flags of a launcher process: suspended while it is to be contained, so
// that it starts nothing before it is in its job.
DWORD LauncherCreationFlags();

// Places the launcher just created with LauncherCreationFlags in a job of its own that
// ends its processes when the wrapper's handle closes, then lets it run. When that fails,
// event 0x80010061 says so and the launcher runs without a job; the start goes on.
void ContainLauncher(const PROCESS_INFORMATION& process);

// Ends every process in the job of launcher |processId| with |exitCode|, the launcher
// included. False when it has no job or the job could not be ended.
bool TerminateLauncherJob(DWORD processId, DWORD exitCode);

// For a launcher that has ended: ends the processes still left in its job, reported with
// event 0x80010062 and their number, and lets the job go. Nothing for a launcher without
// a job, or whose job was ended as a whole.
void EndLeftoverProcesses(DWORD processId);

#endif  // ZANDREL_SERVICE_RUNTIME_PROCESS_CONTAINMENT_H_
