/*
 * Plays the whole outside world of a supervision run in one object: clock, events, processes,
 * hooks, capture, probe and status, all under a single lock. Role methods lock, count themselves
 * through Called, change the scripted state and, where a waiter could be affected, call Notify.
 * Wait is the engine: when no joined thread can go on, it moves now_ to the next scheduled change
 * or deadline and starts the stops that are due. The script is read as the run goes, so it must be
 * set beforehand, and the getters return copies of the record without counting as calls.
 */
#include "testsupport/fakes/fake_supervision_host.h"

#include <algorithm>
#include <chrono>

#include "service/runtime/status/status_rules.h"

bool SeenStatus::operator==(const SeenStatus& other) const {
  return state == other.state && win32ExitCode == other.win32ExitCode &&
         specificExitCode == other.specificExitCode && waitHint == other.waitHint &&
         atMs == other.atMs;
}

void RecordingSink::Report(uint16_t type, uint32_t id, const char* const* strings, int count) {
  SeenEvent event{type, id, {}};
  // A null string is recorded as an empty one, so the positions of the others stay as they were
  // reported.
  for (int i = 0; i < count; ++i) event.strings.push_back(strings[i] ? strings[i] : "");
  std::lock_guard<std::mutex> guard(lock_);
  events_.push_back(event);
}

std::vector<SeenEvent> RecordingSink::Events() {
  std::lock_guard<std::mutex> guard(lock_);
  return events_;
}

FakeSupervisionHost::FakeSupervisionHost(std::function<void()> stop) : stop_(std::move(stop)) {}

FakeSupervisionHost::~FakeSupervisionHost() {
  // Stop threads go first, because their stop sequence and Leave still use this object. The
  // probe's thread is ended after that, since destroying a std::thread that is still joinable
  // would terminate the program.
  AwaitStops();
  probeQuit_ = true;
  if (probe_.joinable()) probe_.join();
}

void FakeSupervisionHost::RequestStopAt(int64_t atMs) {
  std::lock_guard<std::mutex> guard(lock_);
  stopsAt_.push_back(atMs);
}

void FakeSupervisionHost::Join() {
  std::lock_guard<std::mutex> guard(lock_);
  ++threadsIn_;
}

void FakeSupervisionHost::Leave() {
  std::lock_guard<std::mutex> guard(lock_);
  --threadsIn_;
  // One busy thread fewer may be just what a waiter needs before it can move time on, so it must
  // be woken to check.
  Notify();
}

void FakeSupervisionHost::AwaitStops() {
  for (;;) {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Taking the threads out under the lock and joining them without it lets them finish, as
      // they lock in Leave. Another round follows because their waits may have started more stops;
      // an empty list ends it.
      threads.swap(stopThreads_);
    }
    if (threads.empty()) return;
    for (std::thread& thread : threads) thread.join();
  }
}

void FakeSupervisionHost::Notify() { changed_.notify_all(); }

// Expects the lock to be held. The count orders calls that share one simulated time, which now_
// alone could not do.
void FakeSupervisionHost::Called() { ++calls_; }

// Goes from slot to id to process, and gives null for an empty slot. The pointer is for use under
// the lock.
FakeSupervisionHost::Process* FakeSupervisionHost::InSlot(Waitable slot) {
  auto found = slots_.find(slot);
  if (found == slots_.end()) return nullptr;
  auto process = processes_.find(found->second);
  return process == processes_.end() ? nullptr : &process->second;
}

void FakeSupervisionHost::EndProcessAt(Process* process, int64_t at, uint32_t code) {
  if (process->ended) return;
  // A later end never replaces an earlier one: a launcher due to end at 2000 with code 3 keeps
  // both when a stop asks for 2500.
  if (process->endsAt != kNever && process->endsAt <= at) return;
  process->endsAt = at;
  process->endCode = code;
}

void FakeSupervisionHost::Apply() {
  for (auto& entry : processes_) {
    Process& process = entry.second;
    // Compares with <=, so an end whose time was passed over is still carried out.
    if (!process.ended && process.endsAt != kNever && process.endsAt <= now_) {
      process.ended = true;
      process.exitCode = process.endCode;
    }
  }
}

