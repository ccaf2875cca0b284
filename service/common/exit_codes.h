// The exit codes that reach an operator: the service-specific codes and Win32 exit codes
// the wrapper reports to the Service Control Manager, the launcher's exit codes as the
// wrapper reads them, and the wrapper's own process exit codes. The supervision rules take
// their codes from here, zandrelcheck explains a service's last codes with these words,
// and the operator guide's check compares its tables with them.
#ifndef ZANDREL_SERVICE_COMMON_EXIT_CODES_H_
#define ZANDREL_SERVICE_COMMON_EXIT_CODES_H_

#include <cstddef>
#include <cstdint>

// Service-specific exit codes (with Win32 exit code 1066).
constexpr uint32_t kSpecificLauncherExit50 = 1;
constexpr uint32_t kSpecificStartFailed = 2;
constexpr uint32_t kSpecificRestartGaveUp = 3;
constexpr uint32_t kSpecificLauncherExit10 = 4;
constexpr uint32_t kSpecificLauncherTerminated = 727727;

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

// The row for |code|, or null.
const ExitCodeMeaning* FindExitCode(const ExitCodeTable& table, uint32_t code);

#endif  // ZANDREL_SERVICE_COMMON_EXIT_CODES_H_
