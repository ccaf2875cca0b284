/*
 * Renders one set of service facts as lines for people or as a JSON object, and derives the exit
 * code from the manager's state. Both forms share StateWord and RestartsOf, so they agree on the
 * state and the restart count. A time or process id of 0 means there is none: the text form mostly
 * leaves out its line, and the JSON form writes null. The run part is used only when haveRun is
 * set.
 */
#include "ctl/status_view.h"

#include "ctl/setting_values.h"
#include "rules/exit_codes.h"
#include "service/runtime/status/status_rules.h"

namespace {

// Returns an empty string for 0, which would otherwise print as a date in 1970. The buffer has
// room for the 20 characters of a time such as 2027-01-04T07:25:27Z and the ending NUL.
std::string Time(int64_t time) {
  if (time == 0) return "";
  char text[32];
  FormatUtcTime(time, text, sizeof text);
  return text;
}

// null goes out without quotes, while a real time is a quoted JSON string.
std::string JsonTime(int64_t time) { return time == 0 ? "null" : JsonString(Time(time)); }

// |known| is separate from the number because 0 can be a real value, such as the exit code of a
// launcher that ended well.
std::string JsonNumberOrNull(bool known, uint32_t number) {
  return known ? std::to_string(number) : "null";
}

}  // namespace

const char* StateWord(const ServiceStatusFacts& facts) {
  switch (facts.managerState) {
    case kStateStopped:
      return "stopped";
    case kStateStartPending:
      return "starting";
    case kStateStopPending:
      return "stopping";
    case kStateRunning:
      return "running";
    case kStateContinuePending:
      return "waiting to restart";
  }
  // Reached by every state without a case above, including the 0 of facts that were never filled
  // in.
  return "paused";
}

// The pending states count as not running too, so a service that is still starting gives the same
// code as a stopped one.
int StatusExitCode(const ServiceStatusFacts& facts) {
  return facts.managerState == kStateRunning ? kCtlExitCodeSuccess : kCtlExitCodeNotRunning;
}

std::string FormatStatusText(const ServiceStatusFacts& facts) {
  std::string name = facts.displayName.empty() ? facts.serviceName : facts.displayName;
  std::string text = "The " + name + " service is " + StateWord(facts) + ".\n";
  if (facts.wrapperProcessId != 0) {
    text += "  wrapper process:   " + std::to_string(facts.wrapperProcessId) + "\n";
  }
  // The manager's exit codes are shown only for a stopped service; the JSON form writes them in
  // every state.
  if (facts.managerState == kStateStopped) {
    text += "  last exit codes:   Win32 " + std::to_string(facts.win32ExitCode) +
            ", service-specific " + std::to_string(facts.specificExitCode) + "\n";
  }
  // Without a status file the run holds only defaults, so the text ends here instead of showing
  // them as facts.
  if (!facts.haveRun) {
    text += "  (the wrapper has published no status of a run yet)\n";
    return text;
  }
  const RunStatus& run = facts.run;
  // The process id comes from the file here, as the one printed further up belongs to the wrapper
  // of the present, if there is one.
  if (!facts.runIsCurrent) text += "  the last run of the wrapper, process " +
                                   std::to_string(run.wrapperProcessId) + ":\n";
  if (run.launcherProcessId != 0) {
    text += "  launcher process:  " + std::to_string(run.launcherProcessId) + "\n";
  }
  if (run.serverStartedAt != 0) text += "  server started:    " + Time(run.serverStartedAt) + "\n";
  text += "  run:               " + std::to_string(run.run) + " (restarts in this service run: " +
          std::to_string(RestartsOf(run)) + ", short runs in a row: " +
          std::to_string(run.shortRuns) + ")\n";
  // Until a launcher has ended, lastExitCode means nothing, and printing its 0 would look like a
  // success.
  if (run.launcherEnded) {
    text += "  last exit code:    " + std::to_string(run.lastExitCode) + " (the wrapper: " +
            ActionWord(run.lastAction) + ")\n";
  }
  text += "  probe:             " +
          (run.lastHungAt != 0 ? "found the server hung at " + Time(run.lastHungAt)
                               : std::string("no hang found")) +
          "\n";
  if (run.nextRestartAt != 0) text += "  next restart:      " + Time(run.nextRestartAt) + "\n";
  return text;
}

// The top-level keys are the same for every service, and so are the keys inside a run; what is not
// known becomes null instead of being dropped, so a reader can rely on the names.
std::string FormatStatusJson(const ServiceStatusFacts& facts) {
  const RunStatus& run = facts.run;
  bool have = facts.haveRun;
  std::string json = "{\"service\": " + JsonString(facts.serviceName) +
                     ", \"displayName\": " + JsonString(facts.displayName) +
                     ", \"state\": " + JsonString(StateWord(facts)) +
                     ", \"running\": " + (StatusExitCode(facts) == kCtlExitCodeSuccess ? "true" : "false") +
                     ", \"wrapperPid\": " + JsonNumberOrNull(facts.wrapperProcessId != 0, facts.wrapperProcessId) +
                     ", \"win32ExitCode\": " + std::to_string(facts.win32ExitCode) +
                     ", \"serviceSpecificExitCode\": " + std::to_string(facts.specificExitCode) +
                     ", \"run\": ";
  // The null takes the place of the run object, and the brace closes the outer one.
  if (!have) return json + "null}";
  // Opens the nested object. Its wrapperPid is the one recorded in the file and can differ from
  // the outer wrapperPid when the run is not current.
  json += "{\"current\": " + std::string(facts.runIsCurrent ? "true" : "false") +
          ", \"wrapperPid\": " + std::to_string(run.wrapperProcessId) +
          ", \"phase\": " + JsonString(PhaseWord(run.phase)) +
          ", \"launcherPid\": " + JsonNumberOrNull(run.launcherProcessId != 0, run.launcherProcessId) +
          ", \"serverStarted\": " + JsonTime(run.serverStartedAt) +
          ", \"runNumber\": " + std::to_string(run.run) +
          ", \"restarts\": " + std::to_string(RestartsOf(run)) +
          ", \"shortRunsInARow\": " + std::to_string(run.shortRuns) +
          ", \"lastExitCode\": " + JsonNumberOrNull(run.launcherEnded, run.lastExitCode) +
          ", \"lastAction\": " + JsonString(ActionWord(run.lastAction)) +
          ", \"probeLastHang\": " + JsonTime(run.lastHungAt) +
          ", \"nextRestart\": " + JsonTime(run.nextRestartAt) +
          ", \"updated\": " + JsonTime(run.updatedAt) + "}";
  return json + "}";
}
