// Waiting for a service to reach a state. The service sets the pace of the steps: each
// step lasts half the wait hint read at its start and prints a progress dot at its start,
// and the wait gives up only when the check point has not moved over two steps in a row,
// compared at the steps' ends. Inside a step the state is queried every kServicePollMs,
// so that a service reaching the state ends its step, and the wait, within that time
// instead of at the end of a sleep that may last many seconds. Pure: the steps that touch
// the system are passed in.
#ifndef ZANDREL_SERVICE_ADMIN_SERVICE_WAIT_H_
#define ZANDREL_SERVICE_ADMIN_SERVICE_WAIT_H_

#include <cstdint>

// The longest sleep between two queries inside a step: short beside the 25 ms within
// which a command is to return once the state is reached, while a query costs a fraction
// of a millisecond.
constexpr uint32_t kServicePollMs = 10;

// The fields of a service status that the wait looks at.
struct ServiceProgress {
  uint32_t state = 0;
  uint32_t checkPoint = 0;
  uint32_t waitHint = 0;
};

// What the wait does to the world: print a progress dot, read the clock, sleep, query.
class ServiceWaitSteps {
 public:
  virtual ~ServiceWaitSteps() = default;
  virtual void PrintDot() = 0;
  // Milliseconds on a clock that may wrap around at 2^32.
  virtual uint32_t NowMs() = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
  // Refreshes |progress|; a failed query leaves it as it was.
  virtual void Query(ServiceProgress* progress) = 0;
};

// Waits from |progress| (the status the preceding call returned) until |targetState|.
// True when it was reached; false when the service stopped making progress first. A
// service that keeps advancing its check point is waited for without limit. A wait hint
// of 0 makes steps without a sleep: one query each. Polls every kServicePollMs.
bool WaitForServiceState(uint32_t targetState, ServiceProgress* progress,
                         ServiceWaitSteps* steps);

// The same with a query at least every |pollMs| (above 0) inside a step.
bool WaitForServiceStateEvery(uint32_t pollMs, uint32_t targetState, ServiceProgress* progress,
                              ServiceWaitSteps* steps);

#endif  // ZANDREL_SERVICE_ADMIN_SERVICE_WAIT_H_