// Events are either plain flags or times from which they count as signalled; other objects are
// process slots. A slot's process counts once ended is set, which is why Wait calls Apply first.
bool FakeSupervisionHost::Signalled(Waitable object) {
  switch (object) {
    case Waitable::kStopEvent:
      return stopEvent_;
    case Waitable::kStartEvent:
      return startEventAt_ != kNever && now_ >= startEventAt_;
    case Waitable::kHungEvent:
      return hungAt_ != kNever && now_ >= hungAt_;
    case Waitable::kLoopEnded:
      return loopEnded_;
    case Waitable::kMemoryLimitEvent:
      return memoryLimitAt_ != kNever && now_ >= memoryLimitAt_;
    default: {
      Process* process = InSlot(object);
      return process != nullptr && process->ended;
    }
  }
}

uint32_t FakeSupervisionHost::Ready(const Waitable* set, uint32_t count, bool all) {
  uint32_t signalled = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!Signalled(set[i])) continue;
    // A wait for any object returns the lowest signalled index, so the order of the set is its
    // priority.
    if (!all) return i;
    ++signalled;
  }
  // A wait for all returns 0 when the count is full. kWaitFailed here means "not yet", and callers
  // within this class treat it so.
  return all && signalled == count ? 0 : kWaitFailed;
}

int64_t FakeSupervisionHost::NextChange() {
  int64_t next = kNever;
  auto consider = [&](int64_t at) {
    // Only times after now_ count, for otherwise the clock could stay where it is or step back.
    if (at != kNever && at > now_ && (next == kNever || at < next)) next = at;
  };
  for (auto& entry : processes_) {
    if (!entry.second.ended) consider(entry.second.endsAt);
  }
  consider(startEventAt_);
  consider(hungAt_);
  consider(memoryLimitAt_);
  // An overdue stop still has to run, so it is placed one step ahead: asked for at 300 when now_
  // is 800, it comes at 801.
  for (int64_t at : stopsAt_) consider(at < now_ ? now_ + 1 : at);
  return next;
}

uint64_t FakeSupervisionHost::TickCount() {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  return static_cast<uint64_t>(now_);
}

// Tells whether a waiter would return if it ran now, by the same two tests that Wait makes: its
// set is ready or its deadline is reached.
bool FakeSupervisionHost::CanGoOn(const Waiter& waiter) {
  return Ready(waiter.set, waiter.count, waiter.all) != kWaitFailed ||
         (waiter.deadline != kNever && now_ >= waiter.deadline);
}

uint32_t FakeSupervisionHost::Wait(const Waitable* set, uint32_t count, bool all,
                                   uint32_t timeoutMs) {
  std::unique_lock<std::mutex> guard(lock_);
  Called();
  // At 1500, a time-out of 20000 gives the deadline 21500. A wait for ever has none and ends only
  // through its objects or a deadlock.
  Waiter me{set, count, all, timeoutMs == kWaitForever ? kNever : now_ + timeoutMs};
  waiters_.push_back(&me);
  uint32_t result = kWaitFailed;
  for (;;) {
    Apply();
    // The objects are tested before the deadline, so something signalled at the very moment of the
    // time-out wins over kWaitTimedOut.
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
    // Fewer waiters than joined threads means that one is still working, and a waiter that can go
    // on has yet to wake. Moving time in either case would make the run depend on thread
    // scheduling.
    if (othersBusy) {
      // Gives up the lock while asleep and holds it again afterwards. Every condition is then
      // tested afresh, so a spurious wake-up does no harm.
      changed_.wait(guard);
      continue;
    }
    int64_t next = NextChange();
    for (const Waiter* w : waiters_) {
      // Other threads' deadlines count too: if this one waits until 9000 and another until 4000,
      // time may not jump past 4000.
      if (w->deadline != kNever && (next == kNever || w->deadline < next)) next = w->deadline;
    }
    if (next == kNever) {
      // No change, stop or deadline lies ahead, so no thread could ever wake. The result is still
      // kWaitFailed, which is what the caller gets.
      deadlocked_ = true;
      break;
    }
    now_ = next;
    auto due = std::remove_if(stopsAt_.begin(), stopsAt_.end(), [&](int64_t at) {
      if (at > now_) return false;
      // The stop thread joins the run here, under the lock, rather than when it first runs.
      // Otherwise time could move on before its stop sequence had begun.
      ++threadsIn_;
      stopThreads_.emplace_back([this] {
        // Runs on the new thread without the lock, so the stop sequence can call this object's
        // methods. Leave then balances the count made above.
        stop_();
        Leave();
      });
      return true;
    });
    // remove_if only moves the stops to be kept to the front; the erase drops the rest, so a stop
    // is started once.
    stopsAt_.erase(due, stopsAt_.end());
    Notify();
  }
  // me lives on this stack frame, so its pointer must be gone from waiters_ before returning. The
  // list is also shorter now, which makes this thread count as busy again.
  waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &me));
  Notify();
  return result;
}

