// Feeds arbitrary jvm.cfg files to the VM table reader and arbitrary options to the VM
// selection with its aliases. The input's first byte picks the file's place (lib\i386 or
// lib), the bytes up to the next NUL are the file, the pieces after it the options. Every
// entry the reader adds is well formed; the selection keeps the other options in order,
// and when it gives up (an unknown alias, a cycle, an ERROR entry) it does so with exit
// code 1.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/vm/exit_process.h"
#include "launcher/vm/launcher_options.h"
#include "launcher/vm/vm_selection.h"
#include "launcher/vm/vm_table.h"
#include "testsupport/fuzzing/fuzz_input.h"

namespace {

struct LauncherExit {
  int code;
};

// Two runtime homes: one whose jvm.cfg is in lib\i386, one whose jvm.cfg is in lib.
const std::string& RuntimeHome(bool i386) {
  static const std::string homes[2] = {
      [] {
        std::string home = fuzzing::ScratchDirectory() + "/lib-home";
        mkdir(home.c_str(), 0700);
        mkdir((home + "/lib").c_str(), 0700);
        return home;
      }(),
      [] {
        std::string home = fuzzing::ScratchDirectory() + "/i386-home";
        mkdir(home.c_str(), 0700);
        mkdir((home + "/lib").c_str(), 0700);
        mkdir((home + "/lib/i386").c_str(), 0700);
        return home;
      }()};
  return homes[i386 ? 1 : 0];
}

void CheckTable(const VmTable& table) {
  for (int i = 0; i < table.count; ++i) {
    const VmTableEntry& entry = table.entries[i];
    if (entry.name == nullptr || std::strpbrk(entry.name, " \t") != nullptr) __builtin_trap();
    if ((entry.alias != nullptr) != (entry.vmType == VM_ALIASED_TO)) __builtin_trap();
    if ((entry.server_class != nullptr) != (entry.vmType == VM_IF_SERVER_CLASS)) __builtin_trap();
  }
  std::string usage = FormatLauncherUsage("zandrel", table.entries, table.count, kWindowsHost);
  if (usage.find("The default VM is ") == std::string::npos) __builtin_trap();
}

void CheckSelection(const VmTable& table, const std::string& options) {
  fuzzing::ArgumentVector arguments("zandrel", options);
  int argc = arguments.count();
  char** argv = arguments.vector();
  try {
    std::string vmType = SelectVmType(false, table, &argc, &argv);
    if (argc > arguments.count() || argv[argc] != nullptr) __builtin_trap();
    int from = 0;
    for (int i = 0; i < argc; ++i) {
      while (from < arguments.count() && arguments.vector()[from] != argv[i]) ++from;
      if (from++ == arguments.count()) __builtin_trap();
    }
  } catch (const LauncherExit& exit) {
    if (exit.code != 1) __builtin_trap();
  }
  std::free(argv);
}

}  // namespace

// The launcher's fatal paths end the process; here they end the input instead.
void ExitLauncher(int code) { throw LauncherExit{code}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool i386 = (data[0] & 1) != 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t cut = text.find('\0');
  std::string file = text.substr(0, cut);
  const std::string& home = RuntimeHome(i386);
  fuzzing::WriteFile(home + (i386 ? "/lib/i386/jvm.cfg" : "/lib/jvm.cfg"),
                     reinterpret_cast<const uint8_t*>(file.data()), file.size());
  VmTable table;
  if (LoadVmTable(home, &table, LaunchHost()) != table.count) __builtin_trap();
  CheckTable(table);
  if (table.count > 0) CheckSelection(table, cut == std::string::npos ? "" : text.substr(cut + 1));
  return 0;
}
