// The exit codes that reach an operator: the service-specific codes and Win32 exit codes
// the wrapper reports to the Service Control Manager, the launcher's exit codes as the
// wrapper reads and gives them, and the wrapper's and zandrelcheck's own process exit
// codes. Every code the wrapper and zandrelcheck use is named here and nowhere else;
// zandrelcheck explains a service's last codes with these words, and the operator guide's
// check compares its tables with them.
#ifndef ZANDREL_RULES_EXIT_CODES_H_
#define ZANDREL_RULES_EXIT_CODES_H_

#include <cstddef>
#include <cstdint>

// The launcher's exit codes as the wrapper reads them, and those it gives a launcher it
// terminates.
constexpr uint32_t kLauncherExitCodeNormal = 0;
// application.properties unreadable, or the VM could not be set up.
constexpr uint32_t kLauncherExitCodeSetUpFailed = 1;
// Given to a launcher that did not start in time.
constexpr uint32_t kLauncherExitCodeStartFailed = 2;
// Set by the server for start failures of its own.
constexpr uint32_t kLauncherExitCodeServer10 = 10;
constexpr uint32_t kLauncherExitCodeServer50 = 50;
// Given to a launcher that outlives the stop time; a launcher that ends with it itself
// asks not to be restarted.
constexpr uint32_t kLauncherExitCodeTerminated = 727727;
// Given to a launcher whose server stopped answering its liveness probes and did not end
// through the stop command in time.
constexpr uint32_t kLauncherExitCodeHung = 727728;
// Given to a launcher whose job passed JobMemoryLimitMB; it is restarted.
constexpr uint32_t kLauncherExitCodeMemoryLimit = 727729;

// Service-specific exit codes (with Win32 exit code kWin32ExitCodeServiceSpecific).
constexpr uint32_t kSpecificLauncherExit50 = 1;
constexpr uint32_t kSpecificStartFailed = 2;
constexpr uint32_t kSpecificRestartGaveUp = 3;
constexpr uint32_t kSpecificLauncherExit10 = 4;
// The running server ended with a code for which ExitActions says fail.
constexpr uint32_t kSpecificExitActionFail = 5;
constexpr uint32_t kSpecificLauncherTerminated = kLauncherExitCodeTerminated;

// Win32 exit codes the wrapper reports to the Service Control Manager (and 1077, which the
// manager itself shows for a service that has not run).
constexpr uint32_t kWin32ExitCodeSuccess = 0;
// ERROR_BUSY: the stop did not end cleanly.
constexpr uint32_t kWin32ExitCodeStopUnclean = 170;
// ERROR_SERVICE_SPECIFIC_ERROR: see the service-specific code.
constexpr uint32_t kWin32ExitCodeServiceSpecific = 1066;
// ERROR_SERVICE_NEVER_STARTED.
constexpr uint32_t kWin32ExitCodeNeverStarted = 1077;

// The service wrapper's own process exit codes.
constexpr int kWrapperExitCodeSuccess = 0;
constexpr int kWrapperExitCodeFailure = 1;

// zandrelcheck's exit codes.
constexpr int kCheckExitCodeClean = 0;  // no FAIL line
constexpr int kCheckExitCodeFailed = 1;
constexpr int kCheckExitCodeUsage = 2;

// zandrelctl's exit codes, as a script tests them (status: as LSB's and systemctl's).
constexpr int kCtlExitCodeSuccess = 0;
constexpr int kCtlExitCodeFailed = 1;
constexpr int kCtlExitCodeUsage = 2;
constexpr int kCtlExitCodeNotRunning = 3;
constexpr int kCtlExitCodeNoSuchService = 4;

struct ExitCodeMeaning {
  uint32_t code;
  const char* meaning;
  const char* action;  // what the operator does about it; "" when nothing
};

struct ExitCodeTable {
  const ExitCodeMeaning* rows;
  size_t count;
};

extern const ExitCodeTable kServiceSpecificExitCodes;
extern const ExitCodeTable kServiceWin32ExitCodes;
extern const ExitCodeTable kLauncherExitCodes;
extern const ExitCodeTable kWrapperExitCodes;
extern const ExitCodeTable kCtlExitCodes;
// What -console ends with once its run is over: kWrapperExitCodeSuccess after a stop that
// was asked for, otherwise the code the service would report for the same end (its
// service-specific code, or its Win32 code where it has none), and kWrapperExitCodeFailure
// at the NoRestart end. The codes overlap: 1 and 2 have more than one meaning.
extern const ExitCodeTable kConsoleExitCodes;

// The row for |code|, or null.
const ExitCodeMeaning* FindExitCode(const ExitCodeTable& table, uint32_t code);

#endif  // ZANDREL_RULES_EXIT_CODES_H_
