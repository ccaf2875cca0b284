// zandrelctl's command line: `zandrelctl <command> [arguments] [--options]`, one row per
// command (its arguments, options, help and exit codes), read into the command, its
// arguments and its options. Pure.
#ifndef ZANDREL_CTL_CTL_COMMAND_LINE_H_
#define ZANDREL_CTL_CTL_COMMAND_LINE_H_

#include <map>
#include <string>
#include <vector>

enum class CtlCommand {
  kInstall,
  kUninstall,
  kGrant,
  kStart,
  kStop,
  kRestart,
  kStatus,
  kLogs,
  kSet,
  kGet,
  kUnset,
  kShow,
  kExport,
  kImport,
};

struct CtlCommandRow {
  const char* word;
  CtlCommand command;
  size_t fewestArguments;
  size_t mostArguments;
  const char* arguments;  // as the help shows them
  // The options it takes, blank-separated; "=" after one that takes a value.
  const char* options;
  const char* summary;
  const char* details;
  unsigned exitCodes;  // a bit per exit code it can end with (kCtlExitCodes)
};

extern const CtlCommandRow kCtlCommands[];
extern const size_t kCtlCommandCount;

struct ParsedCtlCommandLine {
  const CtlCommandRow* row = nullptr;  // null: the tool's help, or an error
  bool help = false;                     // --help: the tool's, or the command's with row
  std::vector<std::string> arguments;
  std::map<std::string, std::string> options;  // "--json" -> "", "--lines" -> "20"
  std::string error;                           // a usage error, for standard error
};

// Reads |arguments| (the program name first). "--option value" and "--option=value" both
// give a value; "--" ends the options.
ParsedCtlCommandLine ParseCtlCommandLine(int count, const char* const* arguments);

bool HasOption(const ParsedCtlCommandLine& parsed, const char* option);
std::string OptionValue(const ParsedCtlCommandLine& parsed, const char* option);

std::string ToolHelp();
std::string CommandHelp(const CtlCommandRow& row);

#endif  // ZANDREL_CTL_CTL_COMMAND_LINE_H_
