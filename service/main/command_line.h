// The service wrapper's command line: which role or command an argument vector selects,
// and the texts each command takes from it. Pure; it copies nothing into the globals, so
// the rules are tested without Windows.
#ifndef ZANDREL_SERVICE_MAIN_COMMAND_LINE_H_
#define ZANDREL_SERVICE_MAIN_COMMAND_LINE_H_

// The usage text; "%s" is the program's file name without directory and extension.
extern const char kUsageFormat[];

// Printed (with the name of the text and the limit) for a name or text that does not fit
// the 260-byte globals.
extern const char kTooLongFormat[];

// The longest name or text the globals hold.
constexpr int kLongestName = 259;
// The longest service name -install accepts: the event-log source key is named after the
// service, and a registry key name holds at most 255 characters. A longer name would
// leave a service installed without its event source.
constexpr int kLongestInstalledServiceName = 255;

enum class ServiceCommand {
  kRunAsService,  // no arguments: connect to the Service Control Manager
  kInstall,
  kRemove,
  kStart,
  kStop,
  kStatus,
  kStartTimeout,
  kStopTimeout,
  kLogFileSize,
  kConsole,
  kLogFileRotationLimit,
  kUsage,    // anything else: print the usage text, exit code 1
  kTooLong,  // a name or text longer than its limit: refused, exit code 1
};

// The three texts -install reads from its option pairs; null when not given.
struct InstallOptions {
  const char* serviceName = nullptr;
  const char* displayName = nullptr;
  const char* serviceDescription = nullptr;
};

struct ParsedCommandLine {
  ServiceCommand command = ServiceCommand::kUsage;
  // The service argument of every command but -install.
  const char* service = nullptr;
  // The value text of the four setting commands, as typed.
  const char* value = nullptr;
  InstallOptions install;
  // -console: the arguments after the service, for the launcher.
  int extraCount = 0;
  char** extraArguments = nullptr;
  // kTooLong: what was too long ("service name", "display name", "service description")
  // and the most characters it may have.
  const char* tooLongWhat = nullptr;
  int tooLongLimit = kLongestName;
};

// The command named by |argument| ("-" or "/" and a command word in any case), or kUsage.
// Command words are plain ASCII, so comparing bytes with ASCII case folding matches what
// a multibyte-aware comparison would: a lead byte never equals an ASCII letter.
ServiceCommand MatchCommandWord(const char* argument);

// True when |argumentCount| (program name included) is allowed for |command|.
bool ArgumentCountFits(ServiceCommand command, int argumentCount);

// Reads the -install option pairs: from the third argument on, in steps of two, an
// argument equal (in any case) to "-serviceName", "-displayName" or "-serviceDescription"
// takes the argument after it; a later pair replaces an earlier one; any other argument
// at a pair position is skipped with the one after it; an option in the last position,
// with nothing after it, is ignored.
InstallOptions ReadInstallOptions(int argumentCount, char** arguments);

// The whole decision of the command line. The pointers of the result point into
// |arguments|.
ParsedCommandLine ParseCommandLine(int argumentCount, char** arguments);

// ASCII case-insensitive equality of two whole texts.
bool EqualIgnoringCase(const char* left, const char* right);

#endif  // ZANDREL_SERVICE_MAIN_COMMAND_LINE_H_
