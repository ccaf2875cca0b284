// Containment of every launcher process (the start launcher and the stop command) in a
// job object of its own, so that nothing the server starts outlives the launcher's end,
// its termination or the wrapper's own death. Switched off by a KillProcessTree of 0.
#ifndef ZANDREL_SERVICE_RUNTIME_PROCESS_PROCESS_CONTAINMENT_H_
#define ZANDREL_SERVICE_RUNTIME_PROCESS_PROCESS_CONTAINMENT_H_

#include <windows.h>

#include <mutex>
#include <vector>

#include "rules/launcher_placement.h"
#include "rules/scoped_handle.h"
#include "service/common/service_context.h"

// The jobs of one run's launchers. Any thread may call; the object must outlive every
// thread that does (the supervision loop, the stop sequence). Destroying it closes the
// jobs it still holds, which ends their processes.
// A job that ends its processes once its last handle closes; the handle is not
// inheritable, so only the wrapper holds it. None when it cannot be made (the last error
// says why).
ScopedJob CreateKillOnCloseJob();

class ProcessContainment {
 public:
  // |context| outlives the object; its service name is read at the first use.
  explicit ProcessContainment(const ServiceContext& context) : context_(context) {}
  ~ProcessContainment();
  ProcessContainment(const ProcessContainment&) = delete;
  ProcessContainment& operator=(const ProcessContainment&) = delete;

  // ProcessPriority and CpuAffinity for every job made from now on (0: the system's); set
  // by the run before the first launcher start.
  void SetPlacement(const LauncherPlacement& placement) { placement_ = placement; }

  // JobMemoryLimitMB for every job made from now on (0: none): each job's committed memory
  // is held below it, and a job that reaches it sets MemoryLimitEvent. Set once by the run
  // before the first launcher start.
  void SetJobMemoryLimit(uint32_t megabytes);
  // Manual reset; INVALID_HANDLE_VALUE without a limit.
  HANDLE MemoryLimitEvent() const;

  // KillProcessTree (DWORD under the service key, default on), read on the first call.
  bool Enabled();

  // The creation flags of a launcher process: suspended while it is to be contained, so
  // that it starts nothing before it is in its job.
  DWORD LauncherCreationFlags();

  // Places the launcher just created with LauncherCreationFlags in a job of its own that
  // ends its processes when the wrapper's handle closes, then lets it run. When that
  // fails, event 0x80010061 says so and the launcher runs without a job; the start goes
  // on.
  void ContainLauncher(const PROCESS_INFORMATION& process);

  // Ends every process in the job of launcher |processId| with |exitCode|, the launcher
  // included. False when it has no job or the job could not be ended.
  bool TerminateLauncherJob(DWORD processId, DWORD exitCode);

  // For a launcher that has ended: ends the processes still left in its job, reported
  // with event 0x80010062 and their number, and lets the job go. Nothing for a launcher
  // without a job, or whose job was ended as a whole. Returns how many were ended.
  DWORD EndLeftoverProcesses(DWORD processId);

 private:
  // The start launcher and the stop command are the most that run at once; a launcher
  // that could not be placed takes no slot.
  static constexpr int kJobSlots = 4;

  struct ContainedLauncher {
    DWORD processId = 0;
    ScopedJob job;
    bool ended = false;  // the whole job was ended already
  };

  DWORD Place(const PROCESS_INFORMATION& process);
  void Keep(DWORD processId, ScopedJob job);

  const ServiceContext& context_;
  std::mutex lock_;
  ContainedLauncher contained_[kJobSlots];
  // Jobs that found no free slot: they stay open for the run's life, since closing one
  // would end its launcher.
  std::vector<ScopedJob> overflow_;
  static DWORD WINAPI WatchJobMessages(LPVOID self);

  LauncherPlacement placement_;
  uint64_t memoryLimitBytes_ = 0;
  // The jobs' messages come to this port; its thread sets the event at a memory limit.
  ScopedHandle port_;
  ScopedHandle memoryEvent_;
  ScopedHandle watcher_;
  std::once_flag settingRead_;
  bool enabled_ = true;
};

#endif  // ZANDREL_SERVICE_RUNTIME_PROCESS_PROCESS_CONTAINMENT_H_
