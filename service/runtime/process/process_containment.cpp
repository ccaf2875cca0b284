#include "service/runtime/process/process_containment.h"

#include <tlhelp32.h>

#include <cstring>
#include <utility>

#include "rules/exit_codes.h"
#include "rules/service_values.h"
#include "service/common/event_reporting.h"
#include "service/common/registry_settings.h"
#include "service/common/text_buffers.h"

ScopedJob CreateKillOnCloseJob() {
  ScopedJob job(CreateJobObjectA(nullptr, nullptr));
  if (!job.valid()) return job;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                               sizeof limits)) {
    job.Close();  // keeps the last error
  }
  return job;
}

namespace {

// Whether |processId| runs in |job|.
bool RunsInJob(DWORD processId, HANDLE job) {
  ScopedHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, processId));
  if (!process.valid()) return false;
  BOOL inJob = FALSE;
  return IsProcessInJob(process.get(), job, &inJob) && inJob &&
         WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

// The processes of |job| that still run, its launcher |launcherId| and the system's own
// aside. A console host is started by the system beside a console program that has no
// console of its own (the launcher under the manager), in its job, and ends with it.
// Under Wine the first process of a session that uses windows starts the desktop process,
// explorer.exe; the wrapper itself uses none, so that is a launcher's child, in its job,
// and none of the launcher's leftovers. The job's own counts are not used: Wine keeps an
// ended process in them for as long as handles to it are open.
DWORD RunningLeftovers(HANDLE job, DWORD launcherId) {
  ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return 0;
  DWORD running = 0;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot.get(), &entry); more;
       more = Process32Next(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == launcherId || _stricmp(entry.szExeFile, "conhost.exe") == 0 ||
        _stricmp(entry.szExeFile, "explorer.exe") == 0) {
      continue;
    }
    if (RunsInJob(entry.th32ProcessID, job)) ++running;
  }
  return running;
}

}  // namespace

bool ProcessContainment::Enabled() {
  std::call_once(settingRead_, [this] {
    enabled_ = ReadServiceValue<ServiceValueId::kKillProcessTree>(context_.serviceName) != 0;
  });
  return enabled_;
}

DWORD ProcessContainment::LauncherCreationFlags() { return Enabled() ? CREATE_SUSPENDED : 0; }

void ProcessContainment::Keep(DWORD processId, ScopedJob job) {
  std::lock_guard<std::mutex> guard(lock_);
  for (ContainedLauncher& slot : contained_) {
    if (slot.job.valid()) continue;
    slot.processId = processId;
    slot.job = std::move(job);
    slot.ended = false;
    return;
  }
  overflow_.push_back(std::move(job));
}

// The job's limits for ProcessPriority and CpuAffinity, so that what the launcher starts
// runs as it does; the job's own limits stay. False with the last error when refused.
bool LimitJobPlacement(HANDLE job, const LauncherPlacement& placement) {
  if (placement.priorityClass == 0 && placement.affinityMask == 0) return true;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  if (!QueryInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits,
                                 nullptr)) {
    return false;
  }
  if (placement.priorityClass != 0) {
    limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PRIORITY_CLASS;
    limits.BasicLimitInformation.PriorityClass = placement.priorityClass;
  }
  if (placement.affinityMask != 0) {
    limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_AFFINITY;
    limits.BasicLimitInformation.Affinity = static_cast<ULONG_PTR>(placement.affinityMask);
  }
  return SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits) != FALSE;
}

// The job's JobMemoryLimitMB, and its messages to |port|. False with the last error.
bool LimitJobMemory(HANDLE job, uint64_t bytes, HANDLE port) {
  if (bytes == 0) return true;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  if (!QueryInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits,
                                 nullptr)) {
    return false;
  }
  limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_JOB_MEMORY;
  limits.JobMemoryLimit = static_cast<SIZE_T>(bytes);
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    return false;
  }
  JOBOBJECT_ASSOCIATE_COMPLETION_PORT association = {job, port};
  return SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &association,
                                 sizeof association) != FALSE;
}

