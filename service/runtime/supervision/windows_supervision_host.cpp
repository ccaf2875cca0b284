/*
 * Turns the supervision loop's abstract slots and events into Windows handles, and passes each
 * request on to the system, the job containment or the capture's pipe. Waits go through one lookup
 * from Waitable to handle, and the process calls through one lookup from slot to process object,
 * so a new Waitable has to be placed there first. The run's stop and start events exist between
 * CreateRunEvents and CloseRunEvents, while the loop-ended event lives as long as the host.
 * Arguments, environment and hook commands are kept as borrowed pointers and must be set before
 * the starts that use them.
 */
#include "service/runtime/supervision/windows_supervision_host.h"

#include <cstdio>

#include "rules/launcher_command_line.h"
#include "service/common/event_reporting.h"
#include "service/common/registry_settings.h"
#include "service/runtime/capture/output_capture.h"
#include "service/runtime/process/process_containment.h"

// The loop-ended event starts unsignalled and is manual reset, so once it is set it satisfies
// later waits too; nothing here resets it.
WindowsSupervisionHost::WindowsSupervisionHost(const ServiceContext& context,
                                               OutputCapture& capture,
                                               ProcessContainment& containment,
                                               const WindowsProbe& probe)
    : context_(context),
      capture_(capture),
      containment_(containment),
      probe_(probe),
      loopEnded_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

// The array itself is not copied, so it must stay alive for as long as launchers may be started.
void WindowsSupervisionHost::SetLauncherArguments(DWORD argumentCount, LPSTR* arguments) {
  argumentCount_ = argumentCount;
  arguments_ = arguments;
}

// Each slot has a fixed place in its array. A hook lends the process object inside its
// HookProcess, so waits, ids, exit codes and Release work on hooks and launchers alike. Events
// give null.
LauncherProcess* WindowsSupervisionHost::ProcessIn(Waitable slot) {
  switch (slot) {
    case Waitable::kLauncher:
      return &processes_[0];
    case Waitable::kHungStopCommand:
      return &processes_[1];
    case Waitable::kStoppingLauncher:
      return &processes_[2];
    case Waitable::kStopCommand:
      return &processes_[3];
    case Waitable::kHook:
      return &hooks_[0].process();
    case Waitable::kStopHook:
      return &hooks_[1].process();
    default:
      return nullptr;
  }
}

HANDLE WindowsSupervisionHost::HandleOf(Waitable object) {
  switch (object) {
    case Waitable::kStopEvent:
      return stopEvent_ ? stopEvent_->get() : INVALID_HANDLE_VALUE;
    case Waitable::kStartEvent:
      return startEvent_ ? startEvent_->get() : INVALID_HANDLE_VALUE;
    case Waitable::kHungEvent:
      return probe_.HungEvent();
    case Waitable::kLoopEnded:
      return loopEnded_.get();
    case Waitable::kMemoryLimitEvent:
      return containment_.MemoryLimitEvent();
    default:
      // Whatever is not listed above is taken for a process slot and dereferenced, so a new event
      // in Waitable needs its own case.
      return ProcessIn(object)->handle();
  }
}

uint64_t WindowsSupervisionHost::TickCount() { return GetTickCount64(); }

// Returns the index within |set| of the object that ended the wait. When |all| is false and
// several are signalled, the system reports the lowest index, so the order of |set| is the order
// of precedence.
uint32_t WindowsSupervisionHost::Wait(const Waitable* set, uint32_t count, bool all,
                                      uint32_t timeoutMs) {
  HANDLE handles[4] = {};
  // The handle array has room for four, and the system refuses an empty set; both cases fail
  // before a handle is looked up.
  if (count == 0 || count > 4) return kWaitFailed;
  for (uint32_t i = 0; i < count; ++i) handles[i] = HandleOf(set[i]);
  DWORD result = WaitForMultipleObjects(count, handles, all ? TRUE : FALSE, timeoutMs);
  if (result == WAIT_TIMEOUT) return kWaitTimedOut;
  if (result >= WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + count) return result - WAIT_OBJECT_0;
  return kWaitFailed;
}

bool WindowsSupervisionHost::CreateRunEvents(uint32_t* errorCode) {
  int length = snprintf(startEventName_, sizeof startEventName_, "%s-StartEvent",
                        context_.serviceName);
  // snprintf returns the length the whole name needs, so a value that reaches the buffer's size
  // means the name was cut. A cut name is refused, because the launcher is to find the event by
  // it.
  if (length < 0 || static_cast<size_t>(length) >= sizeof startEventName_) {
    *errorCode = ERROR_INSUFFICIENT_BUFFER;
    return false;
  }
  stopEvent_.emplace(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (stopEvent_->valid()) {
    // The launcher opens it by name; handing the handle down costs nothing.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    startEvent_.emplace(CreateEventA(&inherit, TRUE, FALSE, startEventName_));
    if (startEvent_->valid()) return true;
  }
  *errorCode = GetLastError();
  // The error code is read before this call and the closing, since either may change the thread's
  // last error.
  ReportSystemError(*context_.events, "CreateEvent", *errorCode);
  // Drops a stop event whose start event failed, so the pair exists together or not at all.
  CloseRunEvents();
  return false;
}

void WindowsSupervisionHost::SetStopEvent() {
  if (stopEvent_ && stopEvent_->valid()) SetEvent(stopEvent_->get());
}

void WindowsSupervisionHost::ResetStartEvent() {
  if (startEvent_ && startEvent_->valid()) ResetEvent(startEvent_->get());
}

void WindowsSupervisionHost::CloseRunEvents() {
  stopEvent_.reset();
  startEvent_.reset();
}

void WindowsSupervisionHost::SignalLoopEnded() {
  if (loopEnded_.valid()) SetEvent(loopEnded_.get());
}

// Only kStart passes the extra arguments and the start event's name; another command gets none of
// them, but the same environment and placement.
bool WindowsSupervisionHost::StartLauncher(Waitable slot, LauncherCommand command,
                                           uint32_t* errorCode) {
  bool start = command == LauncherCommand::kStart;
  // DWORD and uint32_t are different types on Windows, so the code goes through a local and cannot
  // be filled in through |errorCode| directly.
  DWORD code = 0;
  bool started = StartLauncherProcess(context_, capture_, containment_, start,
                                      start ? argumentCount_ : 0, start ? arguments_ : nullptr,
                                      start ? startEventName_ : nullptr,
                                      environment_ != nullptr && !environment_->empty()
                                          ? environment_->data()
                                          : nullptr,
                                      placement_, ProcessIn(slot), &code);
  *errorCode = code;
  return started;
}

bool WindowsSupervisionHost::OpenLauncher(Waitable slot, uint32_t processId) {
  HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId);
  if (process == nullptr) return false;
  ProcessIn(slot)->Hold(process, processId);
  return true;
}

