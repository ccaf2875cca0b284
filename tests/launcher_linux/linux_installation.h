// A Linux installation of the launcher for one test: bin/zandrel (a copy of the built
// program, so that its own path lies in the installation), config/application.properties
// on fresh ports, config/jvm.config naming the machine's JDK, and lib/ with the Java test
// server. The server records what it does in record.txt at the root.
#ifndef ZANDREL_TESTS_LAUNCHER_LINUX_LINUX_INSTALLATION_H_
#define ZANDREL_TESTS_LAUNCHER_LINUX_LINUX_INSTALLATION_H_

#include <string>
#include <utility>
#include <vector>

#include "testsupport/fixtures/process.h"
#include "testsupport/fixtures/temp_tree.h"

extern const char kTestJdk[];

// Generous limits: reaching one means "did not finish", never a verdict on speed.
constexpr unsigned kStartLimitMs = 120000;
constexpr unsigned kEndLimitMs = 120000;

class LinuxInstallation {
 public:
  LinuxInstallation();

  bool ready() const { return ready_; }
  int httpPort() const { return httpPort_; }
  int shutdownPort() const { return shutdownPort_; }
  std::string Launcher() const { return tree.Path("bin/zandrel"); }

  // jvm.config with java.home (none when empty), the JVM arguments after the record
  // property, and the class path.
  void WriteJvmConfig(const std::string& javaHome, const std::string& extraArguments = "",
                      const std::string& classPath = "..\\lib");
  // The java.args line as WriteJvmConfig wrote it.
  std::string JavaArgs() const { return javaArgs_; }

  // The launcher's environment: nothing from the machine that would choose a runtime, a
  // VM option or a service manager, except what |environment| sets.
  RunOptions Options(std::vector<std::pair<std::string, std::string>> environment = {}) const;
  ProcessResult Run(const std::vector<std::string>& arguments,
                    std::vector<std::pair<std::string, std::string>> environment = {}) const;

  std::string Record() const { return tree.ReadFile("record.txt"); }
  // Waits until the record holds |line| |count| times; false after |timeoutMs|.
  bool WaitForRecord(const std::string& line, int count, unsigned timeoutMs) const;

  TempTree tree;

 private:
  bool ready_ = false;
  int httpPort_ = 0;
  int shutdownPort_ = 0;
  std::string javaArgs_;
};

// Number of whole lines equal to |line| in |text|.
int CountLines(const std::string& text, const std::string& line);

#endif  // ZANDREL_TESTS_LAUNCHER_LINUX_LINUX_INSTALLATION_H_
