// The runtimes that Java 9 and later register: with no java.home, no jre beside bin and
// no JAVA_HOME, the launcher finds the runtime registered under Software\JavaSoft\JRE or
// Software\JavaSoft\JDK. The keys are written with the system's reg tool in the test
// prefix and removed afterwards; the test runs on its own, as other tests would find them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "testsupport/fixtures/demo_tree.h"
#include "testsupport/fixtures/process.h"
#include "testsupport/jvm/runtime_tree.h"

namespace {

const char* const kKeys[] = {"HKLM\\Software\\JavaSoft\\JRE", "HKLM\\Software\\JavaSoft\\JDK"};

// GetSystemDirectoryA returns the needed size instead of a length when the buffer is too small, so
// only a smaller value counts as a path. Otherwise the directory is left empty.
std::string RegTool() {
  char directory[MAX_PATH] = {};
  UINT length = GetSystemDirectoryA(directory, sizeof directory);
  return std::string(directory, length < sizeof directory ? length : 0) + "\\reg.exe";
}

bool Reg(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {RegTool()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProcessResult result = RunProcess(argv);
  return result.started && !result.timedOut && result.exitCode == 0;
}

// The result of each delete is ignored on purpose: reg fails when the key is absent, which is the
// usual state before a test. Deleting a key takes its version subkeys with it, and /f keeps reg
// from asking.
void RemoveKeys() {
  for (const char* key : kKeys) Reg({"delete", key, "/f"});
}

class ModernRegistryKeysTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(demo.ready);
    RemoveKeys();
    home = MakeRuntimeHome(demo.tree, "registered");
    WriteProperties(demo, 0, 0);
    // -version creates the VM and ends; nothing else chooses a runtime.
    WriteJvmConfig(demo, "java.args=-version\njava.class.path=lib\n");
  }
  void TearDown() override { RemoveKeys(); }

  // Writes the two levels the launcher follows: for "17", CurrentVersion in the key is 17, and the
  // subkey 17 holds JavaHome.
  void Register(const std::string& key, const std::string& version) {
    ASSERT_TRUE(Reg({"add", key, "/v", "CurrentVersion", "/d", version, "/f"})) << key;
    ASSERT_TRUE(Reg({"add", key + "\\" + version, "/v", "JavaHome", "/d", home, "/f"})) << key;
  }

  ProcessResult Start() {
    RunOptions options;
    options.unsetEnvironment = {"JAVA_HOME", "JDK_ALTERNATE_VM"};
    options.environment = {{"_JAVA_LAUNCHER_DEBUG", "1"}};
    return RunProcess({demo.Launcher(), "start"}, options);
  }

  DemoTree demo;
  std::string home;
};

TEST_F(ModernRegistryKeysTest, EachKeyFindsItsRuntime) {
  const struct {
    const char* key;
    const char* version;
  } kCases[] = {{kKeys[0], "9"}, {kKeys[1], "17"}, {kKeys[1], "21.0.2"}};
  for (const auto& c : kCases) {
    // The JRE key left from the first case would be found before the JDK key of the next one.
    RemoveKeys();
    Register(c.key, c.version);
    ProcessResult result = Start();
    ASSERT_FALSE(result.timedOut) << "did not finish";
    EXPECT_EQ(result.exitCode, 0u) << c.key << " " << c.version << "\n" << result.err;
    std::string out = NormalizeLineEnds(result.out);
    EXPECT_NE(out.find("JRE path is " + home + "\n"), std::string::npos) << out;
    EXPECT_NE(NormalizeLineEnds(result.err).find("test runtime version"), std::string::npos)
        << result.err;
  }
}

TEST_F(ModernRegistryKeysTest, TheJreKeyComesFirstAndEveryKeyIsTraced) {
  Register(kKeys[1], "17");
  // No subkey 8 is written: the value is rejected by itself, before any JavaHome is looked up, and
  // the search goes on to the JDK key.
  ASSERT_TRUE(Reg({"add", kKeys[0], "/v", "CurrentVersion", "/d", "8", "/f"}));
  ProcessResult result = Start();
  ASSERT_FALSE(result.timedOut) << "did not finish";
  EXPECT_EQ(result.exitCode, 0u) << result.err;
  std::string out = NormalizeLineEnds(result.out);
  // The lines are matched as one string, so the test also fixes their order: JRE first, then JDK,
  // then the chosen home, with nothing between them.
  EXPECT_NE(out.find("Registry key 'Software\\JavaSoft\\JRE\\CurrentVersion'\nhas value '8', "
                     "which is no Java version\nRegistry key 'Software\\JavaSoft\\JDK\\17\\"
                     "JavaHome' names " +
                     home + "\nJRE path is " + home + "\n"),
            std::string::npos)
      << out;
  // The older key name is tried as well, and its absence goes to standard error without changing
  // the exit code.
  EXPECT_NE(NormalizeLineEnds(result.err)
                .find("Error opening registry key 'Software\\JavaSoft\\Java Runtime Environment'\n"),
            std::string::npos)
      << result.err;
}

}  // namespace
