#include "service/runtime/process_containment.h"

#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "service/common/event_reporting.h"
#include "service/common/registry_settings.h"
#include "service/common/service_globals.h"
#include "service/common/service_values.h"
#include "service/common/text_buffers.h"
#include "service/runtime/supervision_rules.h"

namespace {

// The start launcher and the stop command are the most that run at once; a launcher that
// could not be placed takes no slot.
constexpr int kJobSlots = 4;

struct ContainedLauncher {
  DWORD processId = 0;
  HANDLE job = nullptr;
  bool ended = false;  // the whole job was ended already
};

std::mutex containmentLock;
ContainedLauncher contained[kJobSlots];

std::once_flag settingRead;
bool enabled = true;

// A job that ends its processes once its last handle closes; the handle is not
// inheritable, so only the wrapper holds it.
HANDLE CreateKillOnCloseJob() {
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    DWORD error = GetLastError();
    CloseHandle(job);
    SetLastError(error);
    return nullptr;
  }
  return job;
}

// Keeps |job| for |processId|; false when every slot is taken.
bool Keep(DWORD processId, HANDLE job) {
  std::lock_guard<std::mutex> guard(containmentLock);
  for (ContainedLauncher& slot : contained) {
    if (slot.job != nullptr) continue;
    slot.processId = processId;
    slot.job = job;
    slot.ended = false;
    return true;
  }
  return false;
}

// The processes of |job| that still run, its launcher |launcherId| and console hosts
// aside. A console host is started by the system beside a console program that has no
// console of its own (the launcher under the manager), in its job, and ends with it. The
// job's own counts are not used: Wine keeps an ended process in them for as long as
// handles to it are open.
DWORD RunningLeftovers(HANDLE job, DWORD launcherId) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  DWORD running = 0;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (entry.th32ProcessID == launcherId || _stricmp(entry.szExeFile, "conhost.exe") == 0) {
      continue;
    }
    HANDLE process =
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, entry.th32ProcessID);
    if (process == nullptr) continue;
    BOOL inJob = FALSE;
    if (IsProcessInJob(process, job, &inJob) && inJob &&
        WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
      ++running;
    }
    CloseHandle(process);
  }
  CloseHandle(snapshot);
  return running;
}

// Places the suspended process; the Windows error code, 0 on success.
DWORD Place(const PROCESS_INFORMATION& process) {
  HANDLE job = CreateKillOnCloseJob();
  if (job == nullptr) return GetLastError();
  if (!AssignProcessToJobObject(job, process.hProcess)) {
    DWORD error = GetLastError();
    CloseHandle(job);
    return error != 0 ? error : ERROR_ACCESS_DENIED;
  }
  // Without a free slot the job stays open for the wrapper's life: closing it would end
  // the launcher.
  Keep(process.dwProcessId, job);
  return 0;
}

}  // namespace

bool ContainmentEnabled() {
  std::call_once(settingRead, [] {
    enabled = ReadServiceValue(serviceName, ServiceValueId::kKillProcessTree) != 0;
  });
  return enabled;
}

DWORD LauncherCreationFlags() { return ContainmentEnabled() ? CREATE_SUSPENDED : 0; }

void ContainLauncher(const PROCESS_INFORMATION& process) {
  if (!ContainmentEnabled()) return;
  DWORD error = Place(process);
  if (error != 0) {
    ReportContainmentFailed(WrapperEvents(), serviceName, DecimalText(process.dwProcessId).text,
                            DecimalText(error).text);
  }
  ResumeThread(process.hThread);
}

bool TerminateLauncherJob(DWORD processId, DWORD exitCode) {
  std::lock_guard<std::mutex> guard(containmentLock);
  for (ContainedLauncher& slot : contained) {
    if (slot.job == nullptr || slot.processId != processId) continue;
    if (!TerminateJobObject(slot.job, exitCode)) return false;
    slot.ended = true;
    return true;
  }
  return false;
}

void EndLeftoverProcesses(DWORD processId) {
  ContainedLauncher taken;
  {
    std::lock_guard<std::mutex> guard(containmentLock);
    for (ContainedLauncher& slot : contained) {
      if (slot.job == nullptr || slot.processId != processId) continue;
      taken = slot;
      slot = ContainedLauncher();
      break;
    }
  }
  if (taken.job == nullptr) return;
  DWORD leftovers = taken.ended ? 0 : RunningLeftovers(taken.job, processId);
  if (leftovers > 0) {
    TerminateJobObject(taken.job, kTerminatedExitCode);
    ReportLeftoversEnded(WrapperEvents(), serviceName, DecimalText(leftovers).text,
                         DecimalText(processId).text);
  }
  // Ends also whatever the query could not see.
  CloseHandle(taken.job);
}
