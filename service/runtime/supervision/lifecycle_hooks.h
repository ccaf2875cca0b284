// The commands the wrapper runs around the launcher (PreStartCommand, PostStartCommand,
// PreStopCommand, PostStopCommand): one run of a hook over its roles, within HookTimeout,
// reporting the service pending meanwhile, and the words its reports use. Pure, so the
// native tests drive it on the fakes of its roles.
#ifndef ZANDREL_SERVICE_RUNTIME_SUPERVISION_LIFECYCLE_HOOKS_H_
#define ZANDREL_SERVICE_RUNTIME_SUPERVISION_LIFECYCLE_HOOKS_H_

#include <cstdint>
#include <string>

#include "rules/service_values.h"
#include "service/runtime/supervision/supervision_host.h"

constexpr size_t kHookCount = 4;

// The exit code given to a hook whose time-out ran out, with everything it started.
constexpr uint32_t kHookTimedOutExitCode = kLauncherExitCodeStartFailed;
// While a hook runs, the service is reported pending this often, with this wait hint.
constexpr uint32_t kHookReportStepMs = 1000;
constexpr uint32_t kHookWaitHintMs = 5000;
// The most characters of the output's last line an event or a line carries.
constexpr size_t kHookLastLineMost = 200;

struct HookOutcome {
  bool ran = false;       // the hook is set (and was started, or failed to start)
  bool failed = false;    // it did not start, ended with a nonzero code, or timed out
  bool timedOut = false;  // its time-out ran out and it was ended with its tree
  bool startFailed = false;
  uint32_t exitCode = 0;  // its exit code, or the error that kept it from starting
  std::string lastLine;   // its output's last line, at most kHookLastLineMost characters
};

// Runs |hook| to its end, or ends it with its tree after |timeoutMs|. With |pendingState|
// nonzero (start or stop pending) the service is reported so every kHookReportStepMs, so
// that the check point rises while it runs. Tells the wrapper lines its start and its end.
// |slot| is kHook for the loop, kStopHook for the stop sequence.
HookOutcome RunHook(const ProcessRoles& roles, SupervisionStatus& status, Waitable slot, Hook hook,
                    uint32_t timeoutMs, uint32_t pendingState);

// The hook's registry value name: "PreStartCommand", ...
const char* HookValueName(Hook hook);
ServiceValueId HookValueId(Hook hook);

// How an outcome's end is told: "exit code 3", "timed out after 30 s", "could not be
// started (Windows error 2)".
std::string HookEndText(const HookOutcome& outcome, uint32_t timeoutMs);

// The last line of |output| that holds more than blanks (line ends \n or \r\n), cut to
// kHookLastLineMost characters; "(no output)" when there is none. Control characters
// become blanks.
std::string LastLineOf(const std::string& output);

#endif  // ZANDREL_SERVICE_RUNTIME_SUPERVISION_LIFECYCLE_HOOKS_H_
