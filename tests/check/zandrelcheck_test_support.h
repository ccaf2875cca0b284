// A server installation for zandrelcheck, laid out as an operator has it after unpacking
// the release package and adding a Java runtime: bin\ with the four programs, config\ with
// both files, lib\ with the server's jar (holding its main class) and jre\ with the test
// Java runtime. Its zandrelcheck is the test build, reading bin\zandrelcheck.descriptors:
// clean ones for files and services, the system's for registry keys.
#ifndef ZANDREL_TESTS_CHECK_ZANDRELCHECK_TEST_SUPPORT_H_
#define ZANDREL_TESTS_CHECK_ZANDRELCHECK_TEST_SUPPORT_H_

#include <string>
#include <vector>

#include "testsupport/fixtures/process.h"
#include "testsupport/fixtures/temp_tree.h"

extern const char kCleanDescriptors[];

struct CheckInstallation {
  CheckInstallation();
  TempTree tree;
  bool ready = false;
  int httpPort = 0;  // free when the installation was made
  int shutdownPort = 0;
};

// One report line split into level, text and hint.
struct ReportLine {
  std::string level;
  std::string text;
  std::string hint;
};

struct CheckReport {
  ProcessResult run;
  std::vector<ReportLine> lines;
  std::vector<ReportLine> NotOk() const;
};

// Runs the installation's own zandrelcheck.exe with |arguments|, in |directory| (empty:
// the test's own).
CheckReport RunCheck(const CheckInstallation& installation,
                     const std::vector<std::string>& arguments = {},
                     const std::string& directory = "");

// A jar holding the server's main class and a manifest.
std::string ServerJar();

// The lines as printed, for failure messages.
std::string Printed(const CheckReport& report);

#endif  // ZANDREL_TESTS_CHECK_ZANDRELCHECK_TEST_SUPPORT_H_
