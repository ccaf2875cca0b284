// bench_restart_soak [RESTARTS]: the service wrapper under Wine's service manager,
// restarting a launcher stand-in (soak_launcher.cpp) that signals its start and ends at
// once, RESTARTS times (default 1000). At every launcher start the wrapper's handle count
// (GetProcessHandleCount) and private bytes (GetProcessMemoryInfo, PrivateUsage) are
// sampled from here; the samples at the first start, after 200 restarts and at the last,
// and the largest, are printed with the restart rate. A wrapper that keeps nothing from
// one launcher to the next stays flat after its first restarts: the growth from 200 to the
// end is printed apart, and judged against the goal: private bytes grow by no more than
// 64 KB from then to the end.
// Run it under Wine from the build's bin directory, in a prefix kept up (wineserver -p):
//   WINEPREFIX=... WINEDEBUG=-all wine bench_restart_soak.exe 1000
#include <windows.h>

#include <psapi.h>
#include <winternl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/figures.h"
#include "tests/service_runtime/runtime_test_support.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/temp_tree.h"

namespace {

// How long one launcher start may take before the run counts as stuck.
constexpr DWORD kStartLimitMs = 30000;

struct Sample {
  DWORD handles = 0;
  SIZE_T privateBytes = 0;
};

// Wine 8 answers GetProcessHandleCount with 0 handles and leaves PrivateUsage at 0, for
// any process. There the handles are counted in the system's handle list, and the private
// bytes are PagefileUsage: the commit charge, which Windows reports as PrivateUsage too.
struct Sources {
  bool handleList = false;
  bool pagefileUsage = false;
};

// The handles that |processId| holds, from the system's handle list; 0 when unavailable.
DWORD CountListedHandles(DWORD processId) {
  typedef LONG(WINAPI * QuerySystemInformation)(ULONG, PVOID, ULONG, PULONG);
  auto query = reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (query == nullptr) return 0;
  const LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
  for (ULONG size = 1 << 20; size <= (1u << 26); size *= 2) {
    std::vector<char> buffer(size);
    LONG status = query(SystemHandleInformation, buffer.data(), size, nullptr);
    if (status == kInfoLengthMismatch) continue;
    if (status != 0) return 0;
    const auto* list = reinterpret_cast<const SYSTEM_HANDLE_INFORMATION*>(buffer.data());
    DWORD count = 0;
    for (ULONG i = 0; i < list->Count; ++i) count += list->Handle[i].OwnerPid == processId;
    return count;
  }
  return 0;
}

bool Measure(HANDLE process, DWORD processId, Sources* sources, Sample* sample) {
  PROCESS_MEMORY_COUNTERS_EX memory = {};
  memory.cb = sizeof memory;
  if (!GetProcessHandleCount(process, &sample->handles)) return false;
  if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                            sizeof memory)) {
    return false;
  }
  sources->handleList = sources->handleList || sample->handles == 0;
  if (sources->handleList) sample->handles = CountListedHandles(processId);
  sources->pagefileUsage = sources->pagefileUsage || memory.PrivateUsage == 0;
  sample->privateBytes = sources->pagefileUsage ? memory.PagefileUsage : memory.PrivateUsage;
  return sample->handles != 0 && sample->privateBytes != 0;
}

double Now() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The restart after which the wrapper counts as settled.
constexpr size_t kSettledRestart = 200;
// How much its private bytes may grow after that.
constexpr double kGrowthGoalKb = 64;

// The growth of |value| from the settled restart to the last, in |scale| units.
double Growth(const std::vector<Sample>& samples, double scale, double (*value)(const Sample&)) {
  const Sample& settled = samples[std::min(kSettledRestart, samples.size() - 1)];
  return (value(samples.back()) - value(settled)) / scale;
}

void PrintSeries(const char* what, const std::vector<Sample>& samples, double scale,
                 double (*value)(const Sample&)) {
  double largest = 0;
  for (const Sample& s : samples) largest = std::max(largest, value(s));
  const Sample& settled = samples[std::min(kSettledRestart, samples.size() - 1)];
  printf("%-22s first %10.1f   at %zu %10.1f   last %10.1f   max %10.1f   last - at %zu %+.1f\n",
         what, value(samples.front()) / scale, kSettledRestart, value(settled) / scale,
         value(samples.back()) / scale, largest / scale, kSettledRestart,
         Growth(samples, scale, value));
}

