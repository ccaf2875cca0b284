/*
 * Turns zandrelctl's argument list into a ParsedCtlCommandLine and writes the help texts, both
 * from one constant table of commands. ParseCtlCommandLine finds the row for the first word, sorts
 * the later words into arguments and options by asking OptionKind what the row accepts, and checks
 * the number of arguments last. The result points into kCtlCommands instead of copying a row, so
 * the pointer stays valid for the life of the program. A caller has to look at error first, then
 * at help, and only then use row, because row can be set beside an error.
 */
#include "ctl/ctl_command_line.h"

#include <cstring>
#include <sstream>

#include "rules/exit_codes.h"

namespace {

// Code n becomes bit n, so code 3 gives the mask 8. A code must stay below 32, the width of
// unsigned on Windows.
constexpr unsigned Bit(int code) { return 1u << code; }
constexpr unsigned kServiceCodes = Bit(kCtlExitCodeSuccess) | Bit(kCtlExitCodeFailed) |
                                   Bit(kCtlExitCodeUsage) | Bit(kCtlExitCodeNoSuchService);
constexpr unsigned kInstallCodes = Bit(kCtlExitCodeSuccess) | Bit(kCtlExitCodeFailed) |
                                   Bit(kCtlExitCodeUsage);
constexpr unsigned kSettingCodes = kServiceCodes;
// status adds one code to those of the other commands on a service, so that its help alone lists
// it.
constexpr unsigned kStatusCodes = kServiceCodes | Bit(kCtlExitCodeNotRunning);

}  // namespace

// The values follow the field order of CtlCommandRow. A new row needs a word no other row has, an
// options string that may be empty but not null, and details that are empty or end in a line
// break, since CommandHelp puts its exit codes directly after them. ToolHelp lists the commands in
// this order.
const CtlCommandRow kCtlCommands[] = {
    {"install", CtlCommand::kInstall, 1, 1, "<name>",
     "--display-name= --description= --account= --start= --depends-on= --recovery= "
     "--recovery-reset=",
     "installs a service of this installation",
     "  --display-name <text>    the name the service manager shows (default: <name>)\n"
     "  --description <text>     the service's description\n"
     "  --account <account>      virtual (default: NT SERVICE\\<name>), LocalSystem,\n"
     "                           LocalService, NetworkService, a group managed service\n"
     "                           account ending in $, or DOMAIN\\user (its password is read\n"
     "                           from standard input, never from the command line)\n"
     "  --start <type>           auto (default), delayed, manual or disabled\n"
     "  --depends-on <A,B>       services that must run first\n"
     "  --recovery <actions>     the service manager's failure actions, e.g.\n"
     "                           restart/60000,restart/60000,none/0 (action/delay in ms;\n"
     "                           actions: restart, reboot, none)\n"
     "  --recovery-reset <s>     seconds without failure after which the count starts\n"
     "                           again (default 86400)\n"
     "Then applies the least-privilege grants (as grant does) for any account but\n"
     "LocalSystem, gives a user account the right to log on as a service, and prints\n"
     "the FAIL and WARN lines of zandrelcheck <name>.\n",
     kInstallCodes},
    {"uninstall", CtlCommand::kUninstall, 1, 1, "<name>", "--purge",
     "removes the service; keeps logs, event source",
     "  --purge                  removes the event source too (past events lose their texts)\n",
     kServiceCodes},
    {"grant", CtlCommand::kGrant, 1, 1, "<name>", "",
     "gives the account its rights again",
     "Read and execute on the installation and on the Java runtime the launcher chooses\n"
     "now, modify on logs; nothing on the service's registry key.\n",
     kServiceCodes},
    {"start", CtlCommand::kStart, 1, 1, "<name>", "", "starts the service and waits until it runs",
     "", kServiceCodes},
    {"stop", CtlCommand::kStop, 1, 1, "<name>", "", "stops the service and waits until it stopped",
     "", kServiceCodes},
    {"restart", CtlCommand::kRestart, 1, 1, "<name>", "", "stops the service if it runs, then starts it",
     "", kServiceCodes},
    {"status", CtlCommand::kStatus, 1, 1, "<name>", "--json",
     "the state, and what the wrapper knows of it",
     "  --json                   one JSON object, for scripts\n", kStatusCodes},
    {"logs", CtlCommand::kLogs, 1, 1, "<name>", "--lines= --follow --err",
     "prints the end of the server's log",
     "  --lines <n>              how many lines (default 20)\n"
     "  --follow                 keeps printing what is added, until Ctrl+C\n"
     "  --err                    the standard-error log instead of the output log\n",
     kServiceCodes},
    {"set", CtlCommand::kSet, 3, 3, "<name> <Value> <data>", "",
     "stores a setting with its registry type", "",
     kSettingCodes},
    {"get", CtlCommand::kGet, 2, 2, "<name> <Value>", "--json",
     "prints a setting as the wrapper reads it", "  --json                   one JSON object\n",
     kSettingCodes},
    {"unset", CtlCommand::kUnset, 2, 2, "<name> <Value>", "",
     "removes a setting: its default applies", "", kSettingCodes},
    {"show", CtlCommand::kShow, 1, 1, "<name>", "--json",
     "every setting as the wrapper reads it",
     "  --json                   one JSON array\n", kServiceCodes},
    {"export", CtlCommand::kExport, 1, 2, "<name> [FILE]", "--include-secrets",
     "writes the settings as Name = value lines",
     "  --include-secrets        keeps the -password value of Parameters\n",
     kServiceCodes},
    {"import", CtlCommand::kImport, 2, 2, "<name> FILE", "",
     "stores FILE's settings, all or none", "",
     kSettingCodes},
};
const size_t kCtlCommandCount = sizeof kCtlCommands / sizeof kCtlCommands[0];

