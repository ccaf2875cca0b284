// How each status report to the Service Control Manager is filled: the controls a state
// accepts, the exit-code pair, and the check point taken from the process-wide counter.
// Pure; the record is a plain mirror of SERVICE_STATUS so that the native build tests it.
#ifndef ZANDREL_SERVICE_RUNTIME_STATUS_STATUS_RULES_H_
#define ZANDREL_SERVICE_RUNTIME_STATUS_STATUS_RULES_H_

#include <cstdint>

#include "rules/exit_codes.h"

// The service states and flags as the Service Control Manager numbers them.
constexpr uint32_t kStateStopped = 1;
constexpr uint32_t kStateStartPending = 2;
constexpr uint32_t kStateStopPending = 3;
constexpr uint32_t kStateRunning = 4;
constexpr uint32_t kStateContinuePending = 5;
constexpr uint32_t kOwnProcessType = 0x10;
// Stop and shutdown.
constexpr uint32_t kAcceptStopAndShutdown = 0x1 | 0x4;
// SERVICE_ACCEPT_PRESHUTDOWN, accepted beside them with StopOnPreshutdown.
constexpr uint32_t kAcceptPreshutdown = 0x100;
// The Win32 exit code that says "see the service-specific code".
constexpr uint32_t kServiceSpecificError = kWin32ExitCodeServiceSpecific;

// The seven fields of SERVICE_STATUS, in its order.
struct StatusRecord {
  uint32_t serviceType;
  uint32_t currentState;
  uint32_t controlsAccepted;
  uint32_t win32ExitCode;
  uint32_t serviceSpecificExitCode;
  uint32_t checkPoint;
  uint32_t waitHint;
};

// The record for one report. A pending state takes *checkPointCounter as its check point
// and advances the counter; running and stopped carry 0 and leave it alone. A non-zero
// |specificExitCode| always comes with Win32 exit code 1066. |acceptPreshutdown| adds the
// pre-shutdown control wherever stop and shutdown are accepted.
StatusRecord StatusRecordFor(uint32_t state, uint32_t win32ExitCode, uint32_t specificExitCode,
                             uint32_t waitHint, uint32_t* checkPointCounter,
                             bool acceptPreshutdown = false);

#endif  // ZANDREL_SERVICE_RUNTIME_STATUS_STATUS_RULES_H_