// Installs, runs and removes the service; returns the exit code.
int Soak(TempTree& tree, const std::string& name, int restarts) {
  std::string wrapper = tree.Path("bin/zandrelsvc.exe");
  // A display name of its own: the manager refuses a second service with the same one,
  // the empty one included.
  if (RunWrapper(wrapper, {"-install", "-serviceName", name, "-displayName", name + " soak"})
          .exitCode != 0) {
    fprintf(stderr, "cannot install %s\n", name.c_str());
    return 1;
  }
  HANDLE starts = CreateSemaphoreA(nullptr, 0, 0x7fffffff, (name + "-StartEvent-Starts").c_str());
  std::vector<Sample> samples;
  double first = 0, last = 0;
  int result = 0;
  HANDLE process = nullptr;
  DWORD processId = 0;
  Sources sources;
  if (starts == nullptr || !StartServiceSerialised(name)) {
    fprintf(stderr, "cannot start %s\n", name.c_str());
    result = 1;
  }
  // The first start and then one per restart.
  for (int start = 0; result == 0 && start <= restarts; ++start) {
    if (WaitForSingleObject(starts, kStartLimitMs) != WAIT_OBJECT_0) {
      SERVICE_STATUS status = {};
      QueryStatus(name, &status);
      fprintf(stderr,
              "did not finish: launcher start %d of %d not seen within %lu ms (state %lu)\n",
              start + 1, restarts + 1, static_cast<unsigned long>(kStartLimitMs),
              static_cast<unsigned long>(status.dwCurrentState));
      result = 1;
      break;
    }
    if (start == 0) {
      first = Now();
      processId = ServiceProcessId(name);
      process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    }
    last = Now();
    Sample sample;
    if (process == nullptr || !Measure(process, processId, &sources, &sample)) {
      fprintf(stderr, "cannot sample the wrapper's process (error %lu)\n", GetLastError());
      result = 1;
      break;
    }
    samples.push_back(sample);
  }
  SendStopControl(name, 10000);
  WaitForServiceState(name, SERVICE_STOPPED, 60000);
  RunWrapper(wrapper, {"-remove", name});
  RegDeleteKeyA(HKEY_LOCAL_MACHINE,
                ("SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\" + name).c_str());
  if (process != nullptr) CloseHandle(process);
  if (starts != nullptr) CloseHandle(starts);
  if (result != 0) return result;

  double seconds = last - first;
  printf("restarts: %d in %.2f s, %.1f restarts/s (samples at each of %zu launcher starts)\n",
         restarts, seconds, restarts / seconds, samples.size());
  auto handles = [](const Sample& s) { return static_cast<double>(s.handles); };
  auto privateBytes = [](const Sample& s) { return static_cast<double>(s.privateBytes); };
  PrintSeries("handles:", samples, 1, handles);
  PrintSeries("private bytes (KB):", samples, 1024, privateBytes);
  printf("sources: handles %s, private bytes %s\n",
         sources.handleList ? "from the system's handle list" : "GetProcessHandleCount",
         sources.pagefileUsage ? "PagefileUsage" : "PrivateUsage");
  double growth = Growth(samples, 1024, privateBytes);
  char figure[64], limit[32];
  snprintf(figure, sizeof figure, "%+.1f KB (handles %+.0f)", growth,
           Growth(samples, 1, handles));
  snprintf(limit, sizeof limit, "%.0f KB", kGrowthGoalKb);
  PrintGoal("private bytes from restart 200 to the last", figure, limit, growth <= kGrowthGoalKb);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int restarts = argc > 1 ? atoi(argv[1]) : 1000;
  if (restarts <= 0) return 2;
  TempTree tree;
  if (!tree.CopyFileFrom(BinaryPath("zandrelsvc"), "bin/zandrelsvc.exe") ||
      !tree.CopyFileFrom(BinaryDirectory() + "\\zandrelsvcmsg.dll", "bin/zandrelsvcmsg.dll") ||
      !tree.CopyFileFrom(BinaryPath("bench_soak_launcher"), "bin/zandrel.exe")) {
    fprintf(stderr, "cannot lay out the installation\n");
    return 1;
  }
  std::string name = "ZandrelSoakBench" + std::to_string(GetCurrentProcessId());
  return Soak(tree, name, restarts);
}