namespace {

// The option |name| as |row| takes it: 0 not at all, 1 a flag, 2 with a value.
int OptionKind(const CtlCommandRow& row, const std::string& name) {
  // Whole words are compared: for logs, "--lines=" loses its sign and matches "--lines" with kind
  // 2, "--follow" matches with kind 1, and "--line" matches nothing and gives 0.
  std::istringstream words(row.options);
  for (std::string word; words >> word;) {
    bool takesValue = !word.empty() && word.back() == '=';
    if (takesValue) word.pop_back();
    if (word == name) return takesValue ? 2 : 1;
  }
  return 0;
}

// The accepted options for an error message, without the value signs: "--lines= --follow --err"
// becomes "--lines, --follow, --err, --help". --help is added here because the parser handles it
// itself and no row names it.
std::string OptionList(const CtlCommandRow& row) {
  std::string list;
  std::istringstream words(row.options);
  for (std::string word; words >> word;) {
    if (word.back() == '=') word.pop_back();
    list += (list.empty() ? "" : ", ") + word;
  }
  return list.empty() ? "none but --help" : list + ", --help";
}

}  // namespace

ParsedCtlCommandLine ParseCtlCommandLine(int count, const char* const* arguments) {
  ParsedCtlCommandLine parsed;
  // The count is tested first, since arguments[1] may be read only when there is a second word. An
  // empty command line enters here too and is turned from help into an error below.
  if (count < 2 || strcmp(arguments[1], "--help") == 0 || strcmp(arguments[1], "help") == 0 ||
      strcmp(arguments[1], "-h") == 0) {
    parsed.help = true;
    // "help logs" selects the logs row and so that command's help; a word that matches no row
    // leaves row null, which means the tool's help.
    if (count >= 3 && strcmp(arguments[1], "help") == 0) {
      for (size_t i = 0; i < kCtlCommandCount; ++i) {
        if (arguments[2] == std::string(kCtlCommands[i].word)) parsed.row = &kCtlCommands[i];
      }
    }
    if (count < 2) {
      parsed.help = false;
      parsed.error = "zandrelctl: no command given; zandrelctl --help lists them";
    }
    return parsed;
  }
  std::string word = arguments[1];
  for (size_t i = 0; i < kCtlCommandCount; ++i) {
    if (word == kCtlCommands[i].word) parsed.row = &kCtlCommands[i];
  }
  if (parsed.row == nullptr) {
    std::string known;
    for (size_t i = 0; i < kCtlCommandCount; ++i) known += std::string(i ? ", " : "") + kCtlCommands[i].word;
    parsed.error = "zandrelctl: unknown command \"" + word + "\"; the commands are " + known;
    return parsed;
  }
  const CtlCommandRow& row = *parsed.row;
  bool optionsEnded = false;
  for (int i = 2; i < count; ++i) {
    std::string argument = arguments[i];
    // Two leading dashes make an option, so "-1" is an argument. After "--" the prefix no longer
    // matters, which also makes a second "--" an argument.
    if (optionsEnded || argument.rfind("--", 0) != 0) {
      parsed.arguments.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // Returns before the arguments are counted, so that "start --help" works without a service
    // name.
    if (argument == "--help") {
      parsed.help = true;
      return parsed;
    }
    std::string name = argument;
    std::string value;
    bool hasValue = false;
    // Cut at the first sign only: "--description=a=b" gives the name "--description" and the value
    // "a=b".
    size_t equals = argument.find('=');
    if (equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      hasValue = true;
    }
    int kind = OptionKind(row, name);
    if (kind == 0) {
      parsed.error = std::string("zandrelctl ") + row.word + ": unknown option " + name +
                     "; it takes " + OptionList(row);
      return parsed;
    }
    // hasValue is tested and not the value, so "--json=" is refused as well as "--json=1".
    if (kind == 1 && hasValue) {
      parsed.error = std::string("zandrelctl ") + row.word + ": " + name + " takes no value";
      return parsed;
    }
    if (kind == 2 && !hasValue) {
      if (i + 1 >= count) {
        parsed.error = std::string("zandrelctl ") + row.word + ": " + name + " needs a value";
        return parsed;
      }
      // The following word becomes the value even when it begins with dashes; advancing i keeps it
      // from being read again as an argument.
      value = arguments[++i];
    }
    // A repeated option keeps its last value. A flag is stored with an empty value, so its
    // presence is what counts.
    parsed.options[name] = value;
  }
  // Counted once options and their values have been set apart: "status Zq --json" has one
  // argument.
  if (parsed.arguments.size() < row.fewestArguments ||
      parsed.arguments.size() > row.mostArguments) {
    parsed.error = std::string("zandrelctl ") + row.word + ": takes " + row.arguments +
                   "; zandrelctl " + row.word + " --help says more";
  }
  return parsed;
}

bool HasOption(const ParsedCtlCommandLine& parsed, const char* option) {
  return parsed.options.count(option) != 0;
}

// An absent option, a flag and an empty value give "" alike; a caller that must tell them apart
// asks HasOption.
std::string OptionValue(const ParsedCtlCommandLine& parsed, const char* option) {
  auto found = parsed.options.find(option);
  return found == parsed.options.end() ? "" : found->second;
}

std::string ToolHelp() {
  std::string text =
      "Usage: zandrelctl <command> [arguments] [--options]\n"
      "Installs, controls and configures a Zandrel service of this installation.\n"
      "zandrelctl <command> --help describes a command.\n\nCommands:\n";
  for (size_t i = 0; i < kCtlCommandCount; ++i) {
    std::string line = std::string("  ") + kCtlCommands[i].word + " " + kCtlCommands[i].arguments;
    // Short lines are padded so that the summaries line up: "  start <name>" has 14 characters and
    // gets 20 blanks. A longer line would be left whole, and the blank added next would still
    // separate it from its summary.
    if (line.size() < 34) line.resize(34, ' ');
    text += line + " " + kCtlCommands[i].summary + "\n";
  }
  text += "\nExit codes:\n";
  for (size_t i = 0; i < kCtlExitCodes.count; ++i) {
    text += "  " + std::to_string(kCtlExitCodes.rows[i].code) + "  " +
            kCtlExitCodes.rows[i].meaning + "\n";
  }
  return text;
}

std::string CommandHelp(const CtlCommandRow& row) {
  std::string text = std::string("Usage: zandrelctl ") + row.word + " " + row.arguments;
  std::istringstream words(row.options);
  for (std::string word; words >> word;) {
    // The sign at the end decides the form shown: "--lines=" becomes " [--lines <value>]" and
    // "--json" becomes " [--json]".
    bool takesValue = word.back() == '=';
    if (takesValue) word.pop_back();
    text += " [" + word + (takesValue ? " <value>" : "") + "]";
  }
  text += std::string("\n") + row.summary + ".\n" + row.details + "Exit codes:\n";
  for (size_t i = 0; i < kCtlExitCodes.count; ++i) {
    // Passes over the codes whose bit the row lacks, so a code left out of a row's mask is left
    // out of its help.
    if ((row.exitCodes & (1u << kCtlExitCodes.rows[i].code)) == 0) continue;
    text += "  " + std::to_string(kCtlExitCodes.rows[i].code) + "  " +
            kCtlExitCodes.rows[i].meaning + "\n";
  }
  return text;
}
