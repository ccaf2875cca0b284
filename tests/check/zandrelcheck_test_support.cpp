/*
 * Builds a small server installation in a temporary tree, runs its zandrelcheck and turns the
 * printed report into lines that tests can compare. A test makes a CheckInstallation, asserts
 * |ready|, changes what it wants to be found and then calls RunCheck. The raw output stays in the
 * report beside the parsed lines, and Printed shows it when an expectation fails.
 */
#include "tests/check/zandrelcheck_test_support.h"

#include <sstream>

#include "testsupport/fixtures/net.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/zip_writer.h"

// The class entry is four bytes long: it can be found in the jar, but not loaded and run.
std::string ServerJar() {
  return MakeZip({{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n"},
                  {"com/quorbel/kvd/", ""},
                  {"com/quorbel/kvd/ZandrelServer.class", "\xca\xfe\xba\xbe"}});
}

// Wine makes a file's descriptor from its Unix mode, owned by the user who runs it, and
// keeps none for services; registry keys it keeps, so those stay the system's.
const char kCleanDescriptors[] =
    "file\t*\tO:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)\n"
    "service\t*\tO:SYD:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)"
    "(A;;CCLCSWLOCRRC;;;IU)\n";

CheckInstallation::CheckInstallation() {
  std::vector<int> ports = FindFreePorts(2);
  httpPort = ports[0];
  shutdownPort = ports[1];
  // Every step below is joined to |ready| with &&, so after the first failure nothing more is
  // copied or written and |ready| stays false. The constructor reports failure in no other way.
  ready = true;
  for (const char* program : {"zandrel.exe", "zandrelsvc.exe", "zandrelsvcmsg.dll"}) {
    ready = ready &&
            tree.CopyFileFrom(BinaryDirectory() + "\\" + program, std::string("bin/") + program);
  }
  // The test build, with clean descriptors where Wine stores none (see kCleanDescriptors).
  ready = ready && tree.CopyFileFrom(BinaryDirectory() + "\\zandrelcheck_prepared.exe",
                                     "bin/zandrelcheck.exe") &&
          tree.WriteFile("bin/zandrelcheck.descriptors", kCleanDescriptors);
  ready = ready &&
          tree.CopyFileFrom(BinaryDirectory() + "\\testjvm\\jvm.dll", "jre/bin/server/jvm.dll");
  // Empty files are enough for java.exe and java.dll, as they only have to be present. The library
  // that stands for the virtual machine is the test jvm.dll copied above.
  ready = ready && tree.WriteFile("jre/bin/java.exe", "") &&
          tree.WriteFile("jre/bin/java.dll", "") &&
          tree.WriteFile("jre/lib/jvm.cfg", "-server KNOWN\n") &&
          tree.WriteFile("lib/zandrel-server.jar", ServerJar()) &&
          tree.WriteFile("config/application.properties",
                         "zandrel.httpPort=" + std::to_string(httpPort) +
                             "\nzandrel.shutdownPort=" + std::to_string(shutdownPort) +
                             "\nzandrel.host=localhost\nzandrel.ip=127.0.0.1\n"
                             "zandrel.shutdownCommand=fixtureWord\n") &&
          tree.WriteFile("config/jvm.config", "java.args=-Xmx256m\njava.class.path=../lib\n");
}

// Keeps the order of the report, which tests rely on when they expect the account's line at index
// 0.
std::vector<ReportLine> CheckReport::NotOk() const {
  std::vector<ReportLine> found;
  for (const ReportLine& line : lines) {
    if (line.level != "OK") found.push_back(line);
  }
  return found;
}

CheckReport RunCheck(const CheckInstallation& installation,
                     const std::vector<std::string>& arguments, const std::string& directory) {
  std::vector<std::string> argv = {installation.tree.Path("bin/zandrelcheck.exe")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  CheckReport report;
  // A check runs in well under a second; the limit only catches a hang.
  RunOptions options;
  options.timeoutMs = 120000;
  options.directory = directory;
  report.run = RunProcess(argv, options);
  std::istringstream out(report.run.out);
  std::string line;
  // Lines that start with none of the three levels are not parsed and remain only in run.out.
  while (std::getline(out, line)) {
    // Each prefix is padded to six characters, so one comparison and one substr fit all three.
    for (const char* level : {"OK    ", "WARN  ", "FAIL  "}) {
      if (line.compare(0, 6, level) != 0) continue;
      ReportLine parsed;
      // Cuts the padding off: the first blank of a WARN line is at 4, which leaves "WARN"; that of
      // an OK line is at 2.
      parsed.level = std::string(level, line.find(' '));
      std::string rest = line.substr(6);
      size_t dashes = rest.find(" -- ");
      // The first " -- " divides text from hint. Without one, |dashes| is npos, so the text is the
      // whole rest and the hint stays empty.
      parsed.text = rest.substr(0, dashes);
      if (dashes != std::string::npos) parsed.hint = rest.substr(dashes + 4);
      report.lines.push_back(parsed);
    }
  }
  return report;
}

std::string Printed(const CheckReport& report) { return report.run.out + report.run.err; }
