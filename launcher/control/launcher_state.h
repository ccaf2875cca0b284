// Process-wide values of the launcher that the start sequence and the embedded VM
// launcher share. Written on the main thread before the VM exists; read afterwards.
#ifndef ZANDREL_LAUNCHER_CONTROL_LAUNCHER_STATE_H_
#define ZANDREL_LAUNCHER_CONTROL_LAUNCHER_STATE_H_

#include <string>

// Drive and directory of the launcher's executable, without a trailing backslash.
extern std::string launcherDirectory;

// 1 once "nohup" was given: the VM launcher then installs the no-hang-up handler.
extern int noHangupMode;

// Heap copy (malloc) of the start event's name, or null. The VM launcher frees it with
// free() and clears it once it has set the event.
extern char* startEventName;

// Runtime home chosen from the launch configuration; empty when none. At most 259
// characters and a terminator.
extern char configuredRuntimeHome[260];

// Why configuredRuntimeHome was chosen, for the debug trace; empty when it is empty.
extern std::string configuredRuntimeReason;

#endif  // ZANDREL_LAUNCHER_CONTROL_LAUNCHER_STATE_H_
