// The launcher against the machine's own java, case by case. Each case is a list of
// words and an environment. The launcher gets the words as java.args in jvm.config and is
// started with "zandrel start"; it appends its own class path and main class, so java is
// given the same vector the launcher builds:
//   java <words> -Djava.class.path=<installation>/lib com.quorbel.kvd.ZandrelServer
// Both run in the installation's bin directory with the same environment, and each is
// judged by its exit code, standard output (the launcher's three configuration lines
// taken off first: it prints java.home, java.args and java.class.path before anything
// else), the first line of standard error and what the program saw (the probe's record:
// main class, arguments, module, assertion state, properties, VM input arguments,
// modules). What no two runs share is left out of the judgement: the uptimes in the VM's
// log lines, java.vm.compressedOopsMode (where the heap lands), and the "Picked up ..."
// notices are passed over to reach the first line of standard error that says something.
#ifndef ZANDREL_TESTS_LAUNCHER_JAVA_DIFF_JAVA_DIFF_RUN_H_
#define ZANDREL_TESTS_LAUNCHER_JAVA_DIFF_JAVA_DIFF_RUN_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct DiffCase {
  const char* family;  // the option family the case belongs to
  std::vector<std::string> words;
  std::vector<std::pair<std::string, std::string>> environment = {};
  int onlyJdk = 0;  // 0: every JDK; else only that major version
};

// "words..." and then " {NAME=value}" for each variable: how cases are named.
std::string CaseKey(const DiffCase& c);

// The table (java_diff_cases.cpp).
const std::vector<DiffCase>& DiffCases();

enum Aspect : unsigned {
  kExitCode = 1,
  kStandardOutput = 2,
  kFirstErrorLine = 4,
  kProgramView = 8,
};
// "exit code, standard output" for a set of aspects.
std::string AspectNames(unsigned aspects);

struct Observation {
  bool finished = false;
  std::string why;  // when it did not finish
  uint32_t exitCode = 0;
  std::string out;
  std::string firstErrorLine;
  std::string view;  // the probe's record; "" when the probe did not run
};

struct Difference {
  const DiffCase* diffCase = nullptr;
  unsigned aspects = 0;
  Observation java;
  Observation launcher;
};

// A difference that stays, and why (java_diff_deliberate.cpp). A row matches a case of
// its family on its JDK (0: any) whose key is |key| (null: every case of the family) when
// the case differs in exactly |aspects| and, when |viewLines| is set, every line of the
// program's record that only one side has matches that pattern whole.
struct DeliberateDifference {
  int jdk;
  const char* family;
  const char* key;
  unsigned aspects;
  const char* reason;
  const char* viewLines = nullptr;
};
const std::vector<DeliberateDifference>& DeliberateDifferences();
const DeliberateDifference* FindDeliberate(const Difference& difference, int jdk);

// Runs every case of the table meant for |jdk| (major version |major|) through both
// programs, |jobs| cases at a time, and returns the cases that differ. |runs| gets the
// number of cases run; |unfinished| the keys of those where a program did not finish.
std::vector<Difference> CompareWithJava(const std::string& jdk, int major, unsigned jobs, int* runs,
                                        std::vector<std::string>* unfinished);

// One difference in a few lines, both sides shown for each aspect that differs.
std::string DescribeDifference(const Difference& difference);

#endif  // ZANDREL_TESTS_LAUNCHER_JAVA_DIFF_JAVA_DIFF_RUN_H_
