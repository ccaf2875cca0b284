/*
 * Checks the built homes from outside: by which files exist, by their contents, and by loading the
 * jvm.dll copies and asking for their exports. Each test builds in a TempTree of its own. Files
 * that must be missing are checked as well as those that must be there, as the launcher's search
 * depends on both.
 */
#include "testsupport/jvm/runtime_tree.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// Loads |dll| and reports which of the two invocation exports it has.
std::string Exports(const std::string& dll) {
  HMODULE module = LoadLibraryA(dll.c_str());
  // A refused DLL is a result and not a failure here, since the broken VM is expected to give it.
  if (module == nullptr) return "load failed";
  std::string found;
  // The blank after "create" is part of the result: both exports give "create defaults", the first
  // alone gives "create ".
  if (GetProcAddress(module, "JNI_CreateJavaVM") != nullptr) found += "create ";
  if (GetProcAddress(module, "JNI_GetDefaultJavaVMInitArgs") != nullptr) found += "defaults";
  // Not freed: a DLL the tests loaded stays for the process.
  return found;
}

TEST(RuntimeTreeTest, RuntimeHomeShapes) {
  TempTree tree;
  RuntimeHomeSpec layout;
  layout.vms = {"server", "client"};
  layout.jvmCfg = "-server KNOWN\n-client KNOWN\n";
  // With kBoth the same contents must turn up in lib and in lib/i386.
  layout.cfgPlace = RuntimeHomeSpec::CfgPlace::kBoth;
  layout.brokenVm = "broken";
  layout.noExportsVm = "hollow";
  std::string home = MakeRuntimeHome(tree, "jre1", layout);
  EXPECT_EQ(tree.Path("jre1"), home);
  for (const char* file : {"bin/java.exe", "bin/java.dll", "bin/server/Xusage.txt",
                           "bin/client/jvm.dll", "lib/jvm.cfg", "lib/i386/jvm.cfg"}) {
    EXPECT_TRUE(tree.Exists(std::string("jre1/") + file)) << file;
  }
  EXPECT_EQ(layout.jvmCfg, tree.ReadFile("jre1/lib/i386/jvm.cfg"));
  EXPECT_EQ(kTestXusageText, tree.ReadFile("jre1/bin/client/Xusage.txt"));
  EXPECT_EQ("create defaults", Exports(home + "\\bin\\server\\jvm.dll"));
  EXPECT_EQ("create ", Exports(home + "\\bin\\hollow\\jvm.dll"));
  // This jvm.dll is a line of text, which the loader rejects.
  EXPECT_EQ("load failed", Exports(home + "\\bin\\broken\\jvm.dll"));
}

TEST(RuntimeTreeTest, DevelopmentKitShapeAndBareHome) {
  TempTree tree;
  RuntimeHomeSpec jdk;
  jdk.jdkShape = true;
  MakeRuntimeHome(tree, "jdk", jdk);
  EXPECT_TRUE(tree.Exists("jdk/bin/java.exe"));
  EXPECT_TRUE(tree.Exists("jdk/jre/bin/java.dll"));
  EXPECT_TRUE(tree.Exists("jdk/jre/bin/server/jvm.dll"));
  // The layout leaves jvmCfg empty, so there is no jvm.cfg even though cfgPlace defaults to kLib.
  EXPECT_FALSE(tree.Exists("jdk/jre/lib/jvm.cfg"));

  RuntimeHomeSpec bare;
  bare.javaExe = bare.javaDll = bare.xusage = false;
  bare.jvmCfg = "-server KNOWN\n";
  // Contents are set on purpose here: kNone must win over them.
  bare.cfgPlace = RuntimeHomeSpec::CfgPlace::kNone;
  MakeRuntimeHome(tree, "bare", bare);
  EXPECT_TRUE(tree.Exists("bare/bin/server/jvm.dll"));
  for (const char* file : {"bin/java.exe", "bin/java.dll", "bin/server/Xusage.txt",
                           "lib/jvm.cfg", "lib/i386/jvm.cfg"}) {
    EXPECT_FALSE(tree.Exists(std::string("bare/") + file)) << file;
  }
}

TEST(RuntimeTreeTest, LibraryDirectory) {
  TempTree tree;
  std::string dir = MakeLibraryDirectory(tree, "lib", {"a.jar", "b.zip"});
  EXPECT_EQ(tree.Path("lib"), dir);
  EXPECT_TRUE(tree.Exists("lib/a.jar"));
  // Library files are made without contents, so only their names can matter to a test.
  EXPECT_EQ("", tree.ReadFile("lib/b.zip"));
}

}  // namespace
