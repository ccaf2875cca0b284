/*
 * Builds Java homes inside a TempTree by copying prebuilt DLLs from the build's testjvm directory
 * and writing small text files for the rest. MakeRuntimeHome first settles where the runtime part
 * sits, then adds the VM directories, jvm.cfg and placeholders the layout asks for. Copies and
 * writes go through two helpers that fail the test but let the building go on.
 */
#include "testsupport/jvm/runtime_tree.h"

#include <gtest/gtest.h>

#include "testsupport/fixtures/paths.h"

// Tests compare a written Xusage.txt with this whole text, CRLF line ends included.
const char kTestXusageText[] =
    "    -Xmixed           mixed mode execution (default)\r\n"
    "    -Xint             interpreted mode execution only\r\n"
    "    -Xms<size>        set initial Java heap size\r\n"
    "    -Xmx<size>        set maximum Java heap size\r\n"
    "    -Xss<size>        set java thread stack size\r\n"
    "The -X options are non-standard and subject to change without notice.\r\n";

namespace {

void CopyOrFail(TempTree& tree, const std::string& source, const std::string& relative) {
  // EXPECT records the failure and carries on, so one run reports each file that could not be
  // copied.
  EXPECT_TRUE(tree.CopyFileFrom(source, relative))
      << "cannot copy " << source << " (is the test runtime built?)";
}

void WriteOrFail(TempTree& tree, const std::string& relative, const std::string& contents) {
  EXPECT_TRUE(tree.WriteFile(relative, contents)) << "cannot write " << relative;
}

// Here runtime is the directory that holds bin, which in a development kit is the jre directory
// and not the home.
void AddVm(TempTree& tree, const std::string& runtime, const std::string& vm,
           const std::string& dll, bool xusage) {
  std::string dir = runtime + "/bin/" + vm;
  tree.MakeDirs(dir);
  CopyOrFail(tree, dll, dir + "/jvm.dll");
  if (xusage) WriteOrFail(tree, dir + "/Xusage.txt", kTestXusageText);
}

}  // namespace

// The path functions from here on only join names; a DLL that was not built shows up when it is
// copied.
std::string TestJvmDllPath() { return BinaryDirectory() + "\\testjvm\\jvm.dll"; }

std::string TestJvmNoExportsDllPath() {
  return BinaryDirectory() + "\\testjvm\\noexports\\jvm.dll";
}

std::string TestJvmCRuntimeDllPath() {
  return BinaryDirectory() + "\\testjvm\\c_runtime_vm\\jvm.dll";
}

std::string TestCRuntimeLibraryPath() {
  return BinaryDirectory() + "\\testjvm\\c_runtime\\vcruntime140_1.dll";
}

std::string TestJarPath(const std::string& name) {
  return BinaryDirectory() + "\\testjvm\\jars\\" + name;
}

std::string MakeRuntimeHome(TempTree& tree, const std::string& relativeHome,
                            const RuntimeHomeSpec& layout) {
  // With jdkShape a home "jdk" gets its runtime in "jdk/jre"; without it "jdk" is itself the
  // runtime.
  std::string runtime = layout.jdkShape ? relativeHome + "/jre" : relativeHome;
  tree.MakeDirs(runtime + "/bin");
  tree.MakeDirs(runtime + "/lib");
  for (const std::string& vm : layout.vms) AddVm(tree, runtime, vm, TestJvmDllPath(), layout.xusage);
  if (!layout.noExportsVm.empty()) {
    AddVm(tree, runtime, layout.noExportsVm, TestJvmNoExportsDllPath(), layout.xusage);
  }
  if (!layout.cRuntimeVm.empty()) {
    AddVm(tree, runtime, layout.cRuntimeVm, TestJvmCRuntimeDllPath(), layout.xusage);
    // The library goes into bin, one level above the jvm.dll that calls into it, so it is not
    // found in that DLL's own directory.
    CopyOrFail(tree, TestCRuntimeLibraryPath(), runtime + "/bin/vcruntime140_1.dll");
  }
  if (!layout.brokenVm.empty()) {
    std::string dir = runtime + "/bin/" + layout.brokenVm;
    WriteOrFail(tree, dir + "/jvm.dll", "this is not a DLL\r\n");
    if (layout.xusage) WriteOrFail(tree, dir + "/Xusage.txt", kTestXusageText);
  }
  using Place = RuntimeHomeSpec::CfgPlace;
  // Two settings must agree before a jvm.cfg is written: empty contents write none wherever
  // cfgPlace points, and kNone writes none whatever the contents.
  if (!layout.jvmCfg.empty()) {
    if (layout.cfgPlace == Place::kLib || layout.cfgPlace == Place::kBoth) {
      WriteOrFail(tree, runtime + "/lib/jvm.cfg", layout.jvmCfg);
    }
    if (layout.cfgPlace == Place::kLibI386 || layout.cfgPlace == Place::kBoth) {
      WriteOrFail(tree, runtime + "/lib/i386/jvm.cfg", layout.jvmCfg);
    }
  }
  if (layout.javaExe) WriteOrFail(tree, runtime + "/bin/java.exe", "test runtime placeholder\r\n");
  if (layout.javaDll) WriteOrFail(tree, runtime + "/bin/java.dll", "test runtime placeholder\r\n");
  // A development kit thus has two java.exe files, one in its own bin and one in jre/bin.
  if (layout.jdkShape) {
    WriteOrFail(tree, relativeHome + "/bin/java.exe", "test development kit placeholder\r\n");
  }
  // The home comes back even for a development kit, so a caller who wants the runtime must add
  // jre.
  return tree.Path(relativeHome);
}

std::string MakeLibraryDirectory(TempTree& tree, const std::string& relative,
                                 const std::vector<std::string>& names) {
  tree.MakeDirs(relative);
  for (const std::string& name : names) WriteOrFail(tree, relative + "/" + name, "");
  return tree.Path(relative);
}