ProcessContainment::~ProcessContainment() {
  // Closing the port ends its thread's wait.
  port_.Close();
  if (watcher_.valid()) WaitForSingleObject(watcher_.get(), INFINITE);
}

void ProcessContainment::SetJobMemoryLimit(uint32_t megabytes) {
  if (megabytes == 0 || port_.valid()) return;
  port_.Reset(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
  memoryEvent_.Reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!port_.valid() || !memoryEvent_.valid()) return;
  memoryLimitBytes_ = static_cast<uint64_t>(megabytes) << 20;
  watcher_.Reset(CreateThread(nullptr, 0, WatchJobMessages, this, 0, nullptr));
}

HANDLE ProcessContainment::MemoryLimitEvent() const {
  return memoryLimitBytes_ != 0 && memoryEvent_.valid() ? memoryEvent_.get()
                                                         : INVALID_HANDLE_VALUE;
}

DWORD WINAPI ProcessContainment::WatchJobMessages(LPVOID self) {
  ProcessContainment& containment = *static_cast<ProcessContainment*>(self);
  DWORD message = 0;
  ULONG_PTR key = 0;
  LPOVERLAPPED overlapped = nullptr;
  while (GetQueuedCompletionStatus(containment.port_.get(), &message, &key, &overlapped,
                                   INFINITE)) {
    if (message == JOB_OBJECT_MSG_JOB_MEMORY_LIMIT) SetEvent(containment.memoryEvent_.get());
  }
  return 0;
}

// Places the suspended process; the Windows error code, 0 on success.
DWORD ProcessContainment::Place(const PROCESS_INFORMATION& process) {
  ScopedJob job = CreateKillOnCloseJob();
  if (!job.valid() || !LimitJobPlacement(job.get(), placement_) ||
      !LimitJobMemory(job.get(), memoryLimitBytes_, port_.get())) {
    return GetLastError();
  }
  if (!AssignProcessToJobObject(job.get(), process.hProcess)) {
    DWORD error = GetLastError();
    return error != 0 ? error : ERROR_ACCESS_DENIED;
  }
  Keep(process.dwProcessId, std::move(job));
  return 0;
}

void ProcessContainment::ContainLauncher(const PROCESS_INFORMATION& process) {
  if (!Enabled()) return;
  DWORD error = Place(process);
  if (error != 0) {
    ReportContainmentFailed(*context_.events, context_.serviceName,
                            DecimalText(process.dwProcessId).text, DecimalText(error).text);
  }
  ResumeThread(process.hThread);
}

bool ProcessContainment::TerminateLauncherJob(DWORD processId, DWORD exitCode) {
  std::lock_guard<std::mutex> guard(lock_);
  for (ContainedLauncher& slot : contained_) {
    if (!slot.job.valid() || slot.processId != processId) continue;
    if (!TerminateJobObject(slot.job.get(), exitCode)) return false;
    slot.ended = true;
    return true;
  }
  return false;
}

DWORD ProcessContainment::EndLeftoverProcesses(DWORD processId) {
  ScopedJob job;
  bool ended = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (ContainedLauncher& slot : contained_) {
      if (!slot.job.valid() || slot.processId != processId) continue;
      job = std::move(slot.job);
      ended = slot.ended;
      slot.processId = 0;
      slot.ended = false;
      break;
    }
  }
  if (!job.valid()) return 0;
  DWORD leftovers = ended ? 0 : RunningLeftovers(job.get(), processId);
  if (leftovers > 0) {
    TerminateJobObject(job.get(), kLauncherExitCodeTerminated);
    ReportLeftoversEnded(*context_.events, context_.serviceName, DecimalText(leftovers).text,
                         DecimalText(processId).text);
  }
  // The job's close ends also whatever the query could not see.
  return leftovers;
}
