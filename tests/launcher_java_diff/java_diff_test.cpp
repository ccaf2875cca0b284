// The launcher against the machine's own java (java_diff_run.h): every case of the table
// on JDK 17 and, where it is installed, on JDK 25. A difference that is not listed as
// deliberate fails; a listed one that no longer shows is named in the summary (not a
// failure: it means the launcher got closer to java), so the list can shrink.
// With ZANDREL_JAVA_DIFF_REPORT set to a directory, every difference found is written to
// jdk<major>.txt there; ZANDREL_JAVA_DIFF_LAUNCHER names another launcher build to judge.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "tests/launcher_java_diff/java_diff_run.h"
#include "testsupport/fixtures/paths.h"

namespace {

// Cases at a time: each case runs two VMs one after the other.
unsigned Jobs() {
  if (const char* jobs = std::getenv("ZANDREL_JAVA_DIFF_JOBS")) return std::max(1, std::atoi(jobs));
  unsigned cores = std::thread::hardware_concurrency();
  return std::min(8u, std::max(2u, cores / 2));
}

struct FamilyCount {
  int cases = 0;
  int deliberate = 0;
  int notYetHandled = 0;
  int unexplained = 0;
};

bool NotYetHandled(const DeliberateDifference& row) {
  return std::string(row.reason).rfind("not yet handled", 0) == 0;
}

void WriteReport(int major, const std::vector<Difference>& differences) {
  const char* directory = std::getenv("ZANDREL_JAVA_DIFF_REPORT");
  if (directory == nullptr) return;
  std::ofstream report(std::string(directory) + "/jdk" + std::to_string(major) + ".txt");
  for (const Difference& d : differences) {
    const DeliberateDifference* row = FindDeliberate(d, major);
    report << DescribeDifference(d) << "    "
           << (row ? std::string("deliberate: ") + row->reason : "unexplained") << "\n\n";
  }
}

void CompareOnJdk(const std::string& jdk, int major) {
  ASSERT_TRUE(std::filesystem::is_directory(BinaryDirectory() + "/java-diff-probe"))
      << "the probe was not built (target zandrel_java_diff_probe)";
  int runs = 0;
  std::vector<std::string> unfinished;
  std::vector<Difference> differences = CompareWithJava(jdk, major, Jobs(), &runs, &unfinished);
  WriteReport(major, differences);
  for (const std::string& key : unfinished)
    ADD_FAILURE() << "did not finish: java or the launcher on " << key;

  std::map<std::string, FamilyCount> families;
  for (const DiffCase& c : DiffCases())
    if (c.onlyJdk == 0 || c.onlyJdk == major) ++families[c.family].cases;
  std::set<const DeliberateDifference*> used;
  for (const Difference& d : differences) {
    const DeliberateDifference* row = FindDeliberate(d, major);
    if (row != nullptr) {
      used.insert(row);
      ++(NotYetHandled(*row) ? families[d.diffCase->family].notYetHandled
                             : families[d.diffCase->family].deliberate);
    } else {
      ++families[d.diffCase->family].unexplained;
      ADD_FAILURE() << "JDK " << major << ": " << DescribeDifference(d);
    }
  }
  std::string summary =
      "JDK " + std::to_string(major) + " (" + jdk + "): " + std::to_string(runs) + " cases\n";
  for (const auto& family : families)
    summary += "  " + family.first + ": " + std::to_string(family.second.cases) + " cases, " +
               std::to_string(family.second.deliberate) + " deliberate, " +
               std::to_string(family.second.notYetHandled) + " not yet handled, " +
               std::to_string(family.second.unexplained) + " unexplained\n";
  for (const DeliberateDifference& row : DeliberateDifferences())
    if ((row.jdk == 0 || row.jdk == major) && used.count(&row) == 0)
      summary += "  listed but not seen (the list can lose it): [" + std::string(row.family) +
                 "] " + (row.key ? row.key : "(every case)") + "\n";
  std::printf("%s", summary.c_str());
}

// java.args is the words joined by blanks, so a word can hold no blank and no quote; the
// key names a case in the list of deliberate differences, so no two cases share one.
TEST(LauncherJavaDiffTest, CasesAreWordsAndNamedOnce) {
  std::set<std::string> keys;
  for (const DiffCase& c : DiffCases()) {
    for (const std::string& word : c.words)
      EXPECT_EQ(word.find_first_of(" \t\"'"), std::string::npos) << CaseKey(c);
    EXPECT_TRUE(keys.insert(CaseKey(c)).second) << "twice: " << CaseKey(c);
  }
  for (const DeliberateDifference& row : DeliberateDifferences()) {
    bool known = false;
    for (const DiffCase& c : DiffCases())
      known = known || (c.family == std::string(row.family) && (!row.key || CaseKey(c) == row.key));
    EXPECT_TRUE(known) << "a deliberate difference names no case: [" << row.family << "] "
                       << (row.key ? row.key : "");
    EXPECT_NE(std::string(row.reason), "");
  }
}

TEST(LauncherJavaDiffTest, Jdk17DiffersFromJavaOnlyAsListed) {
  ASSERT_TRUE(std::filesystem::exists(std::string(ZANDREL_TEST_JDK) + "/bin/java"))
      << "no JDK at " << ZANDREL_TEST_JDK;
  CompareOnJdk(ZANDREL_TEST_JDK, 17);
}

TEST(LauncherJavaDiffTest, Jdk25DiffersFromJavaOnlyAsListed) {
  if (!std::filesystem::exists(std::string(ZANDREL_TEST_JDK25) + "/bin/java"))
    GTEST_SKIP() << "JDK 25 is not installed at " << ZANDREL_TEST_JDK25
                 << ": the comparison with java 25 is not run";
  CompareOnJdk(ZANDREL_TEST_JDK25, 25);
}

}  // namespace
