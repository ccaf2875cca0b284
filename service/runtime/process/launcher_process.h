// Starting the launcher (zandrel.exe beside the service wrapper) as a child process with
// its start or its stop command line, and the owner of such a process.
#ifndef ZANDREL_SERVICE_RUNTIME_PROCESS_LAUNCHER_PROCESS_H_
#define ZANDREL_SERVICE_RUNTIME_PROCESS_LAUNCHER_PROCESS_H_

#include <windows.h>

#include <optional>

#include "rules/launcher_placement.h"
#include "rules/scoped_handle.h"
#include "service/common/service_context.h"
#include "service/common/text_buffers.h"
#include "service/runtime/capture/output_capture.h"
#include "service/runtime/process/process_containment.h"

// A launcher process (or its stop command) the wrapper started or opened: owns its handle
// from the call that made it to Close. Empty when none; held in place.
class LauncherProcess {
 public:
  LauncherProcess() = default;
  LauncherProcess(const LauncherProcess&) = delete;
  LauncherProcess& operator=(const LauncherProcess&) = delete;

  bool valid() const { return handle_.has_value() && handle_->valid(); }
  // INVALID_HANDLE_VALUE when empty; the handle stays owned here.
  HANDLE handle() const { return valid() ? handle_->get() : INVALID_HANDLE_VALUE; }
  // 0 when empty.
  DWORD id() const { return valid() ? id_ : 0; }
  // Takes |process| (closing what was held); none counts as empty.
  void Hold(HANDLE process, DWORD id);
  void Close();

 private:
  std::optional<ScopedHandle> handle_;
  DWORD id_ = 0;
};

// Starts the launcher with the start command line (|start|: the "Parameters" tokens,
// |extraArguments|, then the fixed words and |eventName|) or the stop command line, in the
// wrapper's directory, inheriting the wrapper's inheritable handles, for the service and
// paths of |context|. Under the service manager its standard output and error are the
// pipes of |capture|; |containment| places it in a job of its own. |environmentBlock| is
// its environment (a block as CreateProcessA takes it), or null for the wrapper's own;
// |placement| its priority class and processors (0: the system's).
// On success |process|
// holds the new process. On failure (reported as a failed call, never as a status)
// |process| is empty, |errorCode| holds the code and the result is false.
bool StartLauncherProcess(const ServiceContext& context, const OutputCapture& capture,
                          ProcessContainment& containment, bool start, DWORD extraCount,
                          LPSTR* extraArguments, const char* eventName,
                          const char* environmentBlock, const LauncherPlacement& placement,
                          LauncherProcess* process, DWORD* errorCode);

#endif  // ZANDREL_SERVICE_RUNTIME_PROCESS_LAUNCHER_PROCESS_H_
