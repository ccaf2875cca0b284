// The mechanics that the service stop and the hung-server stop share: the launcher's stop
// command, the waits for it and the launcher, and the termination of what outlives them,
// the whole job included, with a given exit code. Each stop keeps its own rules around
// them (how long each wait lasts, what it reports meanwhile, which process goes first).
// Pure: it reaches the system only through its roles (the clock, the processes, the
// capture's wrapper lines).
#ifndef ZANDREL_SERVICE_RUNTIME_SUPERVISION_LAUNCHER_STOP_H_
#define ZANDREL_SERVICE_RUNTIME_SUPERVISION_LAUNCHER_STOP_H_

#include <cstdint>

#include "service/common/event_sink.h"
#include "service/runtime/supervision/supervision_host.h"

// How long a terminated process is given to be gone.
constexpr uint32_t kTerminationWaitMs = 5000;

// Ends the process in |slot| with |exitCode| when it still runs, with every process of its
// job when it has one, waits for its end, reports event 0xC0010107 and writes its wrapper
// line. False for an empty
// slot, a process that has ended, or a failed termination.
bool TerminateLauncher(const ProcessRoles& roles, EventSink& events, const char* serviceName,
                       Waitable slot, uint32_t exitCode);

// Ends what the ended launcher (or stop command) |processId| left in its job; when it
// ended any, the wrapper line says how many.
void EndLeftovers(const ProcessRoles& roles, uint32_t processId);

// The wrapper line of a stop command that was waited for in |slot|: its exit code, or that
// it still runs.
void TellStopCommandEnded(const ProcessRoles& roles, Waitable slot);

// A stop's own rule for its waits.
class StopWaitRule {
 public:
  virtual ~StopWaitRule() = default;
  // Called before the first wait and after each that timed out: false when the waiting is
  // over, else true with the next wait's length in |waitMs|.
  virtual bool NextWait(uint32_t* waitMs) = 0;
};

class LauncherStop {
 public:
  // |launcher| is the slot of the launcher to stop, |command| the slot its stop command
  // goes into.
  LauncherStop(const ProcessRoles& roles, EventSink& events, const char* serviceName,
               Waitable launcher, Waitable command);
  LauncherStop(const LauncherStop&) = delete;
  LauncherStop& operator=(const LauncherStop&) = delete;

  // Starts the launcher's stop command; false when it could not start (reported).
  bool StartCommand();
  // Waits on |set| (all of it with |all|) in the waits |rule| gives. Returns the index of
  // the object that ended the wait, or kWaitTimedOut once the rule gave up, or kWaitFailed.
  uint32_t Await(const Waitable* set, uint32_t count, bool all, StopWaitRule& rule);
  // Terminates the launcher, or the stop command with 727727, as TerminateLauncher does.
  bool EndLauncher(uint32_t exitCode);
  bool EndCommand();
  // Ends what the stop command left in its job.
  void EndCommandLeftovers();
  // Lets the stop command go.
  void ReleaseCommand();

 private:
  ProcessRoles roles_;
  EventSink& events_;
  const char* serviceName_;
  Waitable launcher_;
  Waitable command_;
};

#endif  // ZANDREL_SERVICE_RUNTIME_SUPERVISION_LAUNCHER_STOP_H_
