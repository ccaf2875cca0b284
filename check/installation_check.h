// The checks of an installation without its service: the programs beside each other, the
// two configuration files, the Java runtime the launcher would choose, its VM and jvm.dll,
// the class path. Every decision is the launcher's or the wrapper's own code; this only
// reports what it decides. Uses the launcher's platform layer, so it runs natively too.
#ifndef ZANDREL_CHECK_INSTALLATION_CHECK_H_
#define ZANDREL_CHECK_INSTALLATION_CHECK_H_

#include <string>
#include <vector>

#include "check/check_line.h"
#include "check/security_rules.h"

struct InstallationOptions {
  std::string binDirectory;  // the installation's bin directory, without a trailing separator
  std::string wrapperFileName = "zandrelsvc.exe";
  // Whether to ask if another program already holds a port (not while the service runs).
  bool probePorts = true;
  // Reads who may change the files that run the server; empty: not judged.
  DescriptorSource descriptors;
};

std::vector<CheckLine> CheckInstallation(const InstallationOptions& options);

// The Java runtime home that the launcher's search chooses now for the installation, as
// CheckInstallation finds it; "" when none is found.
std::string ChosenRuntimeHome(const InstallationOptions& options);

// Reads at most |limit| bytes of the file at |path|; false with a short reason when it is
// missing, unreadable, a directory or larger than |limit|.
bool ReadFileWithin(const std::string& path, size_t limit, std::string* bytes, std::string* reason);

#endif  // ZANDREL_CHECK_INSTALLATION_CHECK_H_
