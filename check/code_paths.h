// The files and directories whose change changes what the server runs: the programs and
// their directory, the configuration, the class path, the chosen Java runtime's parts
// and a jre beside bin. Only those that exist are listed, each once, canonical.
#ifndef ZANDREL_CHECK_CODE_PATHS_H_
#define ZANDREL_CHECK_CODE_PATHS_H_

#include <string>
#include <vector>

#include "check/security_rules.h"

struct CodePathPlaces {
  std::string binDirectory;
  std::vector<std::string> binFiles;  // the programs and files in bin: names or full paths
  std::string launchConfiguration;    // the jvm.config in use; empty: none
  std::string classPath;              // java.class.path as configured
  std::string runtimeHome;            // empty: none chosen
  std::string vmType;                 // empty: none chosen
};

std::vector<CodePath> ListCodePaths(const CodePathPlaces& places);

#endif  // ZANDREL_CHECK_CODE_PATHS_H_
