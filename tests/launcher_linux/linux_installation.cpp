/*
 * Builds a throwaway installation in a temporary tree and runs the launcher inside it. The
 * constructor picks the ports, copies the program and the jar and writes both configuration files;
 * ready() must be checked before anything else is used. WriteJvmConfig hands the server the path
 * of the record file through java.args, and WaitForRecord polls that file to follow the server's
 * progress.
 */
#include "tests/launcher_linux/linux_installation.h"

#include <chrono>
#include <thread>

#include "testsupport/fixtures/net.h"
#include "testsupport/fixtures/paths.h"

const char kTestJdk[] = ZANDREL_TEST_JDK;

LinuxInstallation::LinuxInstallation() {
  std::vector<int> ports = FindFreePorts(2);
  // Leaves ready_ false and both ports 0.
  if (ports.size() != 2) return;
  httpPort_ = ports[0];
  shutdownPort_ = ports[1];
  bool copied =
      tree.CopyFileFrom(BinaryPath("zandrel"), "bin/zandrel") &&
      tree.CopyFileFrom(BinaryPath("zandrel-test-server.jar"), "lib/zandrel-test-server.jar");
  bool written = tree.WriteFile("config/application.properties",
                                "zandrel.httpPort=" + std::to_string(httpPort_) +
                                    "\nzandrel.shutdownPort=" + std::to_string(shutdownPort_) +
                                    "\nzandrel.host=localhost\nzandrel.ip=127.0.0.1\n");
  WriteJvmConfig(kTestJdk);
  ready_ = copied && written;
}

void LinuxInstallation::WriteJvmConfig(const std::string& javaHome,
                                       const std::string& extraArguments,
                                       const std::string& classPath) {
  javaArgs_ = "-Xmx64m -Dzandrel.test.record=" + tree.Path("record.txt");
  // Extra arguments come last, so a repeated option such as -Xmx overrides the one above.
  if (!extraArguments.empty()) javaArgs_ += " " + extraArguments;
  std::string text = "# written by the test\n";
  if (!javaHome.empty()) text += "java.home=" + javaHome + "\n";
  text += "java.args=" + javaArgs_ + "\njava.class.path=" + classPath + "\n";
  tree.WriteFile("config/jvm.config", text);
}

RunOptions LinuxInstallation::Options(
    std::vector<std::pair<std::string, std::string>> environment) const {
  RunOptions options;
  options.timeoutMs = kEndLimitMs;
  options.unsetEnvironment = {"JAVA_HOME",         "_JAVA_LAUNCHER_DEBUG", "JDK_ALTERNATE_VM",
                              "JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS",        "JDK_JAVA_OPTIONS",
                              "NOTIFY_SOCKET",     "ASAN_OPTIONS",         "WATCHDOG_USEC",
                              "WATCHDOG_PID"};
  options.environment = std::move(environment);
  return options;
}

ProcessResult LinuxInstallation::Run(
    const std::vector<std::string>& arguments,
    std::vector<std::pair<std::string, std::string>> environment) const {
  std::vector<std::string> argv = {Launcher()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProcess(argv, Options(std::move(environment)));
}

bool LinuxInstallation::WaitForRecord(const std::string& line, int count,
                                      unsigned timeoutMs) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The record is read before the clock is checked, so it is looked at once even with a limit of
  // 0. More than count lines also satisfies the wait.
  while (CountLines(Record(), line) < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

int CountLines(const std::string& text, const std::string& line) {
  int count = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line break counts too: "a\nb" holds one line "b".
    if (end == std::string::npos) end = text.size();
    if (text.compare(start, end - start, line) == 0) ++count;
    start = end + 1;
  }
  return count;
}
