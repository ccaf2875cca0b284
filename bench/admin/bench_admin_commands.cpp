// bench_admin_commands [RUNS]: how long zandrelsvc -start and -stop take to return after
// the service has reached the state they wait for. The service is the wrapper itself
// under Wine's service manager, with the recording stand-in for the launcher
// (testsupport/recording_launcher), which signals its start at once and ends soon after
// the stop command: the wrapper's own reports (start pending with a wait hint of 20 s,
// stop pending with 5 s) are what the commands follow. While a command runs, this
// program queries the service's status every millisecond and notes when it first shows
// the state; the command has returned when its process has ended. Each of RUNS rounds
// (default 5) is one -start and one -stop; the figures are the median and the largest.
// Run it under Wine from the build's bin directory, in a prefix kept up (wineserver -p):
//   WINEPREFIX=... WINEDEBUG=-all wine bench_admin_commands.exe 5
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "service/common/scoped_handle.h"
#include "tests/service_runtime/runtime_test_support.h"
#include "testsupport/fixtures/patience.h"
#include "testsupport/fixtures/process.h"

namespace {

double NowMs() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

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
  BackgroundProcess process;
  double started = NowMs();
  if (!process.Start({wrapper, command, name})) {
    fprintf(stderr, "cannot run %s %s\n", wrapper.c_str(), command);
    return false;
  }
  bool seen = false;
  while (!seen && NowMs() - started < kPatienceMs) {
    SERVICE_STATUS status;
    if (QueryServiceStatus(service.get(), &status) && status.dwCurrentState == state) {
      timing->reachedMs = NowMs() - started;
      seen = true;
    } else {
      Sleep(1);
    }
  }
  bool ended = process.Wait(kPatienceMs);
  timing->returnedMs = NowMs() - started;
  ProcessResult result = process.Finish(0);
  if (!seen || !ended || result.exitCode != 0) {
    fprintf(stderr, "did not finish: %s %s (state %s, %s, exit code %u): %s\n", command,
            name.c_str(), seen ? "reached" : "never seen", ended ? "ended" : "still running",
            result.exitCode, result.out.c_str());
    return false;
  }
  return true;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintSummary(const char* command, const std::vector<Timing>& timings) {
  std::vector<double> reached, returned, after;
  for (const Timing& t : timings) {
    reached.push_back(t.reachedMs);
    returned.push_back(t.returnedMs);
    after.push_back(t.returnedMs - t.reachedMs);
  }
  printf("%-6s service in the state after %7.1f ms, command returned after %7.1f ms: "
         "%7.1f ms later (median of %zu; largest %.1f ms later)\n",
         command, Median(reached), Median(returned), Median(after), timings.size(),
         *std::max_element(after.begin(), after.end()));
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
  PrintSummary("-start", starts);
  PrintSummary("-stop", stops);
  return 0;
}
