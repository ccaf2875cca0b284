// The runtime's own C runtime libraries: a VM that calls a function of the
// vcruntime140_1.dll in its runtime's bin (one that the system's library of that name
// lacks) starts, and that very file is the one bound, even with another copy on PATH.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/fixtures/demo_tree.h"
#include "testsupport/fixtures/process.h"
#include "testsupport/jvm/runtime_tree.h"

namespace {

// The lines of |text| that start with |prefix|, each without it.
std::vector<std::string> LinesAfter(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
    start = end + 1;
  }
  return lines;
}

// Paths compared as the file system does: without regard to case.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Wine puts its own vcruntime140_1.dll in place of a file of that name even when the file
// is loaded by its full path. For a launcher named |launcherName| it takes the file, as
// Windows does; the setting's key is returned for removal.
std::string PreferTheFileToWinesOwn(const std::string& launcherName) {
  std::string settings = "Software\\Wine\\AppDefaults\\" + launcherName;
  HKEY key = nullptr;
  std::string path = settings + "\\DllOverrides";
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const char kOrder[] = "native,builtin";
  RegSetValueExA(key, "vcruntime140_1", 0, REG_SZ, reinterpret_cast<const BYTE*>(kOrder),
                 sizeof kOrder);
  RegCloseKey(key);
  return settings;
}

class RuntimeLibrariesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(demo.ready);
    // The launcher runs under a name of its own, which the Wine setting refers to.
    launcherName = std::string("zandrel_") +
                   testing::UnitTest::GetInstance()->current_test_info()->name() + ".exe";
    wineSettings = PreferTheFileToWinesOwn(launcherName);
    ASSERT_TRUE(demo.tree.CopyFileFrom(demo.Launcher(), "bin/" + launcherName));
    RuntimeHomeSpec layout;
    layout.vms = {};
    layout.cRuntimeVm = "server";
    home = MakeRuntimeHome(demo.tree, "runtime", layout);
    // -version creates the VM and ends: no server, so no ports in use.
    WriteProperties(demo, 0, 0);
    WriteJvmConfig(demo, "java.home=" + home + "\njava.args=-version\njava.class.path=lib\n");
  }

  // The launcher's "start" with |path| before the machine's PATH (none when empty).
  ProcessResult Start(const std::string& pathDirectory,
                      std::vector<std::pair<std::string, std::string>> environment = {}) {
    RunOptions options;
    options.unsetEnvironment = {"JAVA_HOME", "_JAVA_LAUNCHER_DEBUG", "JDK_ALTERNATE_VM"};
    options.environment = environment;
    options.environment.emplace_back("ZANDREL_TEST_JVM_RECORD", demo.tree.Path("record.txt"));
    if (!pathDirectory.empty()) {
      char path[32767] = {};
      DWORD length = GetEnvironmentVariableA("PATH", path, sizeof path);
      std::string machinePath = length < sizeof path ? std::string(path, length) : "";
      options.environment.emplace_back("PATH", pathDirectory + ";" + machinePath);
    }
    return RunProcess({demo.tree.Path("bin/" + launcherName), "start"}, options);
  }

  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, wineSettings.c_str()); }

  // Where the VM's vcruntime140_1.dll came from, as the VM recorded it.
  std::vector<std::string> BoundLibraries() const { return Recorded("c-runtime "); }

  std::vector<std::string> Recorded(const std::string& prefix) const {
    return LinesAfter(NormalizeLineEnds(demo.tree.ReadFile("record.txt")), prefix);
  }

  std::string OwnCopy() const { return Lower(home + "\\bin\\vcruntime140_1.dll"); }

  DemoTree demo;
  std::string home;
  std::string launcherName;
  std::string wineSettings;
};

TEST_F(RuntimeLibrariesTest, TheRuntimesOwnCopyIsBound) {
  ProcessResult result = Start("");
  ASSERT_FALSE(result.timedOut) << "did not finish";
  EXPECT_EQ(result.exitCode, 0u) << result.err;
  std::vector<std::string> bound = BoundLibraries();
  ASSERT_EQ(bound.size(), 1u) << demo.tree.ReadFile("record.txt");
  EXPECT_EQ(Lower(bound[0]), OwnCopy());
}

TEST_F(RuntimeLibrariesTest, ACopyOnPathIsNotTaken) {
  demo.tree.MakeDirs("planted");
  ASSERT_TRUE(demo.tree.CopyFileFrom(TestCRuntimeLibraryPath(), "planted/vcruntime140_1.dll"));
  ProcessResult result = Start(demo.tree.Path("planted"));
  ASSERT_FALSE(result.timedOut) << "did not finish";
  EXPECT_EQ(result.exitCode, 0u) << result.err;
  std::vector<std::string> bound = BoundLibraries();
  ASSERT_EQ(bound.size(), 1u) << demo.tree.ReadFile("record.txt");
  EXPECT_EQ(Lower(bound[0]), OwnCopy());
}

// The runtime's directory is searched only while jvm.dll loads: a library the VM loads
// afterwards by its bare name is found where the process's usual search finds it (here
// on PATH), as before.
TEST_F(RuntimeLibrariesTest, LibrariesLoadedLaterAreFoundAsBefore) {
  demo.tree.MakeDirs("later");
  ASSERT_TRUE(demo.tree.CopyFileFrom(TestCRuntimeLibraryPath(), "later/zandrel_later.dll"));
  ProcessResult result =
      Start(demo.tree.Path("later"), {{"ZANDREL_TEST_JVM_LOAD_LATER", "zandrel_later.dll"}});
  ASSERT_FALSE(result.timedOut) << "did not finish";
  EXPECT_EQ(result.exitCode, 0u) << result.err;
  std::vector<std::string> later = Recorded("later ");
  ASSERT_EQ(later.size(), 1u) << demo.tree.ReadFile("record.txt");
  EXPECT_EQ(Lower(later[0]), Lower(demo.tree.Path("later") + "\\zandrel_later.dll"));
}

}  // namespace
