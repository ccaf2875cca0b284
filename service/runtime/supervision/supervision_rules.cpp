#include "service/runtime/supervision/supervision_rules.h"

#include "rules/exit_codes.h"
#include "service/common/event_ids.h"

namespace {

// What remains of a stop when the waiting gives up.
constexpr int32_t kStopGraceMs = 3000;

int32_t LessOneSlice(int32_t remainingMs) {
  // The time-outs are held below 2^31 ms, but a countdown never wraps past its minimum.
  constexpr int32_t kSlice = static_cast<int32_t>(kWaitSliceMs);
  return remainingMs < INT32_MIN + kSlice ? INT32_MIN : remainingMs - kSlice;
}

}  // namespace

LauncherEndDecision DecideLauncherEnd(uint32_t exitCode, bool started, bool noRestart,
                                      ExitAction action) {
  if (!started) {
    if (exitCode == kLauncherExitCodeServer10) {
      return {LauncherEndAction::kStopService, OneStringEvent::Of<kEventLauncherExit10>(),
              kSpecificLauncherExit10};
    }
    if (exitCode == kLauncherExitCodeServer50) {
      return {LauncherEndAction::kStopService, OneStringEvent::Of<kEventLauncherExit50>(),
              kSpecificLauncherExit50};
    }
    return {LauncherEndAction::kStopService, OneStringEvent::Of<kEventLauncherEndedEarly>(),
            kSpecificStartFailed};
  }
  if (exitCode == kTerminatedExitCode) {
    return {LauncherEndAction::kStopService, OneStringEvent::Of<kEventLauncherFailed>(),
            kTerminatedExitCode};
  }
  if (action == ExitAction::kStop) {
    return {LauncherEndAction::kStopCleanly, OneStringEvent::Of<kEventServiceStopped>(), 0};
  }
  if (action == ExitAction::kFail) {
    return {LauncherEndAction::kFail, OneStringEvent::Of<kEventLauncherFailed>(),
            kSpecificExitActionFail};
  }
  if (noRestart && action == ExitAction::kNone) {
    return {LauncherEndAction::kEndProcess, OneStringEvent::Of<kEventNoRestart>(), 0};
  }
  return {LauncherEndAction::kRestart, OneStringEvent::Of<kEventLauncherRestarted>(), 0};
}

bool StartTimeLeft(int32_t* remainingMs) {
  *remainingMs = LessOneSlice(*remainingMs);
  return *remainingMs > 0;
}

bool StopTimeLeft(int32_t* remainingMs) {
  *remainingMs = LessOneSlice(*remainingMs);
  return *remainingMs > kStopGraceMs;
}

StopOutcome DecideStopOutcome(uint32_t launcherExitCode) {
  if (launcherExitCode == kLauncherExitCodeNormal) {
    return {OneStringEvent::Of<kEventServiceStopped>(), kWin32ExitCodeSuccess};
  }
  return {OneStringEvent::Of<kEventLauncherFailed>(), kWin32ExitCodeStopUnclean};
}

uint32_t PreshutdownTimeoutFor(uint32_t stopTimeoutMs) {
  constexpr uint64_t kGraceMs = static_cast<uint64_t>(kStopGraceMs);
  // The first wait is always made; each further one while more than the grace is left.
  uint64_t slices = 1;
  if (stopTimeoutMs > kGraceMs) slices = (stopTimeoutMs - kGraceMs + kWaitSliceMs - 1) / kWaitSliceMs;
  if (slices == 0) slices = 1;
  uint64_t totalMs = (slices + 2) * kWaitSliceMs;
  return totalMs > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(totalMs);
}

int ConsoleExitCodeOf(bool loopReported, uint32_t win32ExitCode, uint32_t specificExitCode) {
  if (!loopReported) return kWrapperExitCodeSuccess;
  return static_cast<int>(specificExitCode != 0 ? specificExitCode : win32ExitCode);
}

int32_t CountdownFrom(uint32_t timeoutMs) {
  return timeoutMs > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(timeoutMs);
}
