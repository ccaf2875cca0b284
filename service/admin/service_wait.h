// Waiting for a service to reach a state, following the service's own pace: each step
// sleeps half the wait hint it last reported and gives up only when two queries in a row
// show no progress of its check point. Pure: the steps that touch the system are passed in.
#ifndef ZANDREL_SERVICE_ADMIN_SERVICE_WAIT_H_
#define ZANDREL_SERVICE_ADMIN_SERVICE_WAIT_H_

#include <cstdint>

// The fields of a service status that the wait looks at.
struct ServiceProgress {
  uint32_t state = 0;
  uint32_t checkPoint = 0;
  uint32_t waitHint = 0;
};

// What one wait step does to the world: print a progress dot, sleep, query the status.
class ServiceWaitSteps {
 public:
  virtual ~ServiceWaitSteps() = default;
  virtual void PrintDot() = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
  // Refreshes |progress|; a failed query leaves it as it was.
  virtual void Query(ServiceProgress* progress) = 0;
};

// Waits from |progress| (the status the preceding call returned) until |targetState|.
// True when it was reached; false when the service stopped making progress first. A
// service that keeps advancing its check point is waited for without limit.
bool WaitForServiceState(uint32_t targetState, ServiceProgress* progress,
                         ServiceWaitSteps* steps);

#endif  // ZANDREL_SERVICE_ADMIN_SERVICE_WAIT_H_
