/*
 * Pure arithmetic behind the restart back-off: DecideRestart sorts a run with IsShortRun, counts
 * it and takes the wait from BackoffDelaySeconds.
 */
#include "service/runtime/supervision/restart_policy.h"

bool IsShortRun(uint64_t runMs, uint32_t resetSeconds) {
  // Widened before multiplying, since 32 bits would overflow from 4294968 seconds on.
  return runMs < static_cast<uint64_t>(resetSeconds) * 1000;
}

uint32_t BackoffDelaySeconds(uint32_t delaySeconds, uint32_t delayMaxSeconds, uint32_t n) {
  if (n == 0 || delaySeconds == 0) return 0;
  // A 32-bit base shifted by up to 31 fits in 64 bits; beyond that any base exceeds any
  // ceiling.
  uint32_t shift = n - 1;
  if (shift >= 32) return delayMaxSeconds;
  // With a base of 5 and n = 7 this is 5 << 6 = 320, which a ceiling of 300 cuts to 300.
  uint64_t delay = static_cast<uint64_t>(delaySeconds) << shift;
  return delay < delayMaxSeconds ? static_cast<uint32_t>(delay) : delayMaxSeconds;
}

RestartStep DecideRestart(const RestartPolicy& policy, uint32_t shortRuns, uint64_t runMs) {
  if (!IsShortRun(runMs, policy.resetSeconds)) return {RestartAction::kRestartNow, 0, 0};
  // Wrapping to 0 would start the count afresh and miss the limit.
  uint32_t n = shortRuns == UINT32_MAX ? UINT32_MAX : shortRuns + 1;
  if (policy.limit != 0 && n >= policy.limit) return {RestartAction::kGiveUp, n, 0};
  if (policy.delaySeconds == 0) return {RestartAction::kRestartNow, n, 0};
  return {RestartAction::kRestartAfterDelay, n,
          BackoffDelaySeconds(policy.delaySeconds, policy.delayMaxSeconds, n)};
}
