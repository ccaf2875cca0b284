/*
 * Plays scripted processes on the shared clock. A start creates a Process with a planned end,
 * files it under a new id and points a slot at that id; the clock then asks this source through
 * NextChange when something ends, and Apply turns due plans into real ends that signal the slot.
 * Role calls take the clock's lock through Call and are counted, while the record getters use Hold
 * and are not. The private helpers and LaunchOf expect the lock to be held already.
 */
#include "testsupport/fakes/fake_processes.h"

#include <algorithm>

FakeProcesses::FakeProcesses(FakeClock& clock) : clock_(clock) {
  // AddSource does not lock for itself, and Hold keeps this set-up out of the count of role calls.
  auto held = clock_.Hold();
  clock_.AddSource(this);
}

FakeProcesses::Process* FakeProcesses::InSlot(Waitable slot) {
  auto found = slots_.find(slot);
  if (found == slots_.end()) return nullptr;
  auto process = processes_.find(found->second);
  return process == processes_.end() ? nullptr : &process->second;
}

void FakeProcesses::EndProcessAt(Process* process, int64_t at, uint32_t code) {
  if (process->ended) return;
  // The earliest planned end wins, together with its code: an end planned for 900 stays when 1200
  // is asked for, but gives way to 700.
  if (process->endsAt != kNever && process->endsAt <= at) return;
  process->endsAt = at;
  process->endCode = code;
}

void FakeProcesses::Apply(int64_t now) {
  for (auto& entry : processes_) {
    Process& process = entry.second;
    if (!process.ended && process.endsAt != kNever && process.endsAt <= now) {
      process.ended = true;
      process.exitCode = process.endCode;
    }
  }
}

bool FakeProcesses::Signalled(Waitable object, int64_t) {
  Process* process = InSlot(object);
  return process != nullptr && process->ended;
}

int64_t FakeProcesses::NextChange(int64_t now) {
  int64_t next = kNever;
  for (auto& entry : processes_) {
    int64_t at = entry.second.endsAt;
    // Ended processes and ends already due are left out, because the clock needs a time later than
    // now to move to.
    if (entry.second.ended || at == kNever || at <= now) continue;
    if (next == kNever || at < next) next = at;
  }
  return next;
}

const FakeLaunch* FakeProcesses::LaunchOf(uint32_t processId) {
  auto found = processes_.find(processId);
  return found == processes_.end() ? nullptr : found->second.launch;
}

// The stop command ends in its time, and every running launcher that obeys it in its own.
void FakeProcesses::StartStopCommand(Process* process) {
  int64_t now = clock_.now();
  ++stopCommands_;
  if (stopCommandEndsAfterMs != kNever) EndProcessAt(process, now + stopCommandEndsAfterMs, 0);
  for (auto& entry : processes_) {
    Process& launcher = entry.second;
    if (launcher.launch == nullptr || launcher.ended) continue;
    if (launcher.launch->endsAfterStopMs == kNever) continue;
    // A launcher with the default 500 that is told to stop at 3000 ends at 3500, unless its script
    // ends it by then anyway. Stop commands and hooks have no launch and were skipped above.
    EndProcessAt(&launcher, now + launcher.launch->endsAfterStopMs, launcher.launch->stopExitCode);
  }
}

bool FakeProcesses::StartLauncher(Waitable slot, LauncherCommand command, uint32_t* errorCode) {
  auto held = clock_.Call();
  if (command == LauncherCommand::kStart && startFailsWith != 0) {
    *errorCode = startFailsWith;
    return false;
  }
  int64_t now = clock_.now();
  uint32_t id = nextId_++;
  Process process;
  if (command == LauncherCommand::kStart) {
    // The index stays at the last launch once the script runs out: with two launches, the third
    // start uses index 1 again. The script must hold at least one launch, since size() - 1 wraps
    // round on an empty vector.
    const FakeLaunch& launch = launches[std::min(launchCount_, launches.size() - 1)];
    ++launchCount_;
    // The process keeps a pointer into the script, so launches must not be resized or replaced
    // once a launcher has started.
    process.launch = &launch;
    if (launch.endsAfterMs != kNever)
      EndProcessAt(&process, now + launch.endsAfterMs, launch.exitCode);
    clock_.SignalAt(Waitable::kStartEvent,
                    launch.startEventAfterMs == kNever ? kNever : now + launch.startEventAfterMs);
    clock_.SignalAt(Waitable::kMemoryLimitEvent,
                    launch.memoryLimitAfterMs == kNever ? kNever : now + launch.memoryLimitAfterMs);
    launcherStarts_.push_back(now);
  } else {
    StartStopCommand(&process);
  }
  processes_[id] = process;
  slots_[slot] = id;
  // Waiting threads must look again, since the new process may bring an earlier change than those
  // they knew of.
  clock_.Notify();
  return true;
}