void FakeSupervisionHost::ReportStatus(uint32_t state, uint32_t win32ExitCode,
                                       uint32_t specificExitCode, uint32_t waitHint) {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  statuses_.push_back({state, win32ExitCode, specificExitCode, waitHint, now_});
  if (state == kStateStopped) {
    stopped_ = true;
    // Set after Called, so the report itself is not counted as a later call. A further stopped
    // report moves the mark.
    callsAtStopped_ = calls_;
    // StopProbe joins the thread, so a joinable one means that the probe had not been stopped when
    // this report came.
    probeRanAtStopped_ = probe_.joinable();
  }
}

void FakeSupervisionHost::PrintLine(const char* text) {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  lines_.push_back(text);
}

bool FakeSupervisionHost::CreateRunEvents(uint32_t*) {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  eventsMade_ = true;
  // Clears what an earlier run may have left, so that a new run does not begin stopped or started.
  stopEvent_ = false;
  startEventAt_ = kNever;
  return true;
}

void FakeSupervisionHost::SetStopEvent() {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  // Without made events the call is counted but signals nothing.
  if (eventsMade_) stopEvent_ = true;
  Notify();
}

void FakeSupervisionHost::ResetStartEvent() {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  startEventAt_ = kNever;
}

void FakeSupervisionHost::CloseRunEvents() {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  eventsMade_ = false;
}

void FakeSupervisionHost::SignalLoopEnded() {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  loopEnded_ = true;
  Notify();
}

bool FakeSupervisionHost::StartLauncher(Waitable slot, LauncherCommand command,
                                        uint32_t* errorCode) {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  if (command == LauncherCommand::kStart && startFailsWith != 0) {
    *errorCode = startFailsWith;
    // A failed start uses up no id and no launch, and is missing from the recorded starts. Stop
    // commands are not affected by startFailsWith.
    return false;
  }
  uint32_t id = nextId_++;
  Process process;
  if (command == LauncherCommand::kStart) {
    // Past the end of the script the last launch is used again: with three launches, the fifth
    // start takes index 2. At least one launch must be set, or the index has nothing to refer to.
    const FakeLaunch& launch = launches[std::min(launchCount_, launches.size() - 1)];
    ++launchCount_;
    process.launch = &launch;
    if (launch.endsAfterMs != kNever) EndProcessAt(&process, now_ + launch.endsAfterMs, launch.exitCode);
    // Replaces the time of the launch before, so a start event left from that one cannot answer
    // for this one.
    startEventAt_ = launch.startEventAfterMs == kNever ? kNever : now_ + launch.startEventAfterMs;
    memoryLimitAt_ =
        launch.memoryLimitAfterMs == kNever ? kNever : now_ + launch.memoryLimitAfterMs;
    launcherStarts_.push_back(now_);
  } else {
    ++stopCommands_;
    if (stopCommandEndsAfterMs != kNever) EndProcessAt(&process, now_ + stopCommandEndsAfterMs, 0);
    for (auto& entry : processes_) {
      Process& launcher = entry.second;
      // Skips hooks and stop commands, which have no launch, and launchers that have already
      // ended.
      if (launcher.launch == nullptr || launcher.ended) continue;
      if (launcher.launch->endsAfterStopMs == kNever) continue;
      // With endsAfterStopMs at 700, a stop command at 4000 plans the launcher's end for 4700,
      // unless an earlier end is already planned.
      EndProcessAt(&launcher, now_ + launcher.launch->endsAfterStopMs,
                   launcher.launch->stopExitCode);
    }
  }
  processes_[id] = process;
  // Whatever the slot pointed to before is replaced, but that process stays in processes_ under
  // its id.
  slots_[slot] = id;
  Notify();
  return true;
}

