// The platform's registry and search-path answers on Windows, against keys the test
// writes (and removes) and the process's own PATH.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "launcher/platform/platform.h"

namespace {

// Checks registry reading and PATH splitting against real system state, which each test changes
// and then puts back. The registry test writes under HKEY_LOCAL_MACHINE, so it needs the rights to
// do so, and it reads the key back through the platform functions.
const char kKey[] = "Software\\ZandrelPlatformTest";

TEST(ReadRegistryStringsTest, GivesTheStringValuesOnly) {
  // Clears what an interrupted run may have left; a missing key is fine, so the result is ignored.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kKey);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const char kFirst[] = "kernel32.dll";
  const char kSecond[] = "user32.dll";
  DWORD number = 7;
  // The sizes count the terminator: 13 bytes for the first text and 11 for the second.
  RegSetValueExA(key, "a", 0, REG_SZ, reinterpret_cast<const BYTE*>(kFirst), sizeof kFirst);
  RegSetValueExA(key, "n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegSetValueExA(key, "b", 0, REG_SZ, reinterpret_cast<const BYTE*>(kSecond), sizeof kSecond);
  RegCloseKey(key);
  void* opened = OpenLocalMachineKey(kKey);
  ASSERT_NE(opened, nullptr);
  std::vector<std::string> all = ReadRegistryStrings(opened, kPathBufferSize);
  // A limit of 11 excludes both texts, the second one by exact equality.
  std::vector<std::string> tooShort = ReadRegistryStrings(opened, sizeof kSecond);
  CloseRegistryKey(opened);
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kKey);
  EXPECT_EQ(all, (std::vector<std::string>{"kernel32.dll", "user32.dll"}));
  // A text as long as the limit or longer is passed over.
  EXPECT_EQ(tooShort, (std::vector<std::string>{}));
}

TEST(PathDirectoriesTest, SplitsPathAndDropsEmptyEntries) {
  char saved[32767] = {};
  DWORD length = GetEnvironmentVariableA("PATH", saved, sizeof saved);
  SetEnvironmentVariableA("PATH", "C:\\a;;C:\\b c;");
  std::vector<std::string> directories = PathDirectories();
  // Restored before the checks; null removes the variable when there was none to save.
  SetEnvironmentVariableA("PATH", length > 0 && length < sizeof saved ? saved : nullptr);
  EXPECT_EQ(directories, (std::vector<std::string>{"C:\\a", "C:\\b c"}));
  EXPECT_FALSE(SystemDirectory().empty());
}

}  // namespace
