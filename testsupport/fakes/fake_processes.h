// The processes role for the native tests: scripted launchers, stop commands and hooks on
// the fake clock, and a record of what was done to them.
#ifndef ZANDREL_TESTSUPPORT_FAKES_FAKE_PROCESSES_H_
#define ZANDREL_TESTSUPPORT_FAKES_FAKE_PROCESSES_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "service/runtime/supervision/processes.h"
#include "testsupport/fakes/fake_clock.h"

// What one start of the launcher does, in milliseconds after its start.
struct FakeLaunch {
  int64_t startEventAfterMs = 1000;  // kNever: it never signals its start
  int64_t endsAfterMs = kNever;      // ends by itself with exitCode
  uint32_t exitCode = 0;
  // After its stop command started, it ends with stopExitCode this much later; kNever:
  // it ignores the stop.
  int64_t endsAfterStopMs = 500;
  uint32_t stopExitCode = 0;
  // With the probe on: its server counts as hung this long after the start event.
  int64_t hungAfterStartMs = kNever;
  // Its job passes JobMemoryLimitMB this long after its start (kNever: never).
  int64_t memoryLimitAfterMs = kNever;
  // What EndLeftovers finds left after it.
  uint32_t leftovers = 0;
};

// What one hook does each time it runs.
struct FakeHook {
  int64_t endsAfterMs = 0;  // kNever: it hangs until it is ended
  uint32_t exitCode = 0;
  std::string output;
  uint32_t startFailsWith = 0;  // nonzero: it cannot be started, with this error
};

// A hook's start or end as the fake saw it.
struct SeenHook {
  Hook hook;
  bool started;  // false: its end (EndHook)
  int64_t atMs;
};

struct Termination {
  uint32_t processId, exitCode;
};

class FakeProcesses : public SupervisionProcesses, private FakeWaitSource {
 public:
  explicit FakeProcesses(FakeClock& clock);

  // The script, set before the run. Starts past the last launch repeat it.
  std::vector<FakeLaunch> launches;
  uint32_t stopTimeoutMs = 20000;
  // The stop command ends this long after it started; kNever: it hangs.
  int64_t stopCommandEndsAfterMs = 300;
  // Starts of the start command fail with this code; 0: they succeed.
  uint32_t startFailsWith = 0;
  // The hooks that are set; the others are not.
  std::map<Hook, FakeHook> hooks;

  // The record.
  std::vector<Termination> Terminations();
  std::vector<uint32_t> LeftoversEnded();
  std::vector<int64_t> LauncherStarts();  // the times of the start command's starts
  uint32_t StopCommandsStarted();
  int64_t EndedProcessWith();  // -1: EndProcess was not called
  std::vector<SeenHook> Hooks();

  // Under the clock's lock: the launch of the launcher |processId|; null for none.
  const FakeLaunch* LaunchOf(uint32_t processId);

  bool StartLauncher(Waitable slot, LauncherCommand command, uint32_t* errorCode) override;
  bool OpenLauncher(Waitable slot, uint32_t processId) override;
  uint32_t ProcessIdOf(Waitable slot) override;
  bool ExitCodeOf(Waitable slot, uint32_t* exitCode) override;
  bool TerminateTree(Waitable slot, uint32_t exitCode) override;
  void Release(Waitable slot) override;
  uint32_t EndLeftovers(uint32_t processId) override;
  void ResetMemoryLimitEvent() override;
  bool StartHook(Waitable slot, Hook hook, uint32_t* errorCode) override;
  std::string EndHook(Waitable slot) override;
  uint32_t ReadStopTimeout() override;
  void EndProcess(uint32_t exitCode) override;

 private:
  struct Process {
    bool ended = false;
    uint32_t exitCode = kStillActive;
    int64_t endsAt = kNever;
    uint32_t endCode = 0;
    const FakeLaunch* launch = nullptr;  // null for a stop command or a hook
    const FakeHook* hook = nullptr;
  };

  // All under the clock's lock.
  bool Signalled(Waitable object, int64_t now) override;
  int64_t NextChange(int64_t now) override;
  void Apply(int64_t now) override;
  void EndProcessAt(Process* process, int64_t at, uint32_t code);
  Process* InSlot(Waitable slot);
  void StartStopCommand(Process* process);

  FakeClock& clock_;
  std::map<uint32_t, Process> processes_;
  std::map<Waitable, uint32_t> slots_;
  uint32_t nextId_ = 100;
  size_t launchCount_ = 0;
  uint32_t stopCommands_ = 0;

  std::vector<Termination> terminations_;
  std::vector<uint32_t> leftovers_;
  std::vector<int64_t> launcherStarts_;
  int64_t endedWith_ = -1;
  std::vector<SeenHook> seenHooks_;
};

#endif  // ZANDREL_TESTSUPPORT_FAKES_FAKE_PROCESSES_H_
