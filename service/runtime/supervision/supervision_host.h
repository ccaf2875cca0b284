// The supervision loop's and the stop sequence's door to the system: the clock, the
// waits, the launcher processes, the events of the run, status reports, the output
// capture and the liveness probe. Free of system headers, so that the native build drives
// the whole loop with a fake host and a clock of its own; the Windows host
// (windows_supervision_host.cpp) only forwards each call.
#ifndef ZANDREL_SERVICE_RUNTIME_SUPERVISION_SUPERVISION_HOST_H_
#define ZANDREL_SERVICE_RUNTIME_SUPERVISION_SUPERVISION_HOST_H_

#include <cstdint>
#include <string>

#include "service/runtime/capture/wrapper_lines.h"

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
  kHook,      // the hook the loop runs now
  kStopHook,  // the hook the stop sequence runs now
};

// The commands the wrapper runs around the launcher's start and stop.
enum class Hook : uint8_t { kPreStart, kPostStart, kPreStop, kPostStop };

// Wait results besides the index of the object that ended the wait.
constexpr uint32_t kWaitTimedOut = 0x102;
constexpr uint32_t kWaitFailed = 0xFFFFFFFF;
constexpr uint32_t kWaitForever = 0xFFFFFFFF;
// A process's exit code while it runs.
constexpr uint32_t kStillActive = 259;

// Which command line a launcher start uses.
enum class LauncherCommand { kStart, kStop };

class SupervisionHost {
 public:
  virtual ~SupervisionHost() = default;

  // Milliseconds on a clock that never goes back.
  virtual uint64_t TickCount() = 0;
  // Waits until one of the |count| objects of |set| (all of them with |all|) is signalled
  // or |timeoutMs| (kWaitForever) passed. Returns the index of the object, the lowest
  // when several are; kWaitTimedOut; or kWaitFailed.
  virtual uint32_t Wait(const Waitable* set, uint32_t count, bool all, uint32_t timeoutMs) = 0;

  // One status report to the service manager (nothing in console mode).
  virtual void ReportStatus(uint32_t state, uint32_t win32ExitCode, uint32_t specificExitCode,
                            uint32_t waitHint) = 0;
  // A console line (console mode only calls it).
  virtual void PrintLine(const char* text) = 0;

  // The stop and start events. False when either could not be made (reported as a failed
  // system call; |errorCode| gets the code).
  virtual bool CreateRunEvents(uint32_t* errorCode) = 0;
  virtual void SetStopEvent() = 0;
  virtual void ResetStartEvent() = 0;
  virtual void CloseRunEvents() = 0;
  // Clears kMemoryLimitEvent once the loop has acted on it.
  virtual void ResetMemoryLimitEvent() = 0;
  // Sets kLoopEnded, which exists from the host's start to its end.
  virtual void SignalLoopEnded() = 0;

  // Starts a launcher with |command| into |slot|. False when it could not be started
  // (reported; |errorCode| gets the code); the slot is then empty.
  virtual bool StartLauncher(Waitable slot, LauncherCommand command, uint32_t* errorCode) = 0;
  // Opens the running process |processId| into |slot|; false when it cannot be opened.
  virtual bool OpenLauncher(Waitable slot, uint32_t processId) = 0;
  // The id of the process in |slot|; 0 when empty.
  virtual uint32_t ProcessIdOf(Waitable slot) = 0;
  // Its exit code (kStillActive while it runs); false when empty or unreadable.
  virtual bool ExitCodeOf(Waitable slot, uint32_t* exitCode) = 0;
  // Ends the process in |slot| with |exitCode|, every process of its job with it when it
  // has one. False when that failed.
  virtual bool TerminateTree(Waitable slot, uint32_t exitCode) = 0;
  // Lets the process in |slot| go; the slot is empty afterwards.
  virtual void Release(Waitable slot) = 0;
  // What an ended launcher |processId| left in its job is ended (and reported). Returns
  // how many processes were ended.
  virtual uint32_t EndLeftovers(uint32_t processId) = 0;

  // Starts |hook|'s command into |slot| (kHook or kStopHook): in the installation's bin, with the launcher's
  // environment, in a job of its own, its output kept. False when the hook is not set
  // (|errorCode| 0) or could not be started (|errorCode| the error, which the caller
  // reports).
  virtual bool StartHook(Waitable slot, Hook hook, uint32_t* errorCode) = 0;
  // Once the hook in |slot| has ended (or was terminated): ends what is left in its job,
  // writes its output into the logs (onto the console in console mode) and empties the
  // slot. Returns its output's last line.
  virtual std::string EndHook(Waitable slot) = 0;

  virtual void StartCapture() = 0;
  virtual void StopCapture() = 0;
  // One line of the wrapper's own into both logs, between the server's lines (nothing when
  // "LogWrapperLines" is off, in console mode or outside the capture). Any thread; returns
  // once the copy threads have written it, or after a short bounded wait.
  virtual void WriteWrapperLine(const WrapperLine& line) = 0;

  // Starts probing the launcher |processId|; true when the hung event may be waited on.
  virtual bool StartProbe(uint32_t processId) = 0;
  virtual void StopProbe() = 0;
  virtual void ReportHung() = 0;

  // StopTimeout, read at each use.
  virtual uint32_t ReadStopTimeout() = 0;
  // The process ends with |exitCode| (NoRestart). Does not return on Windows.
  virtual void EndProcess(uint32_t exitCode) = 0;
};

#endif  // ZANDREL_SERVICE_RUNTIME_SUPERVISION_SUPERVISION_HOST_H_
