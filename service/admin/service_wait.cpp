#include "service/admin/service_wait.h"

namespace {

// One dot, half a wait hint of sleep, one query; true when the check point moved.
bool StepShowsProgress(uint32_t checkPoint, ServiceProgress* progress, ServiceWaitSteps* steps) {
  steps->PrintDot();
  steps->Sleep(progress->waitHint >> 1);
  steps->Query(progress);
  return progress->checkPoint != checkPoint;
}

}  // namespace

bool WaitForServiceState(uint32_t targetState, ServiceProgress* progress,
                         ServiceWaitSteps* steps) {
  if (progress->state == targetState) return true;
  for (;;) {
    uint32_t checkPoint = progress->checkPoint;
    // A service gets a second chance to show progress before it counts as stalled.
    if (!StepShowsProgress(checkPoint, progress, steps) &&
        !StepShowsProgress(checkPoint, progress, steps)) {
      return progress->state == targetState;
    }
    if (progress->state == targetState) return true;
  }
}
