// The opt-in restart back-off: how long the supervision loop waits before restarting a
// launcher whose run was short, and when it gives up. Pure, so the tables are tested
// natively, extremes included.
#ifndef ZANDREL_SERVICE_RUNTIME_SUPERVISION_RESTART_POLICY_H_
#define ZANDREL_SERVICE_RUNTIME_SUPERVISION_RESTART_POLICY_H_

#include <cstdint>

#include "rules/exit_codes.h"
#include "rules/service_values.h"

// The four DWORD values under the service key, read once per service run. Seconds, except
// the limit, which counts short runs.
struct RestartPolicy {
  // RestartDelay: 0 restarts at once, as without back-off
  uint32_t delaySeconds = ServiceValueRow(ServiceValueId::kRestartDelay).defaultValue;
  // RestartDelayMax: ceiling of the delay
  uint32_t delayMaxSeconds = ServiceValueRow(ServiceValueId::kRestartDelayMax).defaultValue;
  // RestartResetTime: a run this long is healthy
  uint32_t resetSeconds = ServiceValueRow(ServiceValueId::kRestartResetTime).defaultValue;
  // RestartLimit: give up after this many short runs; 0 never
  uint32_t limit = ServiceValueRow(ServiceValueId::kRestartLimit).defaultValue;
};

// The service-specific exit code of a service that gave up restarting; no other path of
// the wrapper reports it.
constexpr uint32_t kGaveUpExitCode = kSpecificRestartGaveUp;
// The longest single wait within a restart delay, so that the check point advances well
// within the manager's patience, and the wait hint given for each.
constexpr uint32_t kRestartWaitStepMs = 5000;
constexpr uint32_t kRestartWaitHintMs = kRestartWaitStepMs + 5000;

// A run that ended |runMs| after its start event is short when it ended before
// RestartResetTime.
bool IsShortRun(uint64_t runMs, uint32_t resetSeconds);

// min(delayMaxSeconds, delaySeconds * 2^(n-1)) for the n-th short run in a row (n >= 1;
// n = 0 gives 0), without overflow for any n or value.
uint32_t BackoffDelaySeconds(uint32_t delaySeconds, uint32_t delayMaxSeconds, uint32_t n);

enum class RestartAction {
  kRestartNow,         // as without back-off: the existing restart event, no wait
  kRestartAfterDelay,  // the delayed-restart event, then wait delaySeconds
  kGiveUp,             // the give-up event, then the service stops with kGaveUpExitCode
};

struct RestartStep {
  RestartAction action;
  uint32_t shortRuns;     // n after this run
  uint32_t delaySeconds;  // for kRestartAfterDelay
};

// What follows a run (ended after its start event with a code that restarts) that lasted
// |runMs|, given the |shortRuns| in a row before it. A healthy run sets the count to 0 and
// restarts at once; a short run adds one (saturating), then gives up at the limit, or
// restarts at once when the delay is 0, or after its back-off delay.
RestartStep DecideRestart(const RestartPolicy& policy, uint32_t shortRuns, uint64_t runMs);

#endif  // ZANDREL_SERVICE_RUNTIME_SUPERVISION_RESTART_POLICY_H_
