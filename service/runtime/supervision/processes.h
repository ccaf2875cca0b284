// The processes of a run, each held in a slot (a Waitable the clock waits on): the
// launcher, its stop commands, the hooks; what an ended one left in its job; the job's
// memory limit; the stop time-out they are given; and the wrapper's own process, which
// ends when NoRestart says so.
#ifndef ZANDREL_SERVICE_RUNTIME_SUPERVISION_PROCESSES_H_
#define ZANDREL_SERVICE_RUNTIME_SUPERVISION_PROCESSES_H_

#include <cstdint>
#include <string>

#include "service/runtime/supervision/clock.h"

// The commands the wrapper runs around the launcher's start and stop.
enum class Hook : uint8_t { kPreStart, kPostStart, kPreStop, kPostStop };

// A process's exit code while it runs.
constexpr uint32_t kStillActive = 259;

// Which command line a launcher start uses.
enum class LauncherCommand { kStart, kStop };

class SupervisionProcesses {
 public:
  virtual ~SupervisionProcesses() = default;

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
  // Clears kMemoryLimitEvent once the loop has acted on it.
  virtual void ResetMemoryLimitEvent() = 0;

  // Starts |hook|'s command into |slot| (kHook or kStopHook): in the installation's bin,
  // with the launcher's environment, in a job of its own, its output kept. False when the
  // hook is not set (|errorCode| 0) or could not be started (|errorCode| the error, which
  // the caller reports).
  virtual bool StartHook(Waitable slot, Hook hook, uint32_t* errorCode) = 0;
  // Once the hook in |slot| has ended (or was terminated): ends what is left in its job,
  // writes its output into the logs (onto the console in console mode) and empties the
  // slot. Returns its output's last line.
  virtual std::string EndHook(Waitable slot) = 0;

  // StopTimeout, read at each use: how long a stopped launcher is given.
  virtual uint32_t ReadStopTimeout() = 0;
  // The wrapper's process ends with |exitCode| (NoRestart). Does not return on Windows.
  virtual void EndProcess(uint32_t exitCode) = 0;
};

#endif  // ZANDREL_SERVICE_RUNTIME_SUPERVISION_PROCESSES_H_
