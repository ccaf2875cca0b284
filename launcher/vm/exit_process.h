// Ends the launcher process from the embedded VM launcher's fatal paths.
#ifndef ZANDREL_LAUNCHER_VM_EXIT_PROCESS_H_
#define ZANDREL_LAUNCHER_VM_EXIT_PROCESS_H_

// Flushes standard output and standard error, then exits with |code|.
[[noreturn]] void ExitLauncher(int code);

#endif  // ZANDREL_LAUNCHER_VM_EXIT_PROCESS_H_
