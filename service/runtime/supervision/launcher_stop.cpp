#include "service/runtime/supervision/launcher_stop.h"

#include "service/common/event_reports.h"
#include "service/common/text_buffers.h"
#include "service/runtime/supervision/supervision_rules.h"

bool TerminateLauncher(SupervisionHost& host, EventSink& events, const char* serviceName,
                       Waitable slot, uint32_t exitCode) {
  uint32_t processId = host.ProcessIdOf(slot);
  if (processId == 0) return false;
  uint32_t current = 0;
  if (host.ExitCodeOf(slot, &current) && current != kStillActive) return false;
  if (!host.TerminateTree(slot, exitCode)) return false;
  // Termination completes asynchronously; the caller may read the exit code next.
  host.Wait(&slot, 1, false, kTerminationWaitMs);
  ReportLauncherTerminated(events, serviceName, DecimalText(processId).text);
  host.WriteWrapperLine({WrapperLineKind::kTerminated, processId, exitCode});
  return true;
}

void EndLeftovers(SupervisionHost& host, uint32_t processId) {
  uint32_t ended = host.EndLeftovers(processId);
  if (ended > 0) host.WriteWrapperLine({WrapperLineKind::kLeftoversEnded, processId, 0, ended});
}

void TellStopCommandEnded(SupervisionHost& host, Waitable slot) {
  uint32_t exitCode = kStillActive;
  if (!host.ExitCodeOf(slot, &exitCode)) return;
  host.WriteWrapperLine({WrapperLineKind::kStopCommandEnded, 0, exitCode});
}

LauncherStop::LauncherStop(SupervisionHost& host, EventSink& events, const char* serviceName,
                           Waitable launcher, Waitable command)
    : host_(host), events_(events), serviceName_(serviceName), launcher_(launcher),
      command_(command) {}

bool LauncherStop::StartCommand() {
  uint32_t errorCode = 0;
  return host_.StartLauncher(command_, LauncherCommand::kStop, &errorCode);
}

uint32_t LauncherStop::Await(const Waitable* set, uint32_t count, bool all,
                             StopWaitRule& rule) {
  uint32_t waitMs = 0;
  while (rule.NextWait(&waitMs)) {
    uint32_t result = host_.Wait(set, count, all, waitMs);
    if (result != kWaitTimedOut) return result;
  }
  return kWaitTimedOut;
}

bool LauncherStop::EndLauncher(uint32_t exitCode) {
  return TerminateLauncher(host_, events_, serviceName_, launcher_, exitCode);
}

bool LauncherStop::EndCommand() {
  return TerminateLauncher(host_, events_, serviceName_, command_, kTerminatedExitCode);
}

void LauncherStop::EndCommandLeftovers() { EndLeftovers(host_, host_.ProcessIdOf(command_)); }

void LauncherStop::ReleaseCommand() { host_.Release(command_); }
