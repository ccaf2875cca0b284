// bench_admin_commands [RUNS]: how long zandrelsvc -start and -stop take to return after
// the service has reached the state they wait for. The service is the wrapper itself
// under Wine's service manager, with the recording stand-in for the launcher
// (testsupport/recording_launcher), which signals its start at once and ends soon after
// the stop command: the wrapper's own reports (start pending with a wait hint of 20 s,
// stop pending with 5 s) are what the commands follow. While a command runs, this
// program queries the service's status every millisecond and notes when it first shows
// the state; the command has returned when the wait on its process's handle returns. Each
// of RUNS rounds (default 5) is one -start and one -stop; each figure is the median with
// the least and the largest, and the goal (each command returning within 25 ms of the
// state) is judged on the median.
// Run it under Wine from the build's bin directory, in a prefix kept up (wineserver -p):
//   WINEPREFIX=... WINEDEBUG=-all wine bench_admin_commands.exe 5
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/figures.h"
#include "bench/common/timed_process.h"
#include "rules/scoped_handle.h"
#include "tests/service_runtime/runtime_test_support.h"
#include "testsupport/fixtures/patience.h"

namespace {

// How soon a command is to return once the service is in the state.
constexpr double kGoalMs = 25.0;

// One command's times, in milliseconds from its process's start.
struct Timing {
  double reachedMs = 0;   // the service first seen in the state
  double returnedMs = 0;  // the command's process ended
};

// Runs the wrapper with |command| for |name| and watches for |state|. False (after
// saying why) when the command failed or did not finish.
bool TimeCommand(const std::string& wrapper, const char* command, const std::string& name,
                 DWORD state, Timing* timing) {
  ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  ScopedServiceHandle service(
      OpenServiceA(manager.get(), name.c_str(), SERVICE_QUERY_STATUS));
  if (service.get() == nullptr) {
    fprintf(stderr, "cannot open %s (error %lu)\n", name.c_str(), GetLastError());
    return false;
  }
  bool seen = false;
  int64_t reachedTicks = 0;
  // Watches the state while the command runs; the command cannot return before it.
  auto watch = [&](void* process) {
    int64_t started = CounterTicks();
    auto inState = [&] {
      SERVICE_STATUS status;
      seen = QueryServiceStatus(service.get(), &status) && status.dwCurrentState == state;
      if (seen) reachedTicks = CounterTicks();
      return seen;
    };
    while (!inState() && MillisecondsBetween(started, CounterTicks()) < kPatienceMs) {
      // A command that ended has seen the state: the last query may just have missed it.
      if (WaitForSingleObject(static_cast<HANDLE>(process), 1) == WAIT_OBJECT_0) {
        inState();
        return;
      }
    }
  };
  TimedRun run = RunTimed({wrapper, command, name}, {}, watch);
  timing->reachedMs = MillisecondsBetween(run.createdTicks, reachedTicks);
  timing->returnedMs = MillisecondsBetween(run.createdTicks, run.endedTicks);
  if (!seen || !run.finished || run.exitCode != 0) {
    fprintf(stderr, "did not finish: %s %s (state %s, %s, exit code %u): %s\n", command,
            name.c_str(), seen ? "reached" : "never seen", run.finished ? "ended" : "still running",
            run.exitCode, run.output.c_str());
    return false;
  }
  return true;
}

void PrintSummary(const char* command, const char* state, const std::vector<Timing>& timings) {
  std::vector<double> reached, returned, after;
  for (const Timing& t : timings) {
    reached.push_back(t.reachedMs);
    returned.push_back(t.returnedMs);
    after.push_back(t.returnedMs - t.reachedMs);
  }
  Spread later = SpreadOf(after);
  printf("%-6s service %s after %s ms, command returned after %s ms: %s ms later (%zu runs)\n",
         command, state, WithRange(SpreadOf(reached)).c_str(),
         WithRange(SpreadOf(returned)).c_str(), WithRange(later).c_str(), timings.size());
  char figure[64], limit[32];
  snprintf(figure, sizeof figure, "%.1f ms after %s (largest %.1f ms)", later.median, state,
           later.high);
  snprintf(limit, sizeof limit, "%.0f ms", kGoalMs);
  PrintGoal(std::string(command) + " returns within 25 ms of the state", figure, limit,
            later.median <= kGoalMs);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? atoi(argv[1]) : 5;
  if (runs <= 0) return 2;
  Installation installation(LauncherKind::kRecording);
  if (!installation.ready()) {
    fprintf(stderr, "cannot lay out the installation\n");
    return 1;
  }
  ScopedService service(installation, "AdminBench");
  if (!service.installed()) {
    fprintf(stderr, "cannot install %s\n", service.name().c_str());
    return 1;
  }
  std::vector<Timing> starts, stops;
  for (int run = 0; run < runs; ++run) {
    Timing start, stop;
    if (!TimeCommand(installation.Wrapper(), "-start", service.name(), SERVICE_RUNNING,
                     &start)) {
      return 1;
    }
    // The next start finds the wrapper's process gone, not still ending.
    HANDLE wrapperProcess = OpenProcess(SYNCHRONIZE, FALSE, ServiceProcessId(service.name()));
    bool stopped = TimeCommand(installation.Wrapper(), "-stop", service.name(),
                               SERVICE_STOPPED, &stop);
    if (wrapperProcess != nullptr) {
      WaitForSingleObject(wrapperProcess, kPatienceMs);
      CloseHandle(wrapperProcess);
    }
    if (!stopped) return 1;
    printf("run %d: -start %.1f ms after running (%.1f ms in all), -stop %.1f ms after "
           "stopped (%.1f ms in all)\n",
           run + 1, start.returnedMs - start.reachedMs, start.returnedMs,
           stop.returnedMs - stop.reachedMs, stop.returnedMs);
    starts.push_back(start);
    stops.push_back(stop);
  }
  PrintSummary("-start", "running", starts);
  PrintSummary("-stop", "stopped", stops);
  return 0;
}
