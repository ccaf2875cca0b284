// The exit codes zandrel.exe itself ends with, one row each. The codes the wrapper gives a
// launcher it terminates, and those the server sets, are the wrapper's
// (rules/exit_codes.h). The operator guide's check compares its launcher table
// with both.
#ifndef ZANDREL_LAUNCHER_VM_LAUNCHER_EXIT_CODES_H_
#define ZANDREL_LAUNCHER_VM_LAUNCHER_EXIT_CODES_H_

#include <cstddef>

constexpr int kLauncherExitNormal = 0;
// application.properties unreadable, the launcher's own directory unknown, or the VM
// could not be set up or run the server's main.
constexpr int kLauncherExitSetUpFailed = 1;
// No jvm.config, or no Java runtime found.
constexpr int kLauncherExitNotFound = 2;
// The chosen VM has no jvm.dll.
constexpr int kLauncherExitNoVmLibrary = 4;
// jvm.dll cannot be loaded or lacks the invocation functions.
constexpr int kLauncherExitVmLibraryUnusable = 6;

struct LauncherExitCode {
  int code;
  const char* meaning;
};

constexpr LauncherExitCode kLauncherOwnExitCodes[] = {
    {kLauncherExitNormal, "the command ended normally"},
    {kLauncherExitSetUpFailed, "the properties, the launcher's directory or the VM's set-up"},
    {kLauncherExitNotFound, "no jvm.config, or no Java runtime"},
    {kLauncherExitNoVmLibrary, "the chosen VM has no jvm.dll"},
    {kLauncherExitVmLibraryUnusable, "jvm.dll cannot be used"},
};
constexpr size_t kLauncherOwnExitCodeCount =
    sizeof kLauncherOwnExitCodes / sizeof kLauncherOwnExitCodes[0];

#endif  // ZANDREL_LAUNCHER_VM_LAUNCHER_EXIT_CODES_H_
