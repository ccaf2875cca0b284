// Chooses the virtual machine the launcher loads, from the options before the class name,
// the environment or the VM table's default, and removes the VM-selecting options.
#ifndef ZANDREL_LAUNCHER_VM_VM_SELECTION_H_
#define ZANDREL_LAUNCHER_VM_VM_SELECTION_H_

#include <string>

struct VmTable;

// The VM type from the last VM-selecting option before the class name ("-server",
// "-J-server", "-XXaltjvm=x", "-J-XXaltjvm=x"), else JDK_ALTERNATE_VM, else the table's
// entry 0. The value after an option that takes one ("-cp", "--add-modules", see
// option_forms.h) is never taken for an option or the class name.
// Replaces *argc/*argv with a new null-terminated vector (malloc'd; free() it) without
// those options; the old vector stays with its owner. Resolves aliases and applies the
// entry's kind: a WARN entry warns and yields the default, an IGNORE entry yields the
// default, an ERROR entry or an alias that names no entry (or leads round in a cycle) ends
// the process with exit code 1. |table| must hold at least one entry; the result points
// into the table, the environment or the vector, so copy it before the table is released.
// Traces the default's choice when |debug|.
const char* SelectVmType(bool debug, const VmTable& table, int* argc, char*** argv);

// The same choice without printing or ending the process: what SelectVmType would
// return, print (|message|, the exact text) or refuse.
struct VmChoice {
  enum Outcome {
    kChosen,          // an option, JDK_ALTERNATE_VM or an entry chose |vmType|
    kDefault,         // nothing chose: the table's entry 0
    kDefaultInstead,  // a WARN entry was chosen; |message| warns, |vmType| is the default
    kRefused,         // an ERROR entry or an unresolvable alias; |message| says why
  };
  Outcome outcome = kChosen;
  const char* vmType = nullptr;  // null when refused
  std::string message;
};
VmChoice ChooseVmType(const VmTable& table, int* argc, char*** argv);

#endif  // ZANDREL_LAUNCHER_VM_VM_SELECTION_H_
