// How much time the launcher adds on its way to the server's main, with a class path of
// 1,000 jars in 4 directories. Both sides run the test Java runtime, whose server class
// ends the process as soon as main is called; the baseline creates the VM with exactly
// the options the launcher passed (read back from the runtime's record).
//
// Each run is split by the system's high-resolution counter: read here just before the
// process is created, and by the test runtime as the VM is asked for, as it is handed back
// and as main is entered (ZANDREL_TEST_JVM_CLOCK). So "to create" is what a program does
// before it asks for the VM, "create" the VM's own, "to main" the class lookup and call.
// The launcher's own steps (reading jvm.config, the runtime search, the listing and the
// option building) are then timed here, in this process, through the launcher's own
// functions; and each program is also run once a round to do nothing (the launcher's usage
// text, the baseline without arguments), which is what loading it costs. So what the
// launcher adds before the VM is accounted for.
//   bench_launcher_start [rounds]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/control/launch_configuration.h"
#include "launcher/control/start_sequence.h"
#include "launcher/platform/platform.h"
#include "launcher/vm/host_system.h"
#include "launcher/vm/runtime_home.h"
#include "testsupport/fixtures/demo_tree.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/process.h"
#include "testsupport/jvm/runtime_tree.h"

namespace {

const int kDirectories = 4;
const int kJarsPerDirectory = 250;

LONGLONG Ticks() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

double Milliseconds(LONGLONG from, LONGLONG to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to - from) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// One run, split at the runtime's marks.
struct Split {
  double toCreate = 0, create = 0, toMain = 0, toExit = 0, total = 0;
};

// The ticks of "<what> <ticks>" in the clock file's text; 0 when absent.
LONGLONG MarkOf(const std::string& clock, const std::string& what) {
  size_t at = clock.find(what + " ");
  return at == std::string::npos ? 0 : std::atoll(clock.c_str() + at + what.size() + 1);
}

bool RunSplit(TempTree& tree, const std::vector<std::string>& argv, Split* split,
              uint32_t* exitCode) {
  tree.Remove("clock.txt");
  RunOptions options;
  options.environment = {{"ZANDREL_TEST_JVM_CLOCK", tree.Path("clock.txt")}};
  LONGLONG start = Ticks();
  ProcessResult result = RunProcess(argv, options);
  LONGLONG end = Ticks();
  *exitCode = result.exitCode;
  std::string clock = tree.ReadFile("clock.txt");
  LONGLONG create = MarkOf(clock, "create"), created = MarkOf(clock, "created"),
           main = MarkOf(clock, "main");
  if (create == 0 || created == 0 || main == 0) return false;
  *split = {Milliseconds(start, create), Milliseconds(create, created), Milliseconds(created, main),
            Milliseconds(main, end), Milliseconds(start, end)};
  return true;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double MedianOf(const std::vector<Split>& splits, double Split::*part) {
  std::vector<double> values;
  for (const Split& s : splits) values.push_back(s.*part);
  return Median(values);
}

// The launcher's own steps before the VM, each timed here through its own functions.
struct Steps {
  double configuration = 0, runtimeSearch = 0, listing = 0, options = 0;
};

Steps TimeLauncherSteps(const DemoTree& demo, const std::string& home) {
  Steps steps;
  std::string directory = demo.tree.Path("bin");
  LONGLONG t0 = Ticks();
  LaunchSettings settings;
  std::string path;
  FindLaunchConfiguration(directory, "zandrel.exe", &path);
  LoadLaunchConfiguration(path, &settings);
  LONGLONG t1 = Ticks();
  std::string found;
  LocateRuntimeHome(LauncherRuntimeSearchInputs(directory, home), &found);
  LONGLONG t2 = Ticks();
  std::string classPath = NormalizeClassPath(settings["java.class.path"]);
  std::string expanded = ExpandClassPath(classPath, directory, ListDirectory);
  LONGLONG t3 = Ticks();
  BuildVmArgumentVector(1, "zandrel", settings["java.args"], expanded);
  LONGLONG t4 = Ticks();
  steps = {Milliseconds(t0, t1), Milliseconds(t1, t2), Milliseconds(t2, t3), Milliseconds(t3, t4)};
  return steps;
}

double MillisecondsToEnd(const std::vector<std::string>& argv) {
  LONGLONG start = Ticks();
  RunProcess(argv);
  return Milliseconds(start, Ticks());
}

void PrintSplits(const char* who, const std::vector<Split>& splits) {
  std::printf(
      "%-9s to create %7.1f   create %6.1f   to main %5.1f   to exit %6.1f   all %7.1f ms\n", who,
      MedianOf(splits, &Split::toCreate), MedianOf(splits, &Split::create),
      MedianOf(splits, &Split::toMain), MedianOf(splits, &Split::toExit),
      MedianOf(splits, &Split::total));
}

std::string RecordedOptions(const std::string& record) {
  std::istringstream lines(record);
  std::string options;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("option ", 0) == 0) options += line.substr(7) + "\n";
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  DemoTree demo;
  if (!demo.ready) return 1;
  WriteProperties(demo, 0, 0);
  std::string home = MakeRuntimeHome(demo.tree, "jre");
  std::string classPath;
  for (int d = 0; d < kDirectories; ++d) {
    std::vector<std::string> names;
    for (int j = 0; j < kJarsPerDirectory; ++j) names.push_back("j" + std::to_string(j) + ".jar");
    std::string dir = "l" + std::to_string(d);
    MakeLibraryDirectory(demo.tree, dir, names);
    classPath += (d ? "," : "") + demo.tree.Path(dir);
  }
  WriteJvmConfig(demo, "java.home=" + home + "\njava.args=-Xmx64m -Dzandrel.test.exitCode=0\n" +
                           "java.class.path=" + classPath + "\n");

  RunOptions recorded;
  recorded.environment = {{"ZANDREL_TEST_JVM_RECORD", demo.tree.Path("record.txt")}};
  uint32_t code = RunProcess({demo.Launcher(), "start"}, recorded).exitCode;
  std::string options = RecordedOptions(demo.tree.ReadFile("record.txt"));
  demo.tree.WriteFile("options.txt", options);
  size_t classPathOption = options.find("-Djava.class.path=");
  size_t optionLength = options.find('\n', classPathOption) - classPathOption;
  std::printf("class path option: %zu characters, launcher exit code %u\n", optionLength, code);

  std::vector<std::string> launcher = {demo.Launcher(), "start"};
  std::vector<std::string> baseline = {BinaryPath("bench_vm_baseline"),
                                       home + "\\bin\\server\\jvm.dll",
                                       demo.tree.Path("options.txt")};
  std::vector<Split> launcherSplits, baselineSplits;
  std::vector<double> configuration, search, listing, building, launcherEmpty, baselineEmpty;
  for (int round = 0; round < rounds; ++round) {
    Split l, b;
    uint32_t launcherCode = 0, baselineCode = 0;
    if (!RunSplit(demo.tree, launcher, &l, &launcherCode) ||
        !RunSplit(demo.tree, baseline, &b, &baselineCode) || launcherCode != 0 ||
        baselineCode != 0) {
      std::printf("a run did not reach main: launcher exit code %u, baseline %u\n", launcherCode,
                  baselineCode);
      return 1;
    }
    launcherSplits.push_back(l);
    baselineSplits.push_back(b);
    launcherEmpty.push_back(MillisecondsToEnd({demo.Launcher()}));
    baselineEmpty.push_back(MillisecondsToEnd({baseline[0]}));
    Steps steps = TimeLauncherSteps(demo, home);
    configuration.push_back(steps.configuration);
    search.push_back(steps.runtimeSearch);
    listing.push_back(steps.listing);
    building.push_back(steps.options);
    std::printf(
        "round %2d: launcher %6.1f ms (to create %6.1f), bare %6.1f ms (to create %6.1f), "
        "listing %5.1f ms\n",
        round + 1, l.total, l.toCreate, b.total, b.toCreate, steps.listing);
  }
  std::printf("medians of %d rounds, from just before the process is created:\n", rounds);
  PrintSplits("launcher", launcherSplits);
  PrintSplits("bare", baselineSplits);
  std::printf("doing nothing: launcher %.1f ms, bare %.1f ms\n", Median(launcherEmpty),
              Median(baselineEmpty));
  std::printf(
      "launcher's steps before the VM, in this process: jvm.config %.2f ms, runtime "
      "search %.2f ms, listing %.2f ms, options %.2f ms\n",
      Median(configuration), Median(search), Median(listing), Median(building));
  double l = MedianOf(launcherSplits, &Split::total), b = MedianOf(baselineSplits, &Split::total);
  double added = l - b;
  double ownListing = Median(listing);
  double allowed = std::max(10.0, b * 0.10) + ownListing;
  std::printf("launcher start to main: %.1f ms (median of %d)\n", l, rounds);
  std::printf("bare VM start to main:  %.1f ms (median of %d)\n", b, rounds);
  std::printf(
      "launcher adds %.1f ms, ratio %.3f; target: under max(10 ms, 10 %%) + its listing "
      "(%.1f ms) = %.1f ms: %s\n",
      added, l / b, ownListing, allowed, added < allowed ? "met" : "missed");
  return 0;
}
