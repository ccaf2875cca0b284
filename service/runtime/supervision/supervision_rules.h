// The decisions of the supervision loop and the stop sequence: what a launcher's exit code
// means before and after its start event, how the start and stop time-outs are counted
// down in slices, and how a stop ends. Pure, so that the tables are tested natively.
#ifndef ZANDREL_SERVICE_RUNTIME_SUPERVISION_SUPERVISION_RULES_H_
#define ZANDREL_SERVICE_RUNTIME_SUPERVISION_SUPERVISION_RULES_H_

#include <cstdint>

#include "rules/exit_codes.h"
#include "service/common/event_reports.h"
#include "service/common/exit_actions.h"

// Each wait for the start event or for the stopping processes lasts this long.
constexpr uint32_t kWaitSliceMs = 15000;
// Added to the slice for the wait hint of the report before each start.
constexpr uint32_t kStartHintExtraMs = 5000;
// The exit code given to a launcher that outlives the stop time, and the one it may end
// with itself to say that it must not be restarted.
constexpr uint32_t kTerminatedExitCode = kLauncherExitCodeTerminated;
// The exit code given to a launcher whose server stopped answering its liveness probes and
// did not end through the stop command in time; it is restarted like any other run's end.
constexpr uint32_t kHungExitCode = kLauncherExitCodeHung;
// The exit code given to a launcher that did not start in time.
constexpr uint32_t kStartFailedExitCode = kLauncherExitCodeStartFailed;

enum class LauncherEndAction {
  kStopService,  // report the service stopped with serviceSpecificExitCode; the loop returns
  kRestart,      // start the launcher again
  kEndProcess,   // NoRestart: report stop pending, then the process ends with exit code 1
  kStopCleanly,  // ExitActions stop: the service stops and reports success
  kFail,         // ExitActions fail: the service stops with serviceSpecificExitCode
};

struct LauncherEndDecision {
  LauncherEndAction action;
  OneStringEvent event;
  uint32_t serviceSpecificExitCode;  // for kStopService
};

// What follows when the launcher ended with |exitCode|, before (|started| false) or after
// its start event. |noRestart| is the NoRestart setting, |action| what ExitActions says
// for the code: it decides only for a server that had started and a code other than
// 727727, and NoRestart only where it says nothing.
LauncherEndDecision DecideLauncherEnd(uint32_t exitCode, bool started, bool noRestart,
                                      ExitAction action = ExitAction::kNone);

// After a timed-out wait for the start event: the remaining start time less one slice.
// True when start time is left for another wait.
bool StartTimeLeft(int32_t* remainingMs);

// After a timed-out wait for the stopping processes: the remaining stop time less one
// slice. True when it is worth another wait (more than 3000 ms left).
bool StopTimeLeft(int32_t* remainingMs);

// How a stop ends, from the launcher's exit code at its end.
struct StopOutcome {
  OneStringEvent event;
  uint32_t win32ExitCode;  // 0, or 170 (busy)
};
StopOutcome DecideStopOutcome(uint32_t launcherExitCode);

// What the service manager's pre-shutdown time-out must cover for a stop with
// |stopTimeoutMs|: every wait the stop sequence may make (StopTimeLeft's slices), one slice
// for the capture to stop and one for the terminations and the final report. Saturates.
uint32_t PreshutdownTimeoutFor(uint32_t stopTimeoutMs);

// What -console ends with once its run is over: kWrapperExitCodeSuccess when the loop
// left the end to the stop sequence (a stop was asked for); otherwise the code of the
// loop's own final report, as the service would report it: its service-specific code, or
// its Win32 code when it has none (the launcher could not be started).
int ConsoleExitCodeOf(bool loopReported, uint32_t win32ExitCode, uint32_t specificExitCode);

// A time-out in milliseconds as the signed countdown holds it.
int32_t CountdownFrom(uint32_t timeoutMs);

#endif  // ZANDREL_SERVICE_RUNTIME_SUPERVISION_SUPERVISION_RULES_H_
