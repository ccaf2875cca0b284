/*
 * Checks the runtime search at three levels, from plain text functions up to the running
 * launcher's own inputs. The version and path tests pass strings straight in. The
 * SearchRuntimeHome tests lay out paths, registry keys and PATH in a FakeSearchSystem, hand it to
 * the search, and compare the rule, the home or the two trace streams. Tests of the
 * LocateRuntimeHomeTest fixture use real directories and the real environment, so JAVA_HOME has to
 * be set before the inputs are gathered.
 */
#include "launcher/vm/runtime_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "launcher/vm/debug_trace.h"
#include "launcher/vm/host_system.h"
#include "launcher/vm/vm_test_support.h"

namespace {

// The cut is made on the text alone, with no look at the disk. C:\app\bin\launcher.exe loses
// \launcher.exe and then \bin, leaving C:\app. A path with a single separator, such as
// C:\zandrel.exe or bin\zandrel.exe, gives an empty home, not a drive or a relative directory.
TEST(GetApplicationHomeTest, DropsTheLastTwoComponents) {
  const struct {
    const char* executable;
    const char* home;
  } kCases[] = {
      {"C:\\app\\bin\\launcher.exe", "C:\\app"},
      {"C:\\a\\b\\c\\zandrel.exe", "C:\\a\\b"},
      {"\\\\srv\\share\\bin\\zandrel.exe", "\\\\srv\\share"},
      {"C:\\zandrel.exe", ""},
      {"zandrel.exe", ""},
      {"bin\\zandrel.exe", ""},
      {"\\zandrel.exe", ""},
      {"", ""},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(GetApplicationHome(LaunchHost(), c.executable), c.home) << c.executable;
}

// Major and minor compare as numbers, so 1.10 has minor 10 and passes where a text comparison with
// 1.3 would fail it. A dot is required, which is why 9 and 10 are refused while 11.0 passes. In
// "1." the minor counts as 0, giving 1.0, and ".5" gives 0.5. The twenty-digit major exceeds 64
// bits and must still count as large instead of wrapping to a small number.
TEST(IsSupportedRuntimeVersionTest, NeedsOnePointThreeOrLater) {
  const struct {
    const char* version;
    bool supported;
  } kCases[] = {
      {"1.8", true},
      {"1.3", true},
      {"1.3.1", true},
      {"1.10", true},
      {"11.0", true},
      {"2.0", true},
      {"1.2", false},
      {"0.9", false},
      {"9", false},
      {"10", false},
      {"1.", false},
      {".5", false},
      {"x.y", false},
      {"", false},
      {"1.3x", true},
      {"01.03", true},
      {"99999999999999999999.0", true},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(IsSupportedRuntimeVersion(c.version), c.supported) << c.version;
}

// Both ways of being accepted are covered: 17-ea passes on its leading digits, and 1.8 passes only
// through the older major.minor rule. The texts 8 and 1.2 satisfy neither, and x17 has no leading
// digits to read.
TEST(IsSupportedModernRuntimeVersionTest, NineOrLaterWithOrWithoutDots) {
  const struct {
    const char* version;
    bool supported;
  } kCases[] = {
      {"9", true},       {"10", true}, {"17", true},  {"21.0.2", true}, {"1.8", true},
      {"8", false},      {"1", false}, {"1.2", false}, {"", false},     {"x17", false},
      {"17-ea", true},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(IsSupportedModernRuntimeVersion(c.version), c.supported) << c.version;
}

// The system as a test lays it out: existing paths, java on PATH, registry values.
class FakeSearchSystem : public RuntimeSearchSystem {
 public:
  // Matched as exact text, with no normalizing and no implied parents: C:\app\bin\..\jre and
  // C:\app\jre are different entries here.
  std::set<std::string> paths;
  std::string javaOnPath;
  // Keys are full paths in one flat map, so a subkey exists only when it has an entry of its own.
  std::map<std::string, std::map<std::string, std::string>> keys;  // key -> value -> text

  bool PathExists(const std::string& path) const override { return paths.count(path) > 0; }
  bool PathFound(const std::string& path) const override { return paths.count(path) > 0; }
  bool FindProgramOnPath(const std::string&, std::string* path) const override {
    *path = javaOnPath;
    return !javaOnPath.empty();
  }
  bool RegistryKeyExists(const std::string& keyPath) const override {
    return keys.count(keyPath) > 0;
  }
  bool ReadRegistryString(const std::string& keyPath, const std::string& valueName,
                          std::string* value) const override {
    // Looks up with find because operator[] would create the missing key, and a const method could
    // not call it.
    auto key = keys.find(keyPath);
    if (key == keys.end()) return false;
    auto found = key->second.find(valueName);
    // An existing key without the value fails just as a missing key does; RegistryKeyExists is
    // what tells the two cases apart.
    if (found == key->second.end()) return false;
    *value = found->second;
    return true;
  }

  // A runtime at |home| as the rule that looks for |marker| (bin\java.exe or bin\java.dll)
  // sees it.
  void Runtime(const std::string& home, const char* marker) {
    // Both entries are needed because a file in the set does not make its directory exist.
    paths.insert(home);
    paths.insert(home + "\\" + marker);
  }
  // Fills the two places a registered runtime is read from: version 17 under the JDK key sets
  // CurrentVersion there and JavaHome under JDK\17. The home is not added to the paths, so a test
  // can register a runtime that does not exist.
  void Register(const std::string& key, const std::string& version, const std::string& home) {
    keys[key]["CurrentVersion"] = version;
    keys[key + "\\" + version]["JavaHome"] = home;
  }
};

const char kLegacyKey[] = "Software\\JavaSoft\\Java Runtime Environment";
const char kJreKey[] = "Software\\JavaSoft\\JRE";
const char kJdkKey[] = "Software\\JavaSoft\\JDK";

// Each row lays out several sources at once and expects the earliest rule to win. Dropping the
// winner from one row to the next shows which source follows it, down to the row with none.
TEST(SearchRuntimeHomeTest, TheRulesInTheirOrder) {
  enum Source { kJavaHomeSetting, kBesideJre, kVariable, kVariableJre, kNearLauncher,
                kLegacy, kJre, kJdk };
  const struct {
    std::set<Source> sources;
    // Sets java.home to C:\jdk whether or not a runtime is put there. In the second row the
    // directory is missing, so the configured rule finds nothing and JAVA_HOME is used.
    bool javaHomeSet;
    RuntimeHomeRule rule;
    std::string home;
  } kCases[] = {
      {{kJavaHomeSetting, kVariable, kNearLauncher, kLegacy}, true, RuntimeHomeRule::kConfigured,
       "C:\\jdk"},
      {{kVariable}, true, RuntimeHomeRule::kJavaHome, "C:\\env"},
      {{kBesideJre, kVariable}, false, RuntimeHomeRule::kConfigured, "C:\\app\\bin\\..\\jre"},
      {{kVariable, kVariableJre, kNearLauncher}, false, RuntimeHomeRule::kJavaHome,
       "C:\\env\\jre"},
      {{kNearLauncher, kLegacy, kJdk}, false, RuntimeHomeRule::kApplicationHome, "C:\\app"},
      {{kLegacy, kJre, kJdk}, false, RuntimeHomeRule::kRegistry, "C:\\Java\\jre1.8"},
      {{kJre, kJdk}, false, RuntimeHomeRule::kRegistry, "C:\\Java\\jre-9"},
      {{kJdk}, false, RuntimeHomeRule::kRegistry, "C:\\Java\\jdk-17"},
      {{}, false, RuntimeHomeRule::kNone, ""},
  };
  for (const auto& c : kCases) {
    FakeSearchSystem system;
    auto has = [&](Source source) { return c.sources.count(source) > 0; };
    if (has(kJavaHomeSetting)) system.Runtime("C:\\jdk", "bin\\java.exe");
    if (has(kBesideJre)) system.Runtime("C:\\app\\bin\\..\\jre", "bin\\java.exe");
    // Present in every row, yet it matters only when kVariable puts it in JAVA_HOME. No
    // bin\java.dll is added, because that rule accepts a directory that merely exists.
    system.paths.insert("C:\\env");
    if (has(kVariableJre)) system.paths.insert("C:\\env\\jre");
    if (has(kNearLauncher)) system.Runtime("C:\\app", "bin\\java.dll");
    if (has(kLegacy)) {
      system.Register(kLegacyKey, "1.8", "C:\\Java\\jre1.8");
      system.paths.insert("C:\\Java\\jre1.8");
    }
    if (has(kJre)) {
      system.Register(kJreKey, "9", "C:\\Java\\jre-9");
      system.paths.insert("C:\\Java\\jre-9");
    }
    if (has(kJdk)) {
      system.Register(kJdkKey, "17", "C:\\Java\\jdk-17");
      system.paths.insert("C:\\Java\\jdk-17");
    }
    RuntimeSearchInputs inputs;
    // Left unset otherwise, which is what makes the search look for the jre beside the launcher.
    if (c.javaHomeSet) inputs.javaHomeSetting = "C:\\jdk";
    inputs.launcherDirectory = "C:\\app\\bin";
    inputs.executablePath = "C:\\app\\bin\\zandrel.exe";
    if (has(kVariable)) inputs.javaHomeVariable = "C:\\env";
    inputs.system = &system;
    RuntimeSearchResult result = SearchRuntimeHome(inputs);
    EXPECT_EQ(result.rule, c.rule) << c.home;
    EXPECT_EQ(result.home, c.home);
  }
}

// The keys of Java 9 and later, read when the older key gives no runtime.
TEST(SearchRuntimeHomeTest, RegistryKeysOfJava9AndLater) {
  // Versions and the older home's existence vary here. An older 1.8 whose home is gone gives way
  // to JDK 17, but wins once that home exists. An older 9 is refused for its missing dot, so JDK
  // 11 is used. With 8 and x both newer keys are refused and nothing is found.
  const struct {
    std::string legacyVersion;  // empty: no such key
    bool legacyHomeExists;
    std::string jreVersion;
    std::string jdkVersion;
    std::string home;  // empty: none found
  } kCases[] = {
      {"", false, "9", "", "C:\\Java\\jre"},
      {"", false, "10", "17", "C:\\Java\\jre"},
      {"", false, "", "17", "C:\\Java\\jdk"},
      {"", false, "", "21.0.2", "C:\\Java\\jdk"},
      {"", false, "1.8", "", "C:\\Java\\jre"},
      {"1.8", false, "", "17", "C:\\Java\\jdk"},
      {"1.8", true, "", "17", "C:\\Java\\legacy"},
      {"9", false, "", "11", "C:\\Java\\jdk"},
      {"", false, "8", "x", ""},
      {"", false, "", "", ""},
  };
  for (const auto& c : kCases) {
    FakeSearchSystem system;
    if (!c.legacyVersion.empty()) system.Register(kLegacyKey, c.legacyVersion, "C:\\Java\\legacy");
    if (c.legacyHomeExists) system.paths.insert("C:\\Java\\legacy");
    if (!c.jreVersion.empty()) system.Register(kJreKey, c.jreVersion, "C:\\Java\\jre");
    if (!c.jdkVersion.empty()) system.Register(kJdkKey, c.jdkVersion, "C:\\Java\\jdk");
    // The newer homes exist in every row, so a newer key can be passed over only for its version
    // or for its place in the order.
    system.paths.insert("C:\\Java\\jre");
    system.paths.insert("C:\\Java\\jdk");
    std::string home;
    // Called directly, so java.home and JAVA_HOME play no part, and C:\app holds no runtime in
    // this system.
    RuntimeHomeRule rule =
        FindRuntimeNearLauncher(LaunchHost(), "C:\\app\\bin\\zandrel.exe", system, &home);
    std::string label = c.legacyVersion + "/" + c.jreVersion + "/" + c.jdkVersion;
    EXPECT_EQ(rule, c.home.empty() ? RuntimeHomeRule::kNone : RuntimeHomeRule::kRegistry) << label;
    if (!c.home.empty()) EXPECT_EQ(home, c.home) << label;
  }
}

// The older key's lines stay on standard error as they were; what the newer keys gave is
// said on standard output.
TEST(SearchRuntimeHomeTest, DebugTraceOfTheNewerKeys) {
  FakeSearchSystem system;
  // Written directly instead of through Register, because the version is refused before its subkey
  // would be opened.
  system.keys[kJreKey]["CurrentVersion"] = "eight";
  system.Register(kJdkKey, "17", "C:\\Java\\gone");
  std::string home;
  vmtest::Output output = vmtest::Capture([&] {
    FindRuntimeNearLauncher(vmtest::TracedHost(), "C:\\app\\bin\\zandrel.exe", system, &home);
  });
  EXPECT_EQ(output.err,
            "Prog is: C:\\app\\bin\\zandrel.exe\nGetApplicationHome: C:\\app\n"
            "Error opening registry key 'Software\\JavaSoft\\Java Runtime Environment'\n"
            "Error: could not find java.dll\n");
  EXPECT_EQ(output.out,
            "Registry key 'Software\\JavaSoft\\JRE\\CurrentVersion'\nhas value 'eight', which "
            "is no Java version\n"
            "Registry key 'Software\\JavaSoft\\JDK\\17\\JavaHome' names C:\\Java\\gone, which "
            "does not exist\n");

  // With the JRE key gone, the failure to open it is reported on standard output, unlike the same
  // failure for the older key. The JDK home now exists, so the unchanged registration is accepted.
  system.keys.erase(kJreKey);
  system.paths.insert("C:\\Java\\gone");
  output = vmtest::Capture([&] {
    FindRuntimeNearLauncher(vmtest::TracedHost(), "C:\\app\\bin\\zandrel.exe", system, &home);
  });
  EXPECT_EQ(output.out,
            "Error opening registry key 'Software\\JavaSoft\\JRE'\n"
            "Registry key 'Software\\JavaSoft\\JDK\\17\\JavaHome' names C:\\Java\\gone\n"
            "JRE path is C:\\Java\\gone\n");
}

TEST(SearchRuntimeHomeTest, LinuxFindsTheSystemsRuntime) {
  FakeSearchSystem system;
  RuntimeSearchInputs inputs;
  inputs.host = vmtest::LinuxHost();
  inputs.executablePath = "/opt/zandrel/bin/zandrel";
  inputs.system = &system;
  // The home is two levels above the program, /usr/lib/jvm/java-17, and counts because
  // lib/libjava.so lies under it.
  system.javaOnPath = "/usr/lib/jvm/java-17/bin/java";
  system.paths.insert("/usr/lib/jvm/java-17/lib/libjava.so");
  RuntimeSearchResult onPath = SearchRuntimeHome(inputs);
  // Java stays on PATH for the second search, so the changed result shows that the system's
  // default runtime comes first.
  system.paths.insert("/usr/lib/jvm/default-java/lib/libjava.so");
  RuntimeSearchResult systemDefault = SearchRuntimeHome(inputs);
  // An empty JAVA_HOME counts as unset, even where an empty path is found.
  inputs.javaHomeVariable = "";
  system.paths.insert("");
  // An empty JAVA_HOME taken as set would turn into this path once /jre is appended.
  system.paths.insert("/jre");
  RuntimeSearchResult emptyJavaHome = SearchRuntimeHome(inputs);
  EXPECT_EQ(emptyJavaHome.rule, RuntimeHomeRule::kSystem);
  EXPECT_EQ(emptyJavaHome.home, "/usr/lib/jvm/default-java");
  EXPECT_EQ(onPath.rule, RuntimeHomeRule::kSystem);
  EXPECT_EQ(onPath.home, "/usr/lib/jvm/java-17");
  EXPECT_EQ(systemDefault.rule, RuntimeHomeRule::kSystem);
  EXPECT_EQ(systemDefault.home, "/usr/lib/jvm/default-java");
}

class LocateRuntimeHomeTest : public testing::Test {
 protected:
  // The running program's inputs, with JAVA_HOME as the test set it; traced when |debug|.
  static RuntimeSearchInputs Inputs(bool debug = false) {
    // Reads JAVA_HOME at the time of the call, so a test must create its ScopedEnvironment first.
    RuntimeSearchInputs inputs = LauncherRuntimeSearchInputs("", std::nullopt);
    inputs.host.debug = debug;
    return inputs;
  }
  // Hides the free function of the same name inside the fixture, hence the leading :: wherever the
  // real one is meant.
  static bool LocateRuntimeHome(std::string* home, bool debug = false) {
    return ::LocateRuntimeHome(Inputs(debug), home);
  }

  vmtest::ScratchDirectory scratch_;
  // Keeps a JAVA_HOME of the machine out of tests that set none of their own.
  vmtest::ScopedEnvironment noJavaHome_{"JAVA_HOME", nullptr};
};

// JAVA_HOME names a directory that exists, so the result shows both that the chosen home comes
// first and that its absence from the disk is not noticed.
TEST_F(LocateRuntimeHomeTest, ChosenHomeIsTakenUnchecked) {
  vmtest::ScopedEnvironment javaHome("JAVA_HOME", scratch_.path().c_str());
  RuntimeSearchInputs inputs = Inputs();
  inputs.chosenHome = "C:\\nowhere\\jre";
  std::string home;
  EXPECT_TRUE(::LocateRuntimeHome(inputs, &home));
  EXPECT_EQ(home, "C:\\nowhere\\jre");
}

TEST_F(LocateRuntimeHomeTest, JavaHomeWithJreGivesTheJre) {
  scratch_.Write("jdk/jre/bin/java.dll", "");
  std::string jdk = scratch_.path() + "\\jdk";
  vmtest::ScopedEnvironment javaHome("JAVA_HOME", jdk.c_str());
  std::string home;
  EXPECT_TRUE(LocateRuntimeHome(&home));
  EXPECT_EQ(home, jdk + "\\jre");
}

TEST_F(LocateRuntimeHomeTest, JavaHomeWithoutJreIsTakenItself) {
  scratch_.Write("runtime/bin/java.dll", "");
  std::string runtime = scratch_.path() + "\\runtime";
  vmtest::ScopedEnvironment javaHome("JAVA_HOME", runtime.c_str());
  std::string home;
  EXPECT_TRUE(LocateRuntimeHome(&home));
  EXPECT_EQ(home, runtime);
}

// Needs a machine with no runtime around the test executable and none registered, since the search
// goes on to both after JAVA_HOME fails.
TEST_F(LocateRuntimeHomeTest, NothingFoundPrintsOnlyTheErrorWithoutDebug) {
  std::string missing = scratch_.path() + "\\missing";
  vmtest::ScopedEnvironment javaHome("JAVA_HOME", missing.c_str());
  std::string home = "untouched";
  bool found = true;
  vmtest::Output output = vmtest::Capture([&] { found = LocateRuntimeHome(&home); });
  EXPECT_FALSE(found);
  EXPECT_EQ(output.err, "Error: could not find JRE\n");
  EXPECT_EQ(output.out, "");
}

TEST_F(LocateRuntimeHomeTest, DebugTracesTheSearchNearTheLauncherAndTheRegistry) {
  std::string home;
  vmtest::Output output = vmtest::Capture([&] { LocateRuntimeHome(&home, true); });
  // The executable's path differs from one build to another, so only the fixed parts of the trace
  // are compared.
  EXPECT_EQ(output.err.rfind("Prog is: ", 0), 0u) << output.err;
  EXPECT_NE(output.err.find("\nGetApplicationHome: "), std::string::npos) << output.err;
  EXPECT_NE(output.err.find("Error opening registry key 'Software\\JavaSoft\\Java Runtime "
                            "Environment'\nError: could not find java.dll\nError: could not find "
                            "JRE\n"),
            std::string::npos)
      << output.err;
}

// Builds an existing directory whose path has exactly |length| characters.
std::string MakeDirectoryOfLength(const std::string& base, size_t length) {
  std::string path = base;
  // Each round adds a separator and at least one character, so the loop stops when a single
  // character is missing. From 40 to 256 it goes 141, 242, then 13 letters and a separator make
  // 256.
  while (path.size() + 1 < length) {
    // At most 100 letters a component keeps each name within common file system limits; only the
    // whole path gets long.
    size_t step = std::min<size_t>(length - path.size() - 1, 100);
    path += std::string(1, std::filesystem::path::preferred_separator) + std::string(step, 'd');
  }
  std::error_code error;
  std::filesystem::create_directories(path, error);
  // Also catches a path left one character short, and the empty result makes the caller skip its
  // test.
  if (error || !std::filesystem::is_directory(path, error) || path.size() != length) return "";
  return path;
}

TEST_F(LocateRuntimeHomeTest, JavaHomeWithoutRoomForJreIsPassedOver) {
  // With the four characters of \jre this makes 260, one more than fits. The directory exists, so
  // its length alone explains the refusal.
  std::string longHome = MakeDirectoryOfLength(scratch_.path(), 256);
  if (longHome.empty()) GTEST_SKIP() << "this file system refuses a 256-character path";
  vmtest::ScopedEnvironment javaHome("JAVA_HOME", longHome.c_str());
  std::string home;
  bool found = true;
  vmtest::Output output = vmtest::Capture([&] { found = LocateRuntimeHome(&home); });
  EXPECT_FALSE(found);
  EXPECT_EQ(output.err, "Error: could not find JRE\n");
}

TEST_F(LocateRuntimeHomeTest, JavaHomeJustShortEnoughIsUsed) {
  // Adding \jre gives 259, the longest that fits. The directory is empty, so there is no jre and
  // the home itself is taken.
  std::string home255 = MakeDirectoryOfLength(scratch_.path(), 255);
  if (home255.empty()) GTEST_SKIP() << "this file system refuses a 255-character path";
  vmtest::ScopedEnvironment javaHome("JAVA_HOME", home255.c_str());
  std::string home;
  EXPECT_TRUE(LocateRuntimeHome(&home));
  EXPECT_EQ(home, home255);
}

}  // namespace
