// A SupervisionClock for the native tests, and the run's core that the other fakes share:
// its time, its one lock, the signal times of what it waits on, and its threads. Time
// moves only when every thread of the run waits, straight to the next thing that happens,
// so a minute-long time-out takes no time and every run goes the same way. Stops are
// requested at a time of the script, on a thread of their own, as the control handler
// would.
#ifndef ZANDREL_TESTSUPPORT_FAKES_FAKE_CLOCK_H_
#define ZANDREL_TESTSUPPORT_FAKES_FAKE_CLOCK_H_

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "service/runtime/supervision/clock.h"

constexpr int64_t kNever = -1;

// A fake that holds waitable objects of its own (the processes' slots) and when they
// change. Called under the clock's lock.
class FakeWaitSource {
 public:
  virtual ~FakeWaitSource() = default;
  virtual bool Signalled(Waitable object, int64_t now) = 0;
  // The next time after |now| at which one of its objects changes; kNever: none.
  virtual int64_t NextChange(int64_t now) = 0;
  // What is due at |now| happens.
  virtual void Apply(int64_t now) = 0;
};

class FakeClock : public SupervisionClock {
 public:
  // Stops run |stop| (the run's stop sequence) on a thread of their own.
  explicit FakeClock(std::function<void()> stop = [] {});
  ~FakeClock() override;

  // Stops requested at these times.
  void RequestStopAt(int64_t atMs);

  // The calling thread takes part in the run (the loop's thread); Leave when it is done.
  void Join();
  void Leave();
  // Returns once every stop thread has ended.
  void AwaitStops();

  // The record.
  int64_t Now();
  // Role calls made after the last stopped report; whether a wait was still under way
  // when the run ended.
  uint32_t CallsAfterStopped();
  bool Deadlocked();

  uint64_t TickCount() override;
  uint32_t Wait(const Waitable* set, uint32_t count, bool all, uint32_t timeoutMs) override;

  // For the other fakes. Call: one role call, under the run's lock, counted. Hold: the
  // lock only, for reading a record.
  std::unique_lock<std::mutex> Call();
  std::unique_lock<std::mutex> Hold();
  // The rest under the lock. |source| stays until the clock ends.
  void AddSource(FakeWaitSource* source);
  int64_t now() const { return now_; }
  // |object| is signalled from |atMs| on (kNever: not at all).
  void SignalAt(Waitable object, int64_t atMs);
  // Something a waiter waits on may have changed.
  void Notify();
  // The run's stopped report is made now; the calls' count at the last one.
  void MarkStopped();
  uint64_t calls() const { return calls_; }
  int64_t StoppedAtCall() const { return stopped_ ? static_cast<int64_t>(callsAtStopped_) : -1; }

 private:
  struct Waiter {
    const Waitable* set;
    uint32_t count;
    bool all;
    int64_t deadline;
  };

  // All under lock_.
  bool CanGoOn(const Waiter& waiter);
  void Apply();
  bool Signalled(Waitable object);
  uint32_t Ready(const Waitable* set, uint32_t count, bool all);
  int64_t NextChange();

  std::function<void()> stop_;
  std::mutex lock_;
  std::condition_variable changed_;
  int64_t now_ = 0;
  int threadsIn_ = 0;
  std::vector<Waiter*> waiters_;
  bool deadlocked_ = false;
  std::vector<int64_t> stopsAt_;
  std::vector<std::thread> stopThreads_;
  std::map<Waitable, int64_t> signalledAt_;
  std::vector<FakeWaitSource*> sources_;
  uint64_t calls_ = 0;
  uint64_t callsAtStopped_ = 0;
  bool stopped_ = false;
};

#endif  // ZANDREL_TESTSUPPORT_FAKES_FAKE_CLOCK_H_
