// Builds Java runtime homes for tests out of the test runtime's DLLs: the shape the
// launcher searches (bin\java.exe, bin\java.dll, bin\<vm>\jvm.dll, lib\jvm.cfg or
// lib\i386\jvm.cfg, Xusage.txt beside each jvm.dll), with the faults a test asks for.
#ifndef ZANDREL_TESTSUPPORT_JVM_RUNTIME_TREE_H_
#define ZANDREL_TESTSUPPORT_JVM_RUNTIME_TREE_H_

#include <string>
#include <vector>

#include "testsupport/fixtures/temp_tree.h"

// The text of every Xusage.txt MakeRuntimeHome writes.
extern const char kTestXusageText[];

struct RuntimeHomeSpec {
  // bin\<vm>\jvm.dll copies of the test runtime, one per name.
  std::vector<std::string> vms = {"server"};
  // Contents of jvm.cfg; empty: no jvm.cfg at all.
  std::string jvmCfg;
  enum class CfgPlace { kLib, kLibI386, kBoth, kNone };
  CfgPlace cfgPlace = CfgPlace::kLib;
  bool javaExe = true;  // bin\java.exe (a placeholder file; never run)
  bool javaDll = true;  // bin\java.dll (a placeholder file)
  bool xusage = true;   // Xusage.txt beside each jvm.dll
  // The runtime goes to <home>\jre, as in a development kit, and <home>\bin\java.exe is
  // made too.
  bool jdkShape = false;
  // A VM directory whose jvm.dll is not a DLL, so loading it fails.
  std::string brokenVm;
  // A VM directory holding the test runtime without JNI_GetDefaultJavaVMInitArgs.
  std::string noExportsVm;
  // A VM directory holding the test runtime that calls into bin\vcruntime140_1.dll (the
  // test C runtime library, copied there) when a VM is created.
  std::string cRuntimeVm;
};

// Makes the home at |relativeHome| ('/'-separated, inside |tree|) and returns its
// absolute path. Missing test runtime DLLs (a broken build) fail the calling test.
std::string MakeRuntimeHome(TempTree& tree, const std::string& relativeHome,
                            const RuntimeHomeSpec& layout = RuntimeHomeSpec());

// Makes the directory |relative| with an empty file for each of |names| (for example
// "a.jar", "b.zip") and returns its absolute path.
std::string MakeLibraryDirectory(TempTree& tree, const std::string& relative,
                                 const std::vector<std::string>& names);

// Where the build put the test runtimes and the test jars.
std::string TestJvmDllPath();           // <bin>\testjvm\jvm.dll
std::string TestJvmNoExportsDllPath();  // <bin>\testjvm\noexports\jvm.dll
std::string TestJvmCRuntimeDllPath();   // <bin>\testjvm\c_runtime_vm\jvm.dll
std::string TestCRuntimeLibraryPath();  // <bin>\testjvm\c_runtime\vcruntime140_1.dll
std::string TestJarPath(const std::string& name);  // <bin>\testjvm\jars\<name>

#endif  // ZANDREL_TESTSUPPORT_JVM_RUNTIME_TREE_H_
