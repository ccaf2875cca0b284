// The VM options the launcher passes to the VM, in its order, made by its own code from the
// words it is started with: JDK_JAVA_OPTIONS's words first (where the runtime reads it),
// each @file replaced by its words, the VM-selecting options taken out, then the option
// walk's translation ("-cp x" becomes "-Djava.class.path=x", "-verbosegc" "-verbose:gc").
// Pure but for the argument files, which come in as a function.
#ifndef ZANDREL_CHECK_VM_OPTION_LIST_H_
#define ZANDREL_CHECK_VM_OPTION_LIST_H_

#include <string>
#include <vector>

#include "launcher/vm/argument_expansion.h"

struct VmTable;

struct VmOptionList {
  // False when the launcher would pass none: the expansion fails, the VM choice is
  // refused, or the walk meets a word that prints and ends it (help, -X, -fullversion, an
  // option's missing value) or prints a warning; other checks say why.
  bool listed = false;
  std::vector<std::string> options;
};

// |arguments| are the launcher's words after its program name, |javaOptions| the value of
// JDK_JAVA_OPTIONS (null when unset or the runtime does not read it), |table| the
// runtime's VM table (at least one entry).
VmOptionList ListVmOptions(const std::vector<std::string>& arguments,
                           const std::string* javaOptions, const VmTable& table,
                           bool runtimeHasModules, const ArgumentFileReader& readFile);

// |option| as a report shows it: the value of an option whose name holds "password",
// "secret", "token" or "credential" (in any case) is replaced by "(not shown)".
std::string ShownVmOption(const std::string& option);

#endif  // ZANDREL_CHECK_VM_OPTION_LIST_H_
