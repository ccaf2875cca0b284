#include "check/vm_option_list.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "launcher/vm/launcher_options.h"
#include "launcher/vm/option_forms.h"
#include "launcher/vm/vm_selection.h"
#include "launcher/vm/vm_table.h"

namespace {

// The words at which the launcher's option walk prints: help, its own or the runtime's
// non-standard help, its full version, and the options no longer supported.
const char* const kPrintingWords[] = {"-help", "-h",           "-?",  "-X",
                                      "-fullversion", "-checksource", "-cs", "-noasyncgc"};

bool Prints(const char* word) {
  for (const char* printing : kPrintingWords) {
    if (std::strcmp(word, printing) == 0) return true;
  }
  return false;
}

// Whether the walk over |argv| (after the program name) reaches its end or the class
// without printing: the same steps as the walk, without taking any.
bool WalksQuietly(int argc, char** argv) {
  for (int i = 1; i < argc && argv[i][0] == '-'; ++i) {
    if (FindValueOption(argv[i]) != nullptr) {
      if (i + 1 == argc) return false;  // its value is missing
      ++i;
    } else if (Prints(argv[i])) {
      return false;
    } else if (std::strcmp(argv[i], "-version") == 0) {
      return true;  // ends the walk
    }
  }
  return true;
}

// The walk's VM options over the selection's vector |argv| (program name first).
VmOptionList WalkOptions(int argc, char** argv, const VmTable& table, bool runtimeHasModules) {
  VmOptionList list;
  if (!WalksQuietly(argc, argv)) return list;
  LauncherOptions options;
  options.programName = "zandrel";
  options.runtimeHasModules = runtimeHasModules;
  options.vmTable = &table;
  int count = argc - 1;
  char** words = argv + 1;
  char* jarFile = nullptr;
  char* className = nullptr;
  int status = 0;
  if (!ParseLauncherOptions(&options, &count, &words, &jarFile, &className, &status)) return list;
  list.listed = true;
  for (int i = 0; i < options.vmOptionCount; ++i) {
    list.options.push_back(options.vmOptions[i].optionString);
  }
  return list;
}

}  // namespace

VmOptionList ListVmOptions(const std::vector<std::string>& arguments,
                           const std::string* javaOptions, const VmTable& table,
                           bool runtimeHasModules, const ArgumentFileReader& readFile) {
  ArgumentExpansion expansion = ExpandLauncherArguments(arguments, javaOptions, readFile);
  if (!expansion.ok || table.count == 0) return VmOptionList();
  std::vector<std::string> words = {"zandrel"};
  words.insert(words.end(), expansion.words.begin(), expansion.words.end());
  std::vector<char*> vector;
  for (std::string& word : words) vector.push_back(&word[0]);
  vector.push_back(nullptr);
  int argc = static_cast<int>(words.size());
  char** argv = vector.data();
  VmChoice choice = ChooseVmType(table, &argc, &argv);
  VmOptionList list;
  if (choice.outcome != VmChoice::kRefused) list = WalkOptions(argc, argv, table, runtimeHasModules);
  std::free(argv);
  return list;
}

std::string ShownVmOption(const std::string& option) {
  size_t equals = option.find('=');
  if (equals == std::string::npos) return option;
  std::string name = option.substr(0, equals);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* secret : {"password", "secret", "token", "credential"}) {
    if (name.find(secret) != std::string::npos) return option.substr(0, equals + 1) + "(not shown)";
  }
  return option;
}
