/*
 * Runs ResolveImportedDll over a table of DLL names, each with a pretend file system, and checks
 * both the place and the path it reports. The directories and the known DLL are the same in each
 * round; only the name and the files present change, so a row with files in two directories shows
 * which one wins.
 */
#include "check/dll_resolution.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(ResolveImportedDllTest, TheLoadersOrder) {
  const struct {
    const char* name;
    // The whole file system of this case: a path not listed here does not exist.
    std::set<std::string> files;
    DllResolution::Place place;
    const char* path;
  } kCases[] = {
      {"api-ms-win-crt-runtime-l1-1-0.dll", {}, DllResolution::kApiSet, ""},
      {"EXT-MS-win-x.dll", {}, DllResolution::kApiSet, ""},
      {"KERNEL32.dll", {"C:\\sys\\KERNEL32.dll"}, DllResolution::kKnownDll, ""},
      // The runtime's C runtime library is loaded from its bin before anything else.
      {"vcruntime140.dll",
       {"C:\\app\\bin\\vcruntime140.dll", "C:\\jdk\\bin\\vcruntime140.dll"},
       DllResolution::kRuntime, "C:\\jdk\\bin\\vcruntime140.dll"},
      {"MSVCP140.dll", {"C:\\jdk\\bin\\MSVCP140.dll", "C:\\sys\\MSVCP140.dll"},
       DllResolution::kRuntime, "C:\\jdk\\bin\\MSVCP140.dll"},
      {"own.dll", {"C:\\jdk\\bin\\server\\own.dll", "C:\\app\\bin\\own.dll"},
       DllResolution::kRuntime, "C:\\jdk\\bin\\server\\own.dll"},
      // Any other DLL: the launcher's directory comes before the runtime's bin.
      {"other.dll", {"C:\\app\\bin\\other.dll", "C:\\jdk\\bin\\other.dll"},
       DllResolution::kOutside, "C:\\app\\bin\\other.dll"},
      {"other.dll", {"C:\\jdk\\bin\\other.dll", "C:\\sys\\other.dll"}, DllResolution::kRuntime,
       "C:\\jdk\\bin\\other.dll"},
      {"msvcrt.dll", {"C:\\sys\\msvcrt.dll", "C:\\path\\msvcrt.dll"},
       DllResolution::kSystemDirectory, "C:\\sys\\msvcrt.dll"},
      {"vcruntime140_1.dll", {"C:\\path\\vcruntime140_1.dll"}, DllResolution::kOutside,
       "C:\\path\\vcruntime140_1.dll"},
      {"vcruntime140_1.dll", {}, DllResolution::kNowhere, ""},
  };
  for (const auto& c : kCases) {
    DllSearch search;
    // Lower case, while the row asks for KERNEL32.dll: the match must ignore case, and it must win
    // although C:\sys holds the file.
    search.knownDlls = {"kernel32.dll"};
    search.vmDirectory = "C:\\jdk\\bin\\server";
    search.applicationDirectory = "C:\\app\\bin";
    search.runtimeBin = "C:\\jdk\\bin";
    search.systemDirectory = "C:\\sys";
    search.pathDirectories = {"C:\\path"};
    // Compares whole strings, case included, so a file is found only if the resolver joins
    // directory, one backslash and the name as given.
    search.fileExists = [&](const std::string& path) { return c.files.count(path) > 0; };
    DllResolution resolution = ResolveImportedDll(c.name, search);
    EXPECT_EQ(resolution.place, c.place) << c.name;
    EXPECT_EQ(resolution.path, c.path) << c.name;
  }
}

}  // namespace
