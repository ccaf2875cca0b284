// zandrelcheck [service-name]: checks the installation it lies in (and, given a service
// name, that service) with the launcher's and the wrapper's own code, and prints one line
// per check. Exit code 0 without a FAIL line, 1 with one, 2 for a usage error.
#include <windows.h>

#include <cstdio>
#include <string>

#include "check/check_line.h"
#include "check/installation_check.h"
#include "check/security_descriptors.h"
#include "check/service_check.h"
#include "rules/exit_codes.h"
#include "zandrel_version.h"

namespace {

int Usage() {
  std::printf(
      "Usage: zandrelcheck [service-name]\n"
      "Checks the installation this program lies in (its bin directory) and, with a service\n"
      "name, that service. Prints one line per check: OK, WARN or FAIL, with what to do.\n"
      "Exit code 0 without FAIL lines, 1 with one, 2 for a usage error.\n");
  return kCheckExitCodeUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (argv[1][0] == '-' || argv[1][0] == '/' || argv[1][0] == '\0'))) {
    return Usage();
  }
  char modulePath[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, modulePath, sizeof modulePath);
  if (length == 0 || length >= sizeof modulePath) {
    std::printf(
        "FAIL  the path of zandrelcheck.exe cannot be read -- install into a shorter path\n");
    return kCheckExitCodeFailed;
  }
  std::string bin(modulePath);
  bin = bin.substr(0, bin.find_last_of('\\'));
  std::printf("zandrelcheck %s: %s%s%s\n", ZANDREL_VERSION_TEXT, bin.c_str(),
              argc == 2 ? ", service " : "", argc == 2 ? argv[1] : "");
  std::fflush(stdout);

  std::vector<CheckLine> lines;
  InstallationOptions options;
  options.binDirectory = bin;
  options.descriptors = MakeDescriptorSource(bin);
  if (argc == 2) {
    ServiceCheckResult service =
        CheckService(argv[1], bin + "\\" + options.wrapperFileName, options.descriptors);
    lines = service.lines;
    options.probePorts = !service.running;
  }
  std::vector<CheckLine> installation = CheckInstallation(options);
  lines.insert(lines.begin(), installation.begin(), installation.end());
  for (const CheckLine& line : lines) std::printf("%s\n", FormatCheckLine(line).c_str());
  std::fflush(stdout);
  return CheckExitCode(lines);
}
