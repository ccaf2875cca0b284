// How much time the launcher adds on its way to the server's main, with a class path of
// 1,000 jars in 4 directories. Both sides run the test Java runtime, whose server class
// ends the process as soon as main is called; the baseline creates the VM with exactly
// the options the launcher passed (read back from the runtime's record).
//
// Each run is split by the system's high-resolution counter: read here just before the
// process is created, by the test runtime as the VM is asked for, as it is handed back
// and as main is entered (ZANDREL_TEST_JVM_CLOCK), and here again as the wait on the
// process's handle returns. So "to create" is what a program does before it asks for the
// VM, "create" the VM's own, "to main" the class lookup and call, "to exit" its ending.
// The two programs run in turn, each first in every other round. The goal is judged on
// the time to main: the launcher within max(10 ms, 10 %) of the bare driver. The
// launcher's own steps (reading jvm.config, the runtime search, the listing and the
// option building) are timed beside it, in this process, through the launcher's own
// functions; and each program is also run once a round to do nothing (the launcher's usage
// text, the baseline without arguments), which is what loading it costs.
//   bench_launcher_start [rounds]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench/common/figures.h"
#include "bench/common/timed_process.h"
#include "launcher/control/launch_configuration.h"
#include "launcher/control/start_sequence.h"
#include "launcher/platform/platform.h"
#include "launcher/vm/host_system.h"
#include "launcher/vm/runtime_home.h"
#include "testsupport/fixtures/demo_tree.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/jvm/runtime_tree.h"

