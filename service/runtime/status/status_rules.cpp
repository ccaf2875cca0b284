/*
 * Fills one status record from its arguments alone; the only thing it changes is the caller's
 * check point counter.
 */
#include "service/runtime/status/status_rules.h"

StatusRecord StatusRecordFor(uint32_t state, uint32_t win32ExitCode, uint32_t specificExitCode,
                             uint32_t waitHint, uint32_t* checkPointCounter,
                             bool acceptPreshutdown) {
  StatusRecord record{};
  record.serviceType = kOwnProcessType;
  record.currentState = state;
  // While the launcher starts, a stop would meet a server that cannot hear it yet.
  uint32_t accepted = kAcceptStopAndShutdown | (acceptPreshutdown ? kAcceptPreshutdown : 0);
  record.controlsAccepted = state == kStateStartPending ? 0 : accepted;
  record.win32ExitCode = specificExitCode != 0 ? kServiceSpecificError : win32ExitCode;
  record.serviceSpecificExitCode = specificExitCode;
  // Defined by exclusion, so a continue-pending report also takes a check point: a counter of 7
  // gives 7 and is left at 8.
  bool pending = state != kStateRunning && state != kStateStopped;
  record.checkPoint = pending ? (*checkPointCounter)++ : 0;
  record.waitHint = waitHint;
  return record;
}
