// A SupervisionHost for the native tests: a clock of its own, scripted launchers and stop
// commands, and a record of every report. Time moves only when every thread of the run
// waits, straight to the next thing that happens, so a minute-long time-out takes no time
// and every run goes the same way. Stops are requested at a time of the script, on a
// thread of their own, as the control handler would.
#ifndef ZANDREL_TESTSUPPORT_FAKES_FAKE_SUPERVISION_HOST_H_
#define ZANDREL_TESTSUPPORT_FAKES_FAKE_SUPERVISION_HOST_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/common/event_sink.h"
#include "service/runtime/supervision/supervision_host.h"

constexpr int64_t kNever = -1;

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

// A hook's start or end as the host saw it.
struct SeenHook {
  Hook hook;
  bool started;  // false: its end (EndHook)
  int64_t atMs;
};

struct SeenStatus {
  uint32_t state, win32ExitCode, specificExitCode, waitHint;
  int64_t atMs;
  bool operator==(const SeenStatus& other) const;
};

struct SeenEvent {
  uint16_t type;
  uint32_t id;
  std::vector<std::string> strings;
};

struct Termination {
  uint32_t processId, exitCode;
};

class RecordingSink : public EventSink {
 public:
  void Report(uint16_t type, uint32_t id, const char* const* strings, int count) override;
  std::vector<SeenEvent> Events();

 private:
  std::mutex lock_;
  std::vector<SeenEvent> events_;
};

class FakeSupervisionHost : public SupervisionHost {
 public:
  // Stops run |stop| (the run's stop sequence) on a thread of their own.
  explicit FakeSupervisionHost(std::function<void()> stop);
  ~FakeSupervisionHost() override;

  // The script, set before the run. Starts past the last launch repeat it.
  std::vector<FakeLaunch> launches;
  uint32_t stopTimeoutMs = 20000;
  // The stop command ends this long after it started; kNever: it hangs.
  int64_t stopCommandEndsAfterMs = 300;
  // Starts of the start command fail with this code; 0: they succeed.
  uint32_t startFailsWith = 0;
  bool probeOn = false;
  // The probe as a thread of its own that touches the host until it is stopped.
  bool probeThread = false;
  // The hooks that are set; the others are not.
  std::map<Hook, FakeHook> hooks;
  // Stops requested at these times.
  void RequestStopAt(int64_t atMs);

  // The calling thread takes part in the run (the loop's thread); Leave when it is done.
  void Join();
  void Leave();
  // Returns once every stop thread has ended.
  void AwaitStops();

  // The record.
  int64_t Now();
  std::vector<SeenStatus> Statuses();
  std::vector<Termination> Terminations();
  std::vector<std::string> Lines();
  std::vector<uint32_t> LeftoversEnded();
  std::vector<WrapperLine> WrapperLines();
  std::vector<int64_t> LauncherStarts();  // the times of the start command's starts
  uint32_t StopCommandsStarted();
  int64_t EndedProcessWith();             // -1: EndProcess was not called
  // Host calls made after the last stopped report; and whether a probe thread or a wait
  // was still under way when the run ended.
  uint32_t CallsAfterStopped();
  bool ProbeRanAtStopped();
  bool Deadlocked();
  uint32_t HungReports();
  std::vector<SeenHook> Hooks();

  uint64_t TickCount() override;
  uint32_t Wait(const Waitable* set, uint32_t count, bool all, uint32_t timeoutMs) override;
  void ReportStatus(uint32_t state, uint32_t win32ExitCode, uint32_t specificExitCode,
                    uint32_t waitHint) override;
  void PrintLine(const char* text) override;
  bool CreateRunEvents(uint32_t* errorCode) override;
  void SetStopEvent() override;
  void ResetStartEvent() override;
  void CloseRunEvents() override;
  void ResetMemoryLimitEvent() override;
  void SignalLoopEnded() override;
  bool StartLauncher(Waitable slot, LauncherCommand command, uint32_t* errorCode) override;
  bool OpenLauncher(Waitable slot, uint32_t processId) override;
  uint32_t ProcessIdOf(Waitable slot) override;
  bool ExitCodeOf(Waitable slot, uint32_t* exitCode) override;
  bool TerminateTree(Waitable slot, uint32_t exitCode) override;
  void Release(Waitable slot) override;
  uint32_t EndLeftovers(uint32_t processId) override;
  bool StartHook(Waitable slot, Hook hook, uint32_t* errorCode) override;
  std::string EndHook(Waitable slot) override;
  void StartCapture() override;
  void StopCapture() override;
  void WriteWrapperLine(const WrapperLine& line) override;
  bool StartProbe(uint32_t processId) override;
  void StopProbe() override;
  void ReportHung() override;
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

  struct Waiter {
    const Waitable* set;
    uint32_t count;
    bool all;
    int64_t deadline;
  };

  // All under lock_.
  bool CanGoOn(const Waiter& waiter);
  void Called();
  void Apply();
  bool Signalled(Waitable object);
  uint32_t Ready(const Waitable* set, uint32_t count, bool all);
  int64_t NextChange();
  void EndProcessAt(Process* process, int64_t at, uint32_t code);
  Process* InSlot(Waitable slot);
  void Notify();

  std::function<void()> stop_;
  std::mutex lock_;
  std::condition_variable changed_;
  int64_t now_ = 0;
  int threadsIn_ = 0;
  std::vector<Waiter*> waiters_;
  bool deadlocked_ = false;
  std::vector<int64_t> stopsAt_;
  std::vector<std::thread> stopThreads_;

  bool eventsMade_ = false;
  bool stopEvent_ = false;
  bool loopEnded_ = false;
  int64_t startEventAt_ = kNever;
  int64_t hungAt_ = kNever;
  int64_t memoryLimitAt_ = kNever;
  std::map<uint32_t, Process> processes_;
  std::map<Waitable, uint32_t> slots_;
  uint32_t nextId_ = 100;
  size_t launchCount_ = 0;
  uint32_t stopCommands_ = 0;

  std::vector<SeenStatus> statuses_;
  std::vector<Termination> terminations_;
  std::vector<std::string> lines_;
  std::vector<uint32_t> leftovers_;
  std::vector<WrapperLine> wrapperLines_;
  std::vector<int64_t> launcherStarts_;
  int64_t endedWith_ = -1;
  uint64_t calls_ = 0;
  uint64_t callsAtStopped_ = 0;
  bool stopped_ = false;
  bool probeRanAtStopped_ = false;
  uint32_t hungReports_ = 0;
  std::vector<SeenHook> seenHooks_;

  std::atomic<bool> probeQuit_{false};
  std::thread probe_;
  std::atomic<uint64_t> probeTouches_{0};
};

#endif  // ZANDREL_TESTSUPPORT_FAKES_FAKE_SUPERVISION_HOST_H_