bool FakeProcesses::OpenLauncher(Waitable slot, uint32_t processId) {
  auto held = clock_.Call();
  if (processes_.count(processId) == 0) return false;
  slots_[slot] = processId;
  return true;
}

uint32_t FakeProcesses::ProcessIdOf(Waitable slot) {
  auto held = clock_.Call();
  auto found = slots_.find(slot);
  // 0 stands for an empty slot; ids count up from 100.
  return found == slots_.end() ? 0 : found->second;
}

bool FakeProcesses::ExitCodeOf(Waitable slot, uint32_t* exitCode) {
  auto held = clock_.Call();
  // An end due at this very time may not have been applied yet, as no wait has run since. A
  // process started with an end after 0 ms reads as ended here, not as kStillActive.
  Apply(clock_.now());
  Process* process = InSlot(slot);
  if (process == nullptr) return false;
  *exitCode = process->ended ? process->exitCode : kStillActive;
  return true;
}

bool FakeProcesses::TerminateTree(Waitable slot, uint32_t exitCode) {
  auto held = clock_.Call();
  Process* process = InSlot(slot);
  if (process == nullptr) return false;
  // Takes effect at once and replaces the exit code even of a process that has already ended; the
  // termination is recorded either way.
  process->ended = true;
  process->exitCode = exitCode;
  terminations_.push_back({slots_[slot], exitCode});
  clock_.Notify();
  return true;
}

void FakeProcesses::Release(Waitable slot) {
  auto held = clock_.Call();
  // Only the slot is emptied. The process keeps its entry, so OpenLauncher and EndLeftovers still
  // find it by id.
  slots_.erase(slot);
}

uint32_t FakeProcesses::EndLeftovers(uint32_t processId) {
  auto held = clock_.Call();
  leftovers_.push_back(processId);
  const FakeLaunch* launch = LaunchOf(processId);
  return launch == nullptr ? 0 : launch->leftovers;
}

void FakeProcesses::ResetMemoryLimitEvent() {
  auto held = clock_.Call();
  clock_.SignalAt(Waitable::kMemoryLimitEvent, kNever);
}

bool FakeProcesses::StartHook(Waitable slot, Hook hook, uint32_t* errorCode) {
  auto held = clock_.Call();
  auto found = hooks.find(hook);
  *errorCode = found == hooks.end() ? 0 : found->second.startFailsWith;
  // False with error 0 means that no such hook is set; a nonzero error means that the hook is set
  // but scripted to fail.
  if (found == hooks.end() || found->second.startFailsWith != 0) return false;
  int64_t now = clock_.now();
  uint32_t id = nextId_++;
  Process process;
  process.hook = &found->second;
  if (found->second.endsAfterMs != kNever) {
    EndProcessAt(&process, now + found->second.endsAfterMs, found->second.exitCode);
  }
  processes_[id] = process;
  slots_[slot] = id;
  seenHooks_.push_back({hook, true, now});
  clock_.Notify();
  return true;
}

std::string FakeProcesses::EndHook(Waitable slot) {
  auto held = clock_.Call();
  Process* process = InSlot(slot);
  std::string output;
  if (process != nullptr && process->hook != nullptr) {
    output = process->hook->output;
    for (auto& entry : hooks) {
      // The process knows its script but not which hook it was, so the key is found by the
      // script's address in the map.
      if (&entry.second == process->hook) seenHooks_.push_back({entry.first, false, clock_.now()});
    }
  }
  slots_.erase(slot);
  return output;
}

uint32_t FakeProcesses::ReadStopTimeout() {
  auto held = clock_.Call();
  return stopTimeoutMs;
}

void FakeProcesses::EndProcess(uint32_t exitCode) {
  auto held = clock_.Call();
  endedWith_ = exitCode;
}

std::vector<Termination> FakeProcesses::Terminations() {
  auto held = clock_.Hold();
  return terminations_;
}

std::vector<uint32_t> FakeProcesses::LeftoversEnded() {
  auto held = clock_.Hold();
  return leftovers_;
}

std::vector<int64_t> FakeProcesses::LauncherStarts() {
  auto held = clock_.Hold();
  return launcherStarts_;
}

uint32_t FakeProcesses::StopCommandsStarted() {
  auto held = clock_.Hold();
  return stopCommands_;
}

int64_t FakeProcesses::EndedProcessWith() {
  auto held = clock_.Hold();
  return endedWith_;
}

std::vector<SeenHook> FakeProcesses::Hooks() {
  auto held = clock_.Hold();
  return seenHooks_;
}
