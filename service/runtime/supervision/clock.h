// The supervision's clock: the time, and the waits over what the run waits on. Every part
// that waits (the loop, the stops, the hooks) waits here, so that the native tests run
// whole service runs on a clock of their own.
#ifndef ZANDREL_SERVICE_RUNTIME_SUPERVISION_CLOCK_H_
#define ZANDREL_SERVICE_RUNTIME_SUPERVISION_CLOCK_H_

#include <cstdint>

// What the runtime waits on. The events belong to the run (kLoopEnded is set once the
// loop has returned); each process slot holds at most one process and is used by one
// thread only: kLauncher and kHungStopCommand by the loop, kStoppingLauncher (the running
// launcher, opened again) and kStopCommand by the stop sequence.
enum class Waitable : uint8_t {
  kStopEvent,
  kStartEvent,
  kHungEvent,
  kLoopEnded,
  kLauncher,
  kHungStopCommand,
  kStoppingLauncher,
  kStopCommand,
  kMemoryLimitEvent,  // set when the launcher's job passed JobMemoryLimitMB
  kHook,              // the hook the loop runs now
  kStopHook,          // the hook the stop sequence runs now
};

// Wait results besides the index of the object that ended the wait.
constexpr uint32_t kWaitTimedOut = 0x102;
constexpr uint32_t kWaitFailed = 0xFFFFFFFF;
constexpr uint32_t kWaitForever = 0xFFFFFFFF;

class SupervisionClock {
 public:
  virtual ~SupervisionClock() = default;

  // Milliseconds on a clock that never goes back.
  virtual uint64_t TickCount() = 0;
  // Waits until one of the |count| objects of |set| (all of them with |all|) is signalled
  // or |timeoutMs| (kWaitForever) passed. Returns the index of the object, the lowest
  // when several are; kWaitTimedOut; or kWaitFailed.
  virtual uint32_t Wait(const Waitable* set, uint32_t count, bool all, uint32_t timeoutMs) = 0;
};

#endif  // ZANDREL_SERVICE_RUNTIME_SUPERVISION_CLOCK_H_
