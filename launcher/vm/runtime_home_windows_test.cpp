// The registered runtime, read from a registry written by the test. The key is the
// machine's, so these tests run one at a time and leave it as they found it (absent).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "launcher/platform/platform.h"
#include "launcher/vm/debug_trace.h"
#include "launcher/vm/runtime_home.h"
#include "launcher/vm/vm_test_support.h"

namespace {

// The whole tree under this key is deleted around each test, so run these only where no runtime is
// registered here, and with rights to write to HKEY_LOCAL_MACHINE.
const char kKey[] = "Software\\JavaSoft\\Java Runtime Environment";

class RegisteredRuntimeTest : public testing::Test {
 protected:
  // Clears what an interrupted run may have left. The result is ignored because the key is
  // normally absent.
  void SetUp() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kKey); }
  void TearDown() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kKey); }

  // An empty subkey means the key itself. Creating a key that exists just opens it, so repeated
  // calls build up one registration.
  void SetValue(const std::string& subkey, const char* name, const std::string& value) {
    HKEY key = nullptr;
    std::string path = subkey.empty() ? kKey : std::string(kKey) + "\\" + subkey;
    // A failed assertion leaves only this helper; the test itself runs on.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // The size counts the terminator, as REG_SZ data requires.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
  }

  // The search beside this test's own executable, then in the registry; traced when
  // |debug|.
  static bool NearLauncher(std::string* home, bool debug = false) {
    std::string executable;
    GetExecutablePath(&executable);
    return FindRuntimeNearLauncher(vmtest::Host(kWindowsHost, debug), executable,
                                   PlatformRuntimeSearchSystem(), home) != RuntimeHomeRule::kNone;
  }

  // The registered runtime, traced.
  vmtest::Output Read(bool* found, std::string* home) {
    // Traced because most of these tests tell the failures apart by their messages alone.
    return vmtest::Capture([&] {
      *found = ReadRegisteredRuntimeHome(vmtest::TracedHost(), PlatformRuntimeSearchSystem(), home);
    });
  }

  vmtest::ScratchDirectory scratch_;
};

TEST_F(RegisteredRuntimeTest, MissingKey) {
  bool found = true;
  std::string home;
  vmtest::Output output = Read(&found, &home);
  EXPECT_FALSE(found);
  EXPECT_EQ(output.err,
            "Error opening registry key 'Software\\JavaSoft\\Java Runtime Environment'\n");
}

TEST_F(RegisteredRuntimeTest, MissingCurrentVersion) {
  // Creates the key without a CurrentVersion, so the search gets past opening it and fails on the
  // value.
  SetValue("", "Other", "x");
  bool found = true;
  std::string home;
  EXPECT_EQ(Read(&found, &home).err,
            "Failed reading value of registry key:\n\tSoftware\\JavaSoft\\Java Runtime "
            "Environment\\CurrentVersion\n");
  EXPECT_FALSE(found);
}

TEST_F(RegisteredRuntimeTest, CurrentVersionOf260BytesIsRefused) {
  // 259 characters and the terminator make 260 bytes, one too many. As a version it would pass, so
  // only the size can refuse it.
  SetValue("", "CurrentVersion", "1." + std::string(257, '8'));
  bool found = true;
  std::string home;
  EXPECT_EQ(Read(&found, &home).err.rfind("Failed reading value of registry key:", 0), 0u);
  EXPECT_FALSE(found);
}

TEST_F(RegisteredRuntimeTest, OldOrDotlessVersionIsRefused) {
  // Each pass overwrites the same value. The 9 fails here for want of a dot, though the newer keys
  // accept it.
  for (const char* version : {"1.2", "0.9", "9"}) {
    SetValue("", "CurrentVersion", version);
    bool found = true;
    std::string home;
    EXPECT_EQ(Read(&found, &home).err, std::string("Registry key 'Software\\JavaSoft\\Java Runtime "
                                                   "Environment\\CurrentVersion'\nhas value '") +
                                           version + "', but '1.3' or greater is required.\n");
    EXPECT_FALSE(found);
  }
}

TEST_F(RegisteredRuntimeTest, MissingVersionSubkey) {
  SetValue("", "CurrentVersion", "1.8");
  bool found = true;
  std::string home;
  EXPECT_EQ(Read(&found, &home).err,
            "Error opening registry key 'Software\\JavaSoft\\Java Runtime Environment\\1.8'\n");
  EXPECT_FALSE(found);
}

TEST_F(RegisteredRuntimeTest, MissingJavaHome) {
  SetValue("", "CurrentVersion", "1.8");
  // Written only to bring the 1.8 subkey into being, so that JavaHome is what is missing.
  SetValue("1.8", "MicroVersion", "0");
  bool found = true;
  std::string home;
  EXPECT_EQ(Read(&found, &home).err,
            "Failed reading value of registry key:\n\tSoftware\\JavaSoft\\Java Runtime "
            "Environment\\1.8\\JavaHome\n");
  EXPECT_FALSE(found);
}

TEST_F(RegisteredRuntimeTest, RegisteredHomeWithMicroVersion) {
  SetValue("", "CurrentVersion", "1.8");
  // This directory need not exist: reading the registration does not check it, the search near the
  // launcher does.
  SetValue("1.8", "JavaHome", "C:\\Java\\jre1.8");
  SetValue("1.8", "MicroVersion", "0");
  bool found = false;
  std::string home;
  vmtest::Output output = Read(&found, &home);
  EXPECT_TRUE(found);
  EXPECT_EQ(home, "C:\\Java\\jre1.8");
  EXPECT_EQ(output.out, "Version major.minor.micro = 1.8.0\n");
  EXPECT_EQ(output.err, "");
}

TEST_F(RegisteredRuntimeTest, MissingMicroVersionOnlyWarns) {
  SetValue("", "CurrentVersion", "1.8");
  SetValue("1.8", "JavaHome", "C:\\Java\\jre1.8");
  bool found = false;
  std::string home;
  vmtest::Output output = Read(&found, &home);
  EXPECT_TRUE(found);
  // The missing micro version leaves nothing after the last dot, and the home is still returned.
  EXPECT_EQ(output.out, "Warning: Can't read MicroVersion\nVersion major.minor.micro = 1.8.\n");
}

TEST_F(RegisteredRuntimeTest, RegisteredHomeThatExistsIsFoundNearTheLauncher) {
  SetValue("", "CurrentVersion", "1.8");
  SetValue("1.8", "JavaHome", scratch_.path());
  std::string home;
  bool found = false;
  vmtest::Output output = vmtest::Capture([&] { found = NearLauncher(&home); });
  EXPECT_TRUE(found);
  EXPECT_EQ(home, scratch_.path());
}

TEST_F(RegisteredRuntimeTest, RegisteredHomeThatDoesNotExistIsRefused) {
  SetValue("", "CurrentVersion", "1.8");
  // The value reads well but the directory was never created. The search then goes on to the JRE
  // and JDK keys, so neither may name an existing home on this machine.
  SetValue("1.8", "JavaHome", scratch_.path() + "\\gone");
  std::string home;
  bool found = true;
  vmtest::Output output = vmtest::Capture([&] { found = NearLauncher(&home, true); });
  EXPECT_FALSE(found);
  EXPECT_NE(output.err.find("Error: could not find java.dll\n"), std::string::npos);
}

}  // namespace
