/*
 * Ends a launcher or its stop command and records what happened, for whichever stop drives it.
 * LauncherStop keeps two slots, the launcher's and the stop command's, and hands the right one to
 * the free functions. TerminateLauncher looks its process up by slot, while EndLeftovers goes by
 * process id, so EndCommandLeftovers has to run while the command's slot is still filled, before
 * ReleaseCommand.
 */
#include "service/runtime/supervision/launcher_stop.h"

#include "service/common/event_reports.h"
#include "service/common/text_buffers.h"
#include "service/runtime/supervision/supervision_rules.h"

bool TerminateLauncher(const ProcessRoles& roles, EventSink& events, const char* serviceName,
                       Waitable slot, uint32_t exitCode) {
  uint32_t processId = roles.processes.ProcessIdOf(slot);
  if (processId == 0) return false;
  uint32_t current = 0;
  // An exit code that cannot be read does not count as ended: the termination is still tried.
  if (roles.processes.ExitCodeOf(slot, &current) && current != kStillActive) return false;
  if (!roles.processes.TerminateTree(slot, exitCode)) return false;
  // Termination completes asynchronously; the caller may read the exit code next.
  roles.clock.Wait(&slot, 1, false, kTerminationWaitMs);
  // The wait's result is not looked at: a process that needs 5001 ms to go is reported after 5000,
  // and the call still returns true.
  ReportLauncherTerminated(events, serviceName, DecimalText(processId).text);
  roles.capture.WriteWrapperLine({WrapperLineKind::kTerminated, processId, exitCode});
  return true;
}

void EndLeftovers(const ProcessRoles& roles, uint32_t processId) {
  uint32_t ended = roles.processes.EndLeftovers(processId);
  if (ended > 0) {
    roles.capture.WriteWrapperLine({WrapperLineKind::kLeftoversEnded, processId, 0, ended});
  }
}

void TellStopCommandEnded(const ProcessRoles& roles, Waitable slot) {
  uint32_t exitCode = kStillActive;
  if (!roles.processes.ExitCodeOf(slot, &exitCode)) return;
  roles.capture.WriteWrapperLine({WrapperLineKind::kStopCommandEnded, 0, exitCode});
}

LauncherStop::LauncherStop(const ProcessRoles& roles, EventSink& events, const char* serviceName,
                           Waitable launcher, Waitable command)
    : roles_(roles),
      events_(events),
      serviceName_(serviceName),
      launcher_(launcher),
      command_(command) {}

bool LauncherStop::StartCommand() {
  uint32_t errorCode = 0;
  return roles_.processes.StartLauncher(command_, LauncherCommand::kStop, &errorCode);
}

uint32_t LauncherStop::Await(const Waitable* set, uint32_t count, bool all,
                             StopWaitRule& rule) {
  uint32_t waitMs = 0;
  // The rule is asked before every wait, so one that refuses at once yields kWaitTimedOut without
  // waiting. Anything but a time-out, kWaitFailed included, goes straight back to the caller.
  while (rule.NextWait(&waitMs)) {
    uint32_t result = roles_.clock.Wait(set, count, all, waitMs);
    if (result != kWaitTimedOut) return result;
  }
  return kWaitTimedOut;
}

bool LauncherStop::EndLauncher(uint32_t exitCode) {
  return TerminateLauncher(roles_, events_, serviceName_, launcher_, exitCode);
}

bool LauncherStop::EndCommand() {
  return TerminateLauncher(roles_, events_, serviceName_, command_, kTerminatedExitCode);
}

void LauncherStop::EndCommandLeftovers() {
  EndLeftovers(roles_, roles_.processes.ProcessIdOf(command_));
}

void LauncherStop::ReleaseCommand() { roles_.processes.Release(command_); }
