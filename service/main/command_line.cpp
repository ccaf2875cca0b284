/*
 * Turns an argument vector into one ParsedCommandLine without copying any argument. The first
 * argument is matched against the word table, the argument count is checked for that command, and
 * only then are the texts taken from their places and measured against their limits. An unknown
 * word or a wrong count gives kUsage, while a text over its limit gives a result that carries just
 * what was too long and the limit.
 */
#include "service/main/command_line.h"

#include <cstring>

#include "service/common/text_buffers.h"

const char kUsageFormat[] =
    "Usage: %s\n"
    "-install [-norestart] <zandrel-server> [service-name [service-display "
    "[service-description]]] [-<zandrel-option>...]\n"
    "or -remove service-name\n"
    "or -start service-name\n"
    "or -starttimeout <seconds> service-name\n"
    "or -stop service-name\n"
    "or -stoptimeout <seconds> service-name\n"
    "or -logfilesize <no_of_kbs> service-name\n"
    "or -logfileRotationLimit <no_of_files> service-name\n"
    "or -status service-name\n"
    "or -console service-name [-<zandrel-option>...]\n";

const char kTooLongFormat[] = "Error: the %s is longer than %d characters\n";

namespace {

// Folds only A to Z and leaves every other byte as it is, so the result does not depend on the
// locale.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

struct CommandWord {
  const char* word;
  ServiceCommand command;
};

// The order in which the words are tried.
const CommandWord kCommandWords[] = {
    {"install", ServiceCommand::kInstall},
    {"remove", ServiceCommand::kRemove},
    {"start", ServiceCommand::kStart},
    {"stop", ServiceCommand::kStop},
    {"status", ServiceCommand::kStatus},
    {"starttimeout", ServiceCommand::kStartTimeout},
    {"stoptimeout", ServiceCommand::kStopTimeout},
    {"logfilesize", ServiceCommand::kLogFileSize},
    {"console", ServiceCommand::kConsole},
    {"logfileRotationLimit", ServiceCommand::kLogFileRotationLimit},
};

// These four take a value before the service name and so need 4 arguments in all.
bool IsSettingCommand(ServiceCommand command) {
  return command == ServiceCommand::kStartTimeout || command == ServiceCommand::kStopTimeout ||
         command == ServiceCommand::kLogFileSize ||
         command == ServiceCommand::kLogFileRotationLimit;
}

// Builds a new result, so nothing read before the refusal, such as the install texts, reaches the
// caller.
ParsedCommandLine TooLong(const char* what, int limit = kLongestName) {
  ParsedCommandLine parsed;
  parsed.command = ServiceCommand::kTooLong;
  parsed.tooLongWhat = what;
  parsed.tooLongLimit = limit;
  return parsed;
}

bool TooLongForGlobals(const char* text) { return !FitsBuffer(text, kNameBufferSize); }

// The added one is for the terminator: limit 255 asks for 256 bytes, which 255 characters just
// fill. Null counts as empty and is never too long.
bool LongerThan(const char* text, int limit) {
  return !FitsBuffer(text, static_cast<size_t>(limit) + 1);
}

}  // namespace

bool EqualIgnoringCase(const char* left, const char* right) {
  for (;; ++left, ++right) {
    // Texts of different lengths differ at the shorter one's terminator at the latest, so neither
    // is read past its end.
    if (FoldAscii(*left) != FoldAscii(*right)) return false;
    if (*left == '\0') return true;
  }
}

ServiceCommand MatchCommandWord(const char* argument) {
  if (argument == nullptr || (argument[0] != '-' && argument[0] != '/')) {
    return ServiceCommand::kUsage;
  }
  for (const CommandWord& entry : kCommandWords) {
    if (EqualIgnoringCase(argument + 1, entry.word)) return entry.command;
  }
  return ServiceCommand::kUsage;
}

bool ArgumentCountFits(ServiceCommand command, int argumentCount) {
  switch (command) {
    case ServiceCommand::kRunAsService:
      return argumentCount == 1;
    case ServiceCommand::kInstall:
      return argumentCount >= 2;
    case ServiceCommand::kRemove:
    case ServiceCommand::kStart:
    case ServiceCommand::kStop:
    case ServiceCommand::kStatus:
      return argumentCount == 3;
    case ServiceCommand::kConsole:
      return argumentCount >= 3;
    // kUsage and kTooLong also land here and fit no count.
    default:
      return IsSettingCommand(command) && argumentCount == 4;
  }
}

InstallOptions ReadInstallOptions(int argumentCount, char** arguments) {
  InstallOptions options;
  // Testing i + 1 makes sure that the option has a value to read. With 5 arguments the pair at 2
  // and 3 is read and the one at 4 is left over.
  for (int i = 2; i + 1 < argumentCount; i += 2) {
    const char* option = arguments[i];
    const char* value = arguments[i + 1];
    if (EqualIgnoringCase(option, "-serviceName")) {
      options.serviceName = value;
    } else if (EqualIgnoringCase(option, "-displayName")) {
      options.displayName = value;
    } else if (EqualIgnoringCase(option, "-serviceDescription")) {
      options.serviceDescription = value;
    }
  }
  return options;
}

ParsedCommandLine ParseCommandLine(int argumentCount, char** arguments) {
  ParsedCommandLine parsed;
  // An empty vector, without even the program name, counts as no arguments too.
  if (argumentCount <= 1) {
    parsed.command = ServiceCommand::kRunAsService;
    return parsed;
  }
  ServiceCommand command = MatchCommandWord(arguments[1]);
  if (command == ServiceCommand::kUsage || !ArgumentCountFits(command, argumentCount)) {
    // The command still has its default here, kUsage.
    return parsed;
  }
  parsed.command = command;
  if (command == ServiceCommand::kInstall) {
    parsed.install = ReadInstallOptions(argumentCount, arguments);
    // Measured after all pairs are read, so a long name that a later pair replaced is not refused.
    if (LongerThan(parsed.install.serviceName, kLongestInstalledServiceName)) {
      return TooLong("service name", kLongestInstalledServiceName);
    }
    if (TooLongForGlobals(parsed.install.displayName)) return TooLong("display name");
    if (TooLongForGlobals(parsed.install.serviceDescription)) {
      return TooLong("service description");
    }
    return parsed;
  }
  if (IsSettingCommand(command)) {
    parsed.value = arguments[2];
    parsed.service = arguments[3];
  } else {
    parsed.service = arguments[2];
  }
  if (command == ServiceCommand::kConsole) {
    // The program name, the command word and the service are not handed on: 5 arguments leave 2.
    parsed.extraCount = argumentCount - 3;
    parsed.extraArguments = arguments + 3;
  }
  if (TooLongForGlobals(parsed.service)) return TooLong("service name");
  return parsed;
}