bool FakeSupervisionHost::OpenLauncher(Waitable slot, uint32_t processId) {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  // Any process this fake has started can be opened by its id, even after it ended or its slot was
  // released.
  if (processes_.count(processId) == 0) return false;
  slots_[slot] = processId;
  return true;
}

uint32_t FakeSupervisionHost::ProcessIdOf(Waitable slot) {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  auto found = slots_.find(slot);
  return found == slots_.end() ? 0 : found->second;
}

bool FakeSupervisionHost::ExitCodeOf(Waitable slot, uint32_t* exitCode) {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  // Carries out ends that have come due since the last wait, so the answer fits the current time.
  Apply();
  Process* process = InSlot(slot);
  if (process == nullptr) return false;
  *exitCode = process->ended ? process->exitCode : kStillActive;
  return true;
}

bool FakeSupervisionHost::TerminateTree(Waitable slot, uint32_t exitCode) {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  Process* process = InSlot(slot);
  if (process == nullptr) return false;
  // The end is immediate and ignores the script, so waiters on this slot can go on without time
  // moving.
  process->ended = true;
  process->exitCode = exitCode;
  terminations_.push_back({slots_[slot], exitCode});
  Notify();
  return true;
}

void FakeSupervisionHost::Release(Waitable slot) {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  slots_.erase(slot);
}

uint32_t FakeSupervisionHost::EndLeftovers(uint32_t processId) {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  // The request is recorded even for an id that is unknown or not a launcher's, for which the
  // answer is 0.
  leftovers_.push_back(processId);
  auto found = processes_.find(processId);
  if (found == processes_.end() || found->second.launch == nullptr) return 0;
  return found->second.launch->leftovers;
}

bool FakeSupervisionHost::StartHook(Waitable slot, Hook hook, uint32_t* errorCode) {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  auto found = hooks.find(hook);
  *errorCode = found == hooks.end() ? 0 : found->second.startFailsWith;
  // An unset hook gives false with error 0, which tells it apart from one scripted to fail with a
  // code of its own.
  if (found == hooks.end() || found->second.startFailsWith != 0) return false;
  uint32_t id = nextId_++;
  Process process;
  process.hook = &found->second;
  if (found->second.endsAfterMs != kNever) {
    EndProcessAt(&process, now_ + found->second.endsAfterMs, found->second.exitCode);
  }
  processes_[id] = process;
  slots_[slot] = id;
  seenHooks_.push_back({hook, true, now_});
  Notify();
  return true;
}

std::string FakeSupervisionHost::EndHook(Waitable slot) {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  Process* process = InSlot(slot);
  std::string output;
  if (process != nullptr && process->hook != nullptr) {
    output = process->hook->output;
    for (auto& entry : hooks) {
      // Matching by address finds which hook the process ran. The recorded end is the time of this
      // call, not the time the process ended.
      if (&entry.second == process->hook) seenHooks_.push_back({entry.first, false, now_});
    }
  }
  // The slot is emptied even if it held no hook, and the output is then an empty string.
  slots_.erase(slot);
  return output;
}

std::vector<SeenHook> FakeSupervisionHost::Hooks() {
  std::lock_guard<std::mutex> guard(lock_);
  return seenHooks_;
}

void FakeSupervisionHost::ResetMemoryLimitEvent() {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  memoryLimitAt_ = kNever;
}

