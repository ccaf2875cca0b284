#include "service/admin/service_wait.h"

namespace {

// One step: a dot, then a query at least every |pollMs| until the step's length has
// passed on the clock or a query shows |targetState|. True when the check point at the
// step's end differs from the one at its start.
bool StepShowsProgress(uint32_t pollMs, uint32_t targetState, ServiceProgress* progress,
                       ServiceWaitSteps* steps) {
  const uint32_t checkPoint = progress->checkPoint;
  steps->PrintDot();
  // A step begun in the target state has nothing left to wait for: it only makes the
  // query that judges the check point.
  const uint32_t length = progress->state == targetState ? 0 : progress->waitHint >> 1;
  const uint32_t start = steps->NowMs();
  uint32_t elapsed = 0;
  do {
    const uint32_t left = length - elapsed;
    steps->Sleep(left < pollMs ? left : pollMs);
    steps->Query(progress);
    elapsed = steps->NowMs() - start;  // unsigned: right across the clock's wrap
  } while (progress->state != targetState && elapsed < length);
  return progress->checkPoint != checkPoint;
}

}  // namespace

bool WaitForServiceState(uint32_t targetState, ServiceProgress* progress,
                         ServiceWaitSteps* steps) {
  return WaitForServiceStateEvery(kServicePollMs, targetState, progress, steps);
}

bool WaitForServiceStateEvery(uint32_t pollMs, uint32_t targetState, ServiceProgress* progress,
                              ServiceWaitSteps* steps) {
  if (progress->state == targetState) return true;
  for (;;) {
    // A service gets a second chance to show progress before it counts as stalled.
    if (!StepShowsProgress(pollMs, targetState, progress, steps) &&
        !StepShowsProgress(pollMs, targetState, progress, steps)) {
      return progress->state == targetState;
    }
    if (progress->state == targetState) return true;
  }
}
