/*
 * Picks the VM type in one pass over the words before the class name while copying the words to
 * keep into a new vector. ChooseVmType remembers the last selector, either as a table index or as
 * plain text, and only a table index goes on to ResolveAliases and then ApplyEntryKind. Those two
 * report through the VmChoice and neither print nor exit. SelectVmType wraps the pass and turns
 * the outcome into output or the end of the process.
 */
#include "launcher/vm/vm_selection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/vm/allocate.h"
#include "launcher/vm/debug_trace.h"
#include "launcher/vm/exit_process.h"
#include "launcher/vm/launcher_exit_codes.h"
#include "launcher/vm/option_forms.h"
#include "launcher/vm/vm_table.h"

namespace {

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Index of the first entry named exactly |name|, or -1.
int FindEntry(const VmTable& table, const char* name) {
  for (int i = 0; i < table.count; ++i) {
    if (std::strcmp(table.entries[i].name, name) == 0) return i;
  }
  return -1;
}

// |format| with two texts, whole whatever their length (an alias chain can be long).
std::string Formatted(const char* format, const char* first, const char* second = "") {
  // The first call only measures; the extra byte is for the terminator that snprintf writes, and
  // resize takes it off again.
  int length = std::snprintf(nullptr, 0, format, first, second);
  if (length < 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(&text[0], text.size(), format, first, second);
  text.resize(static_cast<size_t>(length));
  return text;
}

// Follows aliases from |entry| to an entry that is not an alias; -1 with the error in
// |choice| when an alias names no entry or the aliases form a cycle.
int ResolveAliases(const VmTable& table, int entry, VmChoice* choice) {
  const VmTableEntry* entries = table.entries;
  std::vector<bool> visited(static_cast<size_t>(table.count), false);
  std::string chain = entries[entry].name;
  while (entries[entry].vmType == VM_ALIASED_TO) {
    // Marking an entry before following it catches an entry that names itself on the first step.
    // Each turn marks a new entry, so the loop ends after at most table.count turns.
    visited[entry] = true;
    const char* alias = entries[entry].alias;
    int next = FindEntry(table, StartsWith(alias, "-J") ? alias + 2 : alias);
    if (next < 0) {
      choice->outcome = VmChoice::kRefused;
      choice->message = Formatted("Error: Unable to resolve VM alias %s\n", alias);
      return -1;
    }
    chain += " -> ";
    chain += entries[next].name;
    if (visited[next]) {
      choice->outcome = VmChoice::kRefused;
      choice->message =
          Formatted("Error: Unable to resolve VM alias %s (the aliases form a cycle: %s)\n", alias,
                    chain.c_str());
      return -1;
    }
    entry = next;
  }
  return entry;
}

// Expects |entry| to be past its aliases. The default is entry 0's name whatever kind entry 0 has,
// and an IGNORE entry takes it without a message, so its outcome stays kChosen. KNOWN and
// IF_SERVER_CLASS entries reach the last case and give their own name.
void ApplyEntryKind(const VmTable& table, int entry, VmChoice* choice) {
  const char* vmType = VmTypeOf(table.entries[entry]);
  const char* defaultType = VmTypeOf(table.entries[0]);
  switch (table.entries[entry].vmType) {
    case VM_WARN:
      choice->outcome = VmChoice::kDefaultInstead;
      choice->message =
          Formatted("Warning: %s VM not supported; %s VM will be used\n", vmType, defaultType);
      choice->vmType = defaultType;
      return;
    case VM_ERROR:
      choice->outcome = VmChoice::kRefused;
      choice->message = Formatted("Error: %s VM not supported\n", vmType);
      return;
    case VM_IGNORE:
      choice->vmType = defaultType;
      return;
    default:
      choice->vmType = vmType;
  }
}

}  // namespace

VmChoice ChooseVmType(const VmTable& table, int* argc, char*** argv) {
  VmChoice choice;
  const char* vmType = std::getenv("JDK_ALTERNATE_VM");
  int selected = -1;
  int count = *argc;
  char** old = *argv;
  auto** fresh = static_cast<char**>(AllocateOrExit(sizeof(char*) * (count + 1)));
  int kept = 0;
  if (count > 0) fresh[kept++] = old[0];
  int i = 1;
  for (; i < count; ++i) {
    char* argument = old[i];
    // Must come before the dash test and the table lookup, because the next word is copied unseen:
    // in "-cp -client Main", -client stays a class path.
    if (FindValueOption(argument) != nullptr) {
      fresh[kept++] = argument;
      if (i + 1 < count) fresh[kept++] = old[++i];
      continue;
    }
    if (argument[0] != '-') break;
    int match = FindEntry(table, StartsWith(argument, "-J") ? argument + 2 : argument);
    if (match >= 0) {
      selected = match;
      vmType = VmTypeOf(table.entries[match]);
    } else if (StartsWith(argument, "-XXaltjvm=") || StartsWith(argument, "-J-XXaltjvm=")) {
      // The prefix is 10 characters, or 12 with -J, so both forms of -XXaltjvm=myvm yield myvm, a
      // pointer into the word itself.
      vmType = argument + (argument[1] == 'X' ? 10 : 12);
      // Drops an earlier table match, so that this text is used as it stands and the last selector
      // wins.
      selected = -1;
    } else {
      fresh[kept++] = argument;
    }
  }
  for (; i < count; ++i) fresh[kept++] = old[i];
  fresh[kept] = nullptr;
  *argc = kept;
  *argv = fresh;

  if (vmType == nullptr) {
    choice.outcome = VmChoice::kDefault;
    choice.vmType = VmTypeOf(table.entries[0]);
  } else if (selected < 0) {
    // Text from the environment or -XXaltjvm is not looked up in the table, so no alias or kind
    // applies to it.
    choice.vmType = vmType;
  } else {
    int entry = ResolveAliases(table, selected, &choice);
    if (entry >= 0) ApplyEntryKind(table, entry, &choice);
  }
  return choice;
}

const char* SelectVmType(bool debug, const VmTable& table, int* argc, char*** argv) {
  VmChoice choice = ChooseVmType(table, argc, argv);
  switch (choice.outcome) {
    case VmChoice::kDefault:
      TraceLine(debug, stdout, "Default VM: %s\n", choice.vmType);
      break;
    case VmChoice::kDefaultInstead:
      std::fputs(choice.message.c_str(), stderr);
      break;
    case VmChoice::kRefused:
      std::fputs(choice.message.c_str(), stderr);
      ExitLauncher(kLauncherExitSetUpFailed);
    case VmChoice::kChosen:
      break;
  }
  return choice.vmType;
}