void FakeSupervisionHost::StartCapture() {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
}

void FakeSupervisionHost::StopCapture() {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
}

void FakeSupervisionHost::WriteWrapperLine(const WrapperLine& line) {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  wrapperLines_.push_back(line);
}

bool FakeSupervisionHost::StartProbe(uint32_t processId) {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  // With the probe off, the start still counts as a call and succeeds, but no hang is scheduled.
  if (!probeOn) return true;
  Process* launcher = processes_.count(processId) ? &processes_[processId] : nullptr;
  int64_t after = launcher && launcher->launch ? launcher->launch->hungAfterStartMs : kNever;
  // The time runs from this call: started at 1200 with 3000 in the script, the launcher counts as
  // hung from 4200.
  hungAt_ = after == kNever ? kNever : now_ + after;
  // A thread that is still running is kept, so a second start changes only the time of the hang.
  if (probeThread && !probe_.joinable()) {
    probeQuit_ = false;
    // Like the real probe: it works on the run's memory until it is stopped.
    probe_ = std::thread([this] {
      while (!probeQuit_) {
        ++probeTouches_;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  return true;
}

void FakeSupervisionHost::StopProbe() {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  hungAt_ = kNever;
  if (probe_.joinable()) {
    probeQuit_ = true;
    // The lock is held during the join. That works because the thread's loop does not lock, and it
    // ends within about one sleep once the flag is set.
    probe_.join();
  }
}

void FakeSupervisionHost::ReportHung() {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  ++hungReports_;
}

uint32_t FakeSupervisionHost::ReadStopTimeout() {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  return stopTimeoutMs;
}

void FakeSupervisionHost::EndProcess(uint32_t exitCode) {
  std::lock_guard<std::mutex> guard(lock_);
  Called();
  // Only records the code; the test's own process goes on, so calls made after this one are still
  // seen.
  endedWith_ = exitCode;
}

int64_t FakeSupervisionHost::Now() {
  std::lock_guard<std::mutex> guard(lock_);
  return now_;
}

std::vector<SeenStatus> FakeSupervisionHost::Statuses() {
  std::lock_guard<std::mutex> guard(lock_);
  return statuses_;
}

std::vector<Termination> FakeSupervisionHost::Terminations() {
  std::lock_guard<std::mutex> guard(lock_);
  return terminations_;
}

std::vector<std::string> FakeSupervisionHost::Lines() {
  std::lock_guard<std::mutex> guard(lock_);
  return lines_;
}

std::vector<uint32_t> FakeSupervisionHost::LeftoversEnded() {
  std::lock_guard<std::mutex> guard(lock_);
  return leftovers_;
}

std::vector<WrapperLine> FakeSupervisionHost::WrapperLines() {
  std::lock_guard<std::mutex> guard(lock_);
  return wrapperLines_;
}

std::vector<int64_t> FakeSupervisionHost::LauncherStarts() {
  std::lock_guard<std::mutex> guard(lock_);
  return launcherStarts_;
}

uint32_t FakeSupervisionHost::StopCommandsStarted() {
  std::lock_guard<std::mutex> guard(lock_);
  return stopCommands_;
}

int64_t FakeSupervisionHost::EndedProcessWith() {
  std::lock_guard<std::mutex> guard(lock_);
  return endedWith_;
}

uint32_t FakeSupervisionHost::CallsAfterStopped() {
  std::lock_guard<std::mutex> guard(lock_);
  // With the last stopped report as call 50 and 53 calls in all, the answer is 3; without such a
  // report it is 0.
  return stopped_ ? static_cast<uint32_t>(calls_ - callsAtStopped_) : 0;
}

bool FakeSupervisionHost::ProbeRanAtStopped() {
  std::lock_guard<std::mutex> guard(lock_);
  return probeRanAtStopped_;
}

bool FakeSupervisionHost::Deadlocked() {
  std::lock_guard<std::mutex> guard(lock_);
  return deadlocked_;
}

uint32_t FakeSupervisionHost::HungReports() {
  std::lock_guard<std::mutex> guard(lock_);
  return hungReports_;
}