namespace {

const int kDirectories = 4;
const int kJarsPerDirectory = 250;

// One run, split at the runtime's marks.
struct Split {
  double toCreate = 0, create = 0, toMain = 0, toExit = 0, total = 0;
  double startToMain = 0;  // what the goal judges
};

// The ticks of "<what> <ticks>" in the clock file's text; 0 when absent.
LONGLONG MarkOf(const std::string& clock, const std::string& what) {
  size_t at = clock.find(what + " ");
  return at == std::string::npos ? 0 : std::atoll(clock.c_str() + at + what.size() + 1);
}

bool RunSplit(TempTree& tree, const std::vector<std::string>& argv, Split* split,
              uint32_t* exitCode) {
  tree.Remove("clock.txt");
  TimedRun run = RunTimed(argv, {{"ZANDREL_TEST_JVM_CLOCK", tree.Path("clock.txt")}});
  *exitCode = run.exitCode;
  if (!run.finished) return false;
  std::string clock = tree.ReadFile("clock.txt");
  LONGLONG create = MarkOf(clock, "create"), created = MarkOf(clock, "created"),
           main = MarkOf(clock, "main");
  if (create == 0 || created == 0 || main == 0) return false;
  int64_t start = run.createdTicks, end = run.endedTicks;
  *split = {MillisecondsBetween(start, create), MillisecondsBetween(create, created),
            MillisecondsBetween(created, main),  MillisecondsBetween(main, end),
            MillisecondsBetween(start, end),     MillisecondsBetween(start, main)};
  return true;
}

Spread SpreadOfPart(const std::vector<Split>& splits, double Split::*part) {
  std::vector<double> values;
  for (const Split& s : splits) values.push_back(s.*part);
  return SpreadOf(values);
}

// The launcher's own steps before the VM, each timed here through its own functions.
struct Steps {
  double configuration = 0, runtimeSearch = 0, listing = 0, options = 0;
};

Steps TimeLauncherSteps(const DemoTree& demo, const std::string& home) {
  Steps steps;
  std::string directory = demo.tree.Path("bin");
  int64_t t0 = CounterTicks();
  LaunchSettings settings;
  std::string path;
  FindLaunchConfiguration(directory, "zandrel.exe", &path);
  LoadLaunchConfiguration(path, &settings);
  int64_t t1 = CounterTicks();
  std::string found;
  LocateRuntimeHome(LauncherRuntimeSearchInputs(directory, home), &found);
  int64_t t2 = CounterTicks();
  std::string classPath = NormalizeClassPath(settings["java.class.path"], kWindowsHost);
  std::string expanded = ExpandClassPath(classPath, directory, ListDirectory, kWindowsHost);
  int64_t t3 = CounterTicks();
  BuildVmArgumentVector(1, "zandrel", settings["java.args"], expanded);
  int64_t t4 = CounterTicks();
  steps = {MillisecondsBetween(t0, t1), MillisecondsBetween(t1, t2), MillisecondsBetween(t2, t3),
           MillisecondsBetween(t3, t4)};
  return steps;
}

double MillisecondsToEnd(const std::vector<std::string>& argv) {
  TimedRun run = RunTimed(argv);
  return MillisecondsBetween(run.createdTicks, run.endedTicks);
}

void PrintSplits(const char* who, const std::vector<Split>& splits) {
  std::printf("%-9s to create %s, create %s, to main %s, to exit %s; all %s ms\n", who,
              WithRange(SpreadOfPart(splits, &Split::toCreate)).c_str(),
              WithRange(SpreadOfPart(splits, &Split::create)).c_str(),
              WithRange(SpreadOfPart(splits, &Split::toMain)).c_str(),
              WithRange(SpreadOfPart(splits, &Split::toExit)).c_str(),
              WithRange(SpreadOfPart(splits, &Split::total)).c_str());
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

  Environment record = {{"ZANDREL_TEST_JVM_RECORD", demo.tree.Path("record.txt")}};
  uint32_t code = RunTimed({demo.Launcher(), "start"}, record).exitCode;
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
  std::vector<double> added;  // per round: launcher minus bare, start to main
  for (int round = 0; round < rounds; ++round) {
    Split l, b;
    uint32_t launcherCode = 0, baselineCode = 0;
    // Each first in every other round, so that neither gets the machine's quieter moments.
    bool ran = round % 2 == 0 ? RunSplit(demo.tree, launcher, &l, &launcherCode) &&
                                    RunSplit(demo.tree, baseline, &b, &baselineCode)
                              : RunSplit(demo.tree, baseline, &b, &baselineCode) &&
                                    RunSplit(demo.tree, launcher, &l, &launcherCode);
    if (!ran || launcherCode != 0 || baselineCode != 0) {
      std::printf("did not finish: a run did not reach main: launcher exit code %u, baseline %u\n",
                  launcherCode, baselineCode);
      return 1;
    }
    launcherSplits.push_back(l);
    baselineSplits.push_back(b);
    added.push_back(l.startToMain - b.startToMain);
    launcherEmpty.push_back(MillisecondsToEnd({demo.Launcher()}));
    baselineEmpty.push_back(MillisecondsToEnd({baseline[0]}));
    Steps steps = TimeLauncherSteps(demo, home);
    configuration.push_back(steps.configuration);
    search.push_back(steps.runtimeSearch);
    listing.push_back(steps.listing);
    building.push_back(steps.options);
    std::printf(
        "round %2d: launcher %6.1f ms to main (%6.1f to its end), bare %6.1f ms (%6.1f), "
        "listing %5.1f ms\n",
        round + 1, l.startToMain, l.total, b.startToMain, b.total, steps.listing);
  }
  std::printf("%d rounds, median (least-largest), ms from just before the process is created:\n",
              rounds);
  PrintSplits("launcher", launcherSplits);
  PrintSplits("bare", baselineSplits);
  std::printf("doing nothing: launcher %s ms, bare %s ms\n",
              WithRange(SpreadOf(launcherEmpty)).c_str(),
              WithRange(SpreadOf(baselineEmpty)).c_str());
  Spread ownListing = SpreadOf(listing);
  std::printf(
      "launcher's steps before the VM, in this process: jvm.config %s ms, runtime search %s ms, "
      "listing %s ms, options %s ms\n",
      WithRange(SpreadOf(configuration), 2).c_str(), WithRange(SpreadOf(search), 2).c_str(),
      WithRange(ownListing, 2).c_str(), WithRange(SpreadOf(building), 2).c_str());
  Spread l = SpreadOfPart(launcherSplits, &Split::startToMain);
  Spread b = SpreadOfPart(baselineSplits, &Split::startToMain);
  Spread perRound = SpreadOf(added);
  double adds = l.median - b.median;
  double allowed = std::max(10.0, b.median * 0.10);
  std::printf("launcher start to main: %s ms\n", WithRange(l).c_str());
  std::printf("bare VM start to main:  %s ms\n", WithRange(b).c_str());
  std::printf("launcher adds %.1f ms, ratio %.3f; per round %s ms; its listing %s ms of it\n",
              adds, l.median / b.median, WithRange(perRound).c_str(),
              WithRange(ownListing, 2).c_str());
  char figure[96], limit[96];
  std::snprintf(figure, sizeof figure, "adds %.1f ms to %.1f ms", adds, b.median);
  std::snprintf(limit, sizeof limit, "max(10 ms, 10 %%) = %.1f ms", allowed);
  PrintGoal("launcher at 1,000 jars within max(10 ms, 10 %) of the bare driver, to main", figure,
            limit, adds <= allowed);
  return 0;
}