uint32_t WindowsSupervisionHost::ProcessIdOf(Waitable slot) { return ProcessIn(slot)->id(); }

// A process that is still running also yields a code, STILL_ACTIVE (259), so the result is an end
// code only after a wait has seen the process end. |exitCode| is untouched on false.
bool WindowsSupervisionHost::ExitCodeOf(Waitable slot, uint32_t* exitCode) {
  LauncherProcess* process = ProcessIn(slot);
  DWORD code = 0;
  if (!process->valid() || !GetExitCodeProcess(process->handle(), &code)) return false;
  *exitCode = code;
  return true;
}

namespace {

// Null tells the callers that the slot is no hook; TerminateTree then goes on to the launcher's
// way.
HookProcess* HookIn(HookProcess (&hooks)[2], Waitable slot) {
  if (slot == Waitable::kHook) return &hooks[0];
  if (slot == Waitable::kStopHook) return &hooks[1];
  return nullptr;
}

}  // namespace

bool WindowsSupervisionHost::TerminateTree(Waitable slot, uint32_t exitCode) {
  // A hook ends with everything it started, through its own job.
  if (HookProcess* hook = HookIn(hooks_, slot)) return hook->Terminate(exitCode);
  LauncherProcess* process = ProcessIn(slot);
  // The launcher's whole tree ends with the same code; without a job, the launcher alone.
  return containment_.TerminateLauncherJob(process->id(), exitCode) ||
         TerminateProcess(process->handle(), exitCode);
}

void WindowsSupervisionHost::Release(Waitable slot) { ProcessIn(slot)->Close(); }

uint32_t WindowsSupervisionHost::EndLeftovers(uint32_t processId) {
  return containment_.EndLeftoverProcesses(processId);
}

uint32_t WindowsSupervisionHost::ReadStopTimeout() {
  // The setting is turned into milliseconds: 60 gives 60000.
  return ReadServiceValue<ServiceValueId::kStopTimeout>(context_.serviceName) * 1000;
}

void WindowsSupervisionHost::EndProcess(uint32_t exitCode) { ExitProcess(exitCode); }

// False with |errorCode| 0 means there was nothing to run: no hook slot, no commands set, or an
// empty command. False with another code means the start failed.
bool WindowsSupervisionHost::StartHook(Waitable slot, Hook hook, uint32_t* errorCode) {
  *errorCode = 0;
  HookProcess* process = HookIn(hooks_, slot);
  const std::string* command =
      hookCommands_ != nullptr ? &hookCommands_[static_cast<size_t>(hook)] : nullptr;
  if (process == nullptr || command == nullptr || command->empty()) return false;
  // In the installation's bin, where the launcher runs.
  char directory[kNameBufferSize];
  if (!LauncherDirectoryOf(context_.modulePath, directory, sizeof directory)) {
    *errorCode = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  DWORD code = 0;
  const char* environment =
      environment_ != nullptr && !environment_->empty() ? environment_->data() : nullptr;
  if (process->Start(command->c_str(), directory, environment, &code)) return true;
  *errorCode = code != 0 ? code : ERROR_GEN_FAILURE;
  // A failure without a code gets a general one, as 0 would read as a hook that is not set.
  return false;
}

// Finishes the hook and passes its output on, to the console or into the log, and returns the same
// text.
std::string WindowsSupervisionHost::EndHook(Waitable slot) {
  HookProcess* process = HookIn(hooks_, slot);
  if (process == nullptr) return "";
  std::string output = process->Finish();
  if (output.empty()) return output;
  // Ends an unfinished last line, so that the next line in the log does not continue it: \"done\"
  // gets a line end, \"done\\n\" stays as it is.
  if (output.back() != '\n') output += "\r\n";
  if (context_.consoleMode) {
    fwrite(output.data(), 1, output.size(), stdout);
    fflush(stdout);
    return output;
  }
  // Into the out log through the capture's own pipe, between the wrapper's lines.
  HANDLE log = capture_.OutputWriteHandle();
  DWORD written = 0;
  if (log != INVALID_HANDLE_VALUE) {
    WriteFile(log, output.data(), static_cast<DWORD>(output.size()), &written, nullptr);
  }
  return output;
}

void WindowsSupervisionHost::ResetMemoryLimitEvent() {
  HANDLE event = containment_.MemoryLimitEvent();
  if (event != INVALID_HANDLE_VALUE) ResetEvent(event);
}
