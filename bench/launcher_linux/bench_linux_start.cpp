// From the start of a process to the server's main: "zandrel start" (jvm.config with a
// class path directory of N jars, the server's jar last) against "java -cp <the same N
// jars> com.quorbel.kvd.ZandrelServer", in one run, turn about. The server writes the
// wall-clock time main was entered into its record and ends the process at once. java
// gets its class path from an argument file, since 10,000 jars do not fit a command line.
// Each figure is printed with the least and the largest of the runs; the goal is the
// Windows launcher's: zandrel within max(10 ms, 10 %) of java.
//   bench_linux_start [RUNS [JARS]]   (defaults 7 and 1000)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/figures.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/process.h"
#include "testsupport/fixtures/temp_tree.h"

namespace {

const std::string kJdk = ZANDREL_TEST_JDK;

long long WallMicros() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000LL + now.tv_nsec / 1000;
}

// Microseconds from just before the process was started to main; -1 when main was not
// reached.
long long TimeToMain(TempTree& tree, const std::vector<std::string>& argv) {
  tree.Remove("record.txt");
  RunOptions options;
  options.timeoutMs = 300000;
  options.unsetEnvironment = {"JAVA_HOME", "_JAVA_LAUNCHER_DEBUG", "JAVA_TOOL_OPTIONS",
                              "_JAVA_OPTIONS", "JDK_JAVA_OPTIONS", "NOTIFY_SOCKET"};
  long long start = WallMicros();
  ProcessResult result = RunProcess(argv, options);
  std::string record = tree.ReadFile("record.txt");
  if (result.exitCode != 0 || record.rfind("entered ", 0) != 0) {
    std::fprintf(stderr, "run failed (exit %u): %s%s\n", result.exitCode, result.out.c_str(),
                 result.err.c_str());
    return -1;
  }
  return std::atoll(record.c_str() + 8) - start;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 7;
  int jars = argc > 2 ? std::atoi(argv[2]) : 1000;
  if (runs < 1 || jars < 1) {
    std::fprintf(stderr, "usage: bench_linux_start [RUNS [JARS]]\n");
    return 2;
  }
  TempTree tree;
  std::vector<std::string> names;
  for (int i = 1; i < jars; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "lib%04d.jar", i);
    names.push_back(name);
    if (!tree.CopyFileFrom(BinaryPath("bench-filler.jar"), std::string("lib/") + name)) return 1;
  }
  names.push_back("zandrel-test-server.jar");
  bool ready = tree.CopyFileFrom(BinaryPath("zandrel-test-server.jar"),
                                 "lib/zandrel-test-server.jar") &&
               tree.CopyFileFrom(BinaryPath("zandrel"), "bin/zandrel") &&
               tree.WriteFile("config/application.properties", "zandrel.httpPort=0\n");
  std::string properties =
      "-Dzandrel.test.record=" + tree.Path("record.txt") + " -Dzandrel.test.exitCode=0";
  ready = ready && tree.WriteFile("config/jvm.config", "java.home=" + kJdk + "\njava.args=" +
                                                           properties + "\njava.class.path=../lib\n");
  if (!ready) return 1;

  // The class path the launcher makes of ../lib: the directory, then its jars in order.
  std::string lib = tree.Path("bin") + "/../lib";
  std::string classPath = lib;
  for (const std::string& name : names) classPath += ":" + lib + "/" + name;
  if (!tree.WriteFile("classpath.args", "-cp \"" + classPath + "\"\n")) return 1;
  std::vector<std::string> java = {kJdk + "/bin/java", "@" + tree.Path("classpath.args"),
                                   "-Dzandrel.test.record=" + tree.Path("record.txt"),
                                   "-Dzandrel.test.exitCode=0", "com.quorbel.kvd.ZandrelServer"};
  std::vector<std::string> zandrel = {tree.Path("bin/zandrel"), "start"};

  std::vector<double> zandrelTimes, javaTimes;  // ms
  TimeToMain(tree, zandrel);  // warms the file cache for both
  TimeToMain(tree, java);
  for (int i = 0; i < runs; ++i) {
    long long z = TimeToMain(tree, zandrel);
    long long j = TimeToMain(tree, java);
    if (z < 0 || j < 0) return 1;
    zandrelTimes.push_back(z / 1000.0);
    javaTimes.push_back(j / 1000.0);
    std::printf("run %d: zandrel start %lld us, java -cp %lld us\n", i + 1, z, j);
  }
  Spread z = SpreadOf(zandrelTimes), j = SpreadOf(javaTimes);
  std::printf("start to main, %d jars, median (least-largest) of %d: zandrel start %s ms, "
              "java -cp %s ms, ratio %.2f\n",
              jars, runs, WithRange(z).c_str(), WithRange(j).c_str(), z.median / j.median);
  double adds = z.median - j.median, allowed = std::max(10.0, 0.10 * j.median);
  char figure[64], limit[64];
  std::snprintf(figure, sizeof figure, "adds %.1f ms to %.1f ms", adds, j.median);
  std::snprintf(limit, sizeof limit, "max(10 ms, 10 %%) = %.1f ms", allowed);
  PrintGoal("zandrel start within max(10 ms, 10 %) of java -cp, to main", figure, limit,
            adds <= allowed);
  return 0;
}
