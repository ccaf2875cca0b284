// How much time the launcher adds on its way to the server's main, with a class path of
// 1,000 jars in 4 directories. Both sides run the test Java runtime, whose server class
// ends the process as soon as main is called; the baseline creates the VM with exactly
// the options the launcher passed (read back from the runtime's record).
//   bench_launcher_start [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/fixtures/demo_tree.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/process.h"
#include "testsupport/jvm/runtime_tree.h"

namespace {

const int kDirectories = 4;
const int kJarsPerDirectory = 250;

double MillisecondsToRun(const std::vector<std::string>& argv, const RunOptions& options,
                         uint32_t* exitCode) {
  auto start = std::chrono::steady_clock::now();
  ProcessResult result = RunProcess(argv, options);
  *exitCode = result.exitCode;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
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
  uint32_t code = 0;
  MillisecondsToRun({demo.Launcher(), "start"}, recorded, &code);
  std::string options = RecordedOptions(demo.tree.ReadFile("record.txt"));
  demo.tree.WriteFile("options.txt", options);
  size_t classPathOption = options.find("-Djava.class.path=");
  size_t optionLength = options.find('\n', classPathOption) - classPathOption;
  std::printf("class path option: %zu characters, launcher exit code %u\n", optionLength, code);

  std::vector<std::string> launcher = {demo.Launcher(), "start"};
  std::vector<std::string> baseline = {BinaryPath("bench_vm_baseline"),
                                       home + "\\bin\\server\\jvm.dll",
                                       demo.tree.Path("options.txt")};
  std::vector<double> launcherTimes, baselineTimes;
  for (int round = 0; round < rounds; ++round) {
    uint32_t launcherCode = 0, baselineCode = 0;
    launcherTimes.push_back(MillisecondsToRun(launcher, RunOptions(), &launcherCode));
    baselineTimes.push_back(MillisecondsToRun(baseline, RunOptions(), &baselineCode));
    if (launcherCode != 0 || baselineCode != 0) {
      std::printf("unexpected exit codes: launcher %u, baseline %u\n", launcherCode, baselineCode);
      return 1;
    }
  }
  double l = Median(launcherTimes), b = Median(baselineTimes);
  double added = l - b;
  double allowed = std::max(10.0, b * 0.10);
  std::printf("launcher start to main: %.1f ms (median of %d)\n", l, rounds);
  std::printf("bare VM start to main:  %.1f ms (median of %d)\n", b, rounds);
  std::printf("launcher adds %.1f ms, ratio %.3f; target: under %.1f ms: %s\n", added, l / b,
              allowed, added < allowed ? "met" : "missed");
  return 0;
}
