/*
 * Runs simulated time for threads that block in Wait. A waiter first checks its set and its
 * deadline; if neither lets it go on and no other joined thread is busy or able to go on, it moves
 * now_ to the next scheduled change, starts the stops due by then and wakes the others. Threads
 * are counted in threadsIn_, so a thread must Join before its waits and Leave after them, or time
 * moves too early or stands still. One mutex guards this state, and the other fakes borrow it
 * through Call and Hold.
 */
#include "testsupport/fakes/fake_clock.h"

#include <algorithm>

FakeClock::FakeClock(std::function<void()> stop) : stop_(std::move(stop)) {}

FakeClock::~FakeClock() { AwaitStops(); }

void FakeClock::RequestStopAt(int64_t atMs) {
  std::lock_guard<std::mutex> guard(lock_);
  stopsAt_.push_back(atMs);
}

void FakeClock::Join() {
  std::lock_guard<std::mutex> guard(lock_);
  ++threadsIn_;
}

void FakeClock::Leave() {
  std::lock_guard<std::mutex> guard(lock_);
  --threadsIn_;
  Notify();
}

void FakeClock::AwaitStops() {
  // The list is swapped out so that the joins run without lock_, which a stop thread needs for
  // Leave. It repeats because a thread being joined may itself wait, move time and so start
  // further stops.
  for (;;) {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> guard(lock_);
      threads.swap(stopThreads_);
    }
    if (threads.empty()) return;
    for (std::thread& thread : threads) thread.join();
  }
}

// The caller holds the run's lock for as long as it keeps the returned object. The mutex is not
// recursive, so no method that locks may be called meanwhile.
std::unique_lock<std::mutex> FakeClock::Call() {
  std::unique_lock<std::mutex> guard(lock_);
  ++calls_;
  return guard;
}

std::unique_lock<std::mutex> FakeClock::Hold() { return std::unique_lock<std::mutex>(lock_); }

void FakeClock::AddSource(FakeWaitSource* source) { sources_.push_back(source); }

void FakeClock::SignalAt(Waitable object, int64_t atMs) { signalledAt_[object] = atMs; }

void FakeClock::Notify() { changed_.notify_all(); }

void FakeClock::MarkStopped() {
  stopped_ = true;
  callsAtStopped_ = calls_;
}

void FakeClock::Apply() {
  for (FakeWaitSource* source : sources_) source->Apply(now_);
}

bool FakeClock::Signalled(Waitable object) {
  auto found = signalledAt_.find(object);
  // An entry made by SignalAt decides alone, even with kNever; sources are asked only about
  // objects without one.
  if (found != signalledAt_.end()) return found->second != kNever && now_ >= found->second;
  return std::any_of(sources_.begin(), sources_.end(),
                     [&](FakeWaitSource* source) { return source->Signalled(object, now_); });
}

uint32_t FakeClock::Ready(const Waitable* set, uint32_t count, bool all) {
  uint32_t signalled = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!Signalled(set[i])) continue;
    if (!all) return i;
    ++signalled;
  }
  return all && signalled == count ? 0 : kWaitFailed;
}

int64_t FakeClock::NextChange() {
  int64_t next = kNever;
  auto consider = [&](int64_t at) {
    if (at != kNever && at > now_ && (next == kNever || at < next)) next = at;
  };
  for (FakeWaitSource* source : sources_) consider(source->NextChange(now_));
  for (const auto& entry : signalledAt_) consider(entry.second);
  // A stop time already past is moved just ahead of now_: a stop at 200 seen at 500 gives 501.
  for (int64_t at : stopsAt_) consider(at < now_ ? now_ + 1 : at);
  return next;
}

uint64_t FakeClock::TickCount() {
  auto held = Call();
  return static_cast<uint64_t>(now_);
}

bool FakeClock::CanGoOn(const Waiter& waiter) {
  return Ready(waiter.set, waiter.count, waiter.all) != kWaitFailed ||
         (waiter.deadline != kNever && now_ >= waiter.deadline);
}

uint32_t FakeClock::Wait(const Waitable* set, uint32_t count, bool all, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> guard = Call();
  Waiter me{set, count, all, timeoutMs == kWaitForever ? kNever : now_ + timeoutMs};
  waiters_.push_back(&me);
  uint32_t result = kWaitFailed;
  for (;;) {
    Apply();
    result = Ready(set, count, all);
    if (result != kWaitFailed) break;
    if (me.deadline != kNever && now_ >= me.deadline) {
      result = kWaitTimedOut;
      break;
    }
    // Time stands still while another thread of the run is busy or about to go on.
    bool othersBusy = waiters_.size() < static_cast<size_t>(threadsIn_) ||
                      std::any_of(waiters_.begin(), waiters_.end(),
                                  [&](const Waiter* w) { return w != &me && CanGoOn(*w); });
    if (othersBusy) {
      changed_.wait(guard);
      continue;
    }
    int64_t next = NextChange();
    for (const Waiter* w : waiters_) {
      // The earliest deadline of any waiter limits the step: with a change at 5000 and a deadline
      // at 2000, time moves to 2000.
      if (w->deadline != kNever && (next == kNever || w->deadline < next)) next = w->deadline;
    }
    if (next == kNever) {
      // Nothing scheduled could wake anyone, so the wait gives up and returns kWaitFailed instead
      // of hanging the test.
      deadlocked_ = true;
      break;
    }
    now_ = next;
    auto due = std::remove_if(stopsAt_.begin(), stopsAt_.end(), [&](int64_t at) {
      if (at > now_) return false;
      // Counted before the thread runs, so time cannot pass this moment until the stop sequence
      // waits or leaves.
      ++threadsIn_;
      stopThreads_.emplace_back([this] {
        stop_();
        Leave();
      });
      return true;
    });
    stopsAt_.erase(due, stopsAt_.end());
    Notify();
  }
  waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &me));
  Notify();
  return result;
}

int64_t FakeClock::Now() {
  std::lock_guard<std::mutex> guard(lock_);
  return now_;
}

uint32_t FakeClock::CallsAfterStopped() {
  std::lock_guard<std::mutex> guard(lock_);
  return stopped_ ? static_cast<uint32_t>(calls_ - callsAtStopped_) : 0;
}

bool FakeClock::Deadlocked() {
  std::lock_guard<std::mutex> guard(lock_);
  return deadlocked_;
}
