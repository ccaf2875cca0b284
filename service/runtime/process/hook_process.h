// One run of a hook's command line (PreStartCommand and the like): a process in a job of
// its own (so that ending it ends everything it started, whatever KillProcessTree says),
// its standard output and error in one pipe that a thread of this object reads.
#ifndef ZANDREL_SERVICE_RUNTIME_PROCESS_HOOK_PROCESS_H_
#define ZANDREL_SERVICE_RUNTIME_PROCESS_HOOK_PROCESS_H_

#include <windows.h>

#include <mutex>
#include <string>

#include "rules/scoped_handle.h"
#include "service/runtime/process/launcher_process.h"

// At most this much of a hook's output is kept, its last bytes.
constexpr size_t kHookOutputKept = 65536;

class HookProcess {
 public:
  HookProcess() = default;
  ~HookProcess();
  HookProcess(const HookProcess&) = delete;
  HookProcess& operator=(const HookProcess&) = delete;

  // Starts |commandLine| in |directory| with |environmentBlock| (null: the wrapper's own).
  // False, with the Windows error in |errorCode|, when it could not be started.
  bool Start(const char* commandLine, const char* directory, const char* environmentBlock,
             DWORD* errorCode);
  // The process, for waits and its exit code; empty when none runs.
  LauncherProcess& process() { return process_; }
  // Ends every process of its job with |exitCode|.
  bool Terminate(DWORD exitCode);
  // Ends what is left of its job, waits (a short while) for its output to be read, and
  // returns that output; the object is empty afterwards.
  std::string Finish();

 private:
  static DWORD WINAPI ReadOutput(LPVOID self);

  LauncherProcess process_;
  ScopedJob job_;
  ScopedHandle readEnd_;
  ScopedHandle reader_;
  std::mutex lock_;
  std::string output_;  // under lock_
};

#endif  // ZANDREL_SERVICE_RUNTIME_PROCESS_HOOK_PROCESS_H_
