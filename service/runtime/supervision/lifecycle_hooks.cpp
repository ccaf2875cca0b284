/*
 * Runs one hook to its end on the calling thread and words the result. RunHook starts the hook in
 * the caller's slot, waits against a deadline, and fills a HookOutcome from the exit code and the
 * captured output, which LastLineOf cuts down to one line. HookEndText later turns that outcome
 * into a phrase and needs the same time-out that RunHook was given.
 */
#include "service/runtime/supervision/lifecycle_hooks.h"

#include <algorithm>

HookOutcome RunHook(const ProcessRoles& roles, SupervisionStatus& status, Waitable slot, Hook hook,
                    uint32_t timeoutMs, uint32_t pendingState) {
  HookOutcome outcome;
  uint32_t errorCode = 0;
  if (!roles.processes.StartHook(slot, hook, &errorCode)) {
    // A failed start with error code 0 is not a failure: the outcome goes back untouched and no
    // wrapper line is written.
    if (errorCode == 0) return outcome;
    outcome.ran = outcome.failed = outcome.startFailed = true;
    outcome.exitCode = errorCode;
    return outcome;
  }
  outcome.ran = true;
  roles.capture.WriteWrapperLine({WrapperLineKind::kHookStarted, roles.processes.ProcessIdOf(slot),
                                  0, static_cast<uint32_t>(HookValueId(hook))});
  const uint64_t deadline = roles.clock.TickCount() + timeoutMs;
  const Waitable self = slot;
  for (;;) {
    uint64_t now = roles.clock.TickCount();
    uint64_t left = deadline > now ? deadline - now : 0;
    uint32_t step = static_cast<uint32_t>(left);
    // With a pending state to report, the wait is cut into steps so that the status is renewed
    // between them; without one, a single wait spans all the time left.
    if (pendingState != 0 && step > kHookReportStepMs) step = kHookReportStepMs;
    uint32_t result = roles.clock.Wait(&self, 1, false, step);
    if (result == 0) break;
    // A step that timed out is not yet the hook's time-out; only the deadline decides.
    if (result == kWaitTimedOut && roles.clock.TickCount() < deadline) {
      if (pendingState != 0) status.ReportStatus(pendingState, 0, 0, kHookWaitHintMs);
      continue;
    }
    // Its time is spent, or it cannot be awaited: it ends with everything it started.
    outcome.timedOut = true;
    roles.processes.TerminateTree(slot, kHookTimedOutExitCode);
    break;
  }
  if (!roles.processes.ExitCodeOf(slot, &outcome.exitCode))
    outcome.exitCode = kHookTimedOutExitCode;
  // A hook that timed out has failed even when its exit code reads 0.
  outcome.failed = outcome.timedOut || outcome.exitCode != 0;
  outcome.lastLine = LastLineOf(roles.processes.EndHook(slot));
  roles.capture.WriteWrapperLine({WrapperLineKind::kHookEnded, 0, outcome.exitCode,
                                  static_cast<uint32_t>(HookValueId(hook)),
                                  outcome.timedOut ? 1u : 0u});
  return outcome;
}

const char* HookValueName(Hook hook) { return ServiceValueRow(HookValueId(hook)).name; }

ServiceValueId HookValueId(Hook hook) {
  switch (hook) {
    case Hook::kPreStart:
      return ServiceValueId::kPreStartCommand;
    case Hook::kPostStart:
      return ServiceValueId::kPostStartCommand;
    case Hook::kPreStop:
      return ServiceValueId::kPreStopCommand;
    case Hook::kPostStop:
      break;
  }
  return ServiceValueId::kPostStopCommand;
}

std::string HookEndText(const HookOutcome& outcome, uint32_t timeoutMs) {
  // This case goes first because exitCode then holds the start error, not an exit code of the
  // hook.
  if (outcome.startFailed) {
    return "could not be started (Windows error " + std::to_string(outcome.exitCode) + ")";
  }
  if (outcome.timedOut) return "timed out after " + std::to_string(timeoutMs / 1000) + " s";
  return "exit code " + std::to_string(outcome.exitCode);
}

// Walks back line by line to the last one that is not blank. For "ok\ndone\r\n" the first pass
// finds the empty text after the final newline, the second takes "done\r", turns the \r into a
// space and trims it to "done".
std::string LastLineOf(const std::string& output) {
  size_t end = output.size();
  while (end > 0) {
    size_t start = output.rfind('\n', end - 1);
    start = start == std::string::npos ? 0 : start + 1;
    std::string line = output.substr(start, end - start);
    for (char& c : line) {
      // The cast keeps bytes from 0x80 up, negative where char is signed, from being blanked as
      // control characters.
      if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    if (line.find_first_not_of(' ') != std::string::npos) {
      line.erase(line.find_last_not_of(' ') + 1);
      return line.size() > kHookLastLineMost ? line.substr(0, kHookLastLineMost) : line;
    }
    // Steps over the newline before this line; a line that began at 0 was the first, so the loop
    // ends.
    end = start == 0 ? 0 : start - 1;
  }
  return "(no output)";
}
