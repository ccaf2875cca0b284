#include "launcher/vm/launcher_options.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/platform/platform.h"
#include "launcher/vm/allocate.h"
#include "launcher/vm/host_system.h"
#include "launcher/vm/launcher_exit_codes.h"
#include "launcher/vm/option_forms.h"
#include "launcher/vm/path_buffer.h"
#include "launcher/vm/vm_table.h"
#include "rules/scoped_file.h"

namespace {

// A heap text of |size| bytes filled from |format| and |argument|.
char* MakeOptionText(LauncherOptions* options, size_t size, const char* format,
                     const char* argument) {
  // The caller chooses the size, and snprintf cuts off whatever does not fit, so a longer format
  // needs a larger size at the call.
  auto* text = static_cast<char*>(AllocateOrExit(size));
  std::snprintf(text, size, format, argument);
  options->heapTexts.push_back(text);
  return text;
}

// |prefix| and |value| as one heap text.
char* JoinOptionText(LauncherOptions* options, const char* prefix, const char* value) {
  // Exact size including the terminator: "-Djava.class.path=" (18) and "x.jar" (5) need 24 bytes.
  // No fixed limit applies, so long class paths stay whole.
  size_t size = std::strlen(prefix) + std::strlen(value) + 1;
  auto* text = static_cast<char*>(AllocateOrExit(size));
  std::snprintf(text, size, "%s%s", prefix, value);
  options->heapTexts.push_back(text);
  return text;
}

bool Is(const char* argument, const char* text) { return std::strcmp(argument, text) == 0; }

// A text shorter than the prefix is simply unequal, because strncmp stops at its terminator.
bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Old option names the VM knows under an -X name (or none).
const char* TranslatedOption(const char* argument) {
  // Rows match whole words only, so "-t" is translated while "-tx" falls through to the later
  // rules.
  static const struct {
    const char* option;
    const char* vmOption;
  } kTranslations[] = {
      {"-verbosegc", "-verbose:gc"},
      {"-t", "-Xt"},
      {"-tm", "-Xtm"},
      {"-debug", "-Xdebug"},
      {"-noclassgc", "-Xnoclassgc"},
      {"-Xfuture", "-Xverify:all"},
      {"-verify", "-Xverify:all"},
      {"-verifyremote", "-Xverify:remote"},
      {"-noverify", "-Xverify:none"},
  };
  for (const auto& row : kTranslations) {
    if (Is(argument, row.option)) return row.vmOption;
  }
  return nullptr;
}

// One option that is neither a launcher action nor a class path: translated, warned
// about or passed on.
void AppendTranslatedOption(LauncherOptions* options, char* argument) {
  // The exact table is tried before the prefix rules, and what matches neither goes to the VM
  // unchanged. The length sizes the rewritten texts below.
  size_t length = std::strlen(argument);
  if (const char* vmOption = TranslatedOption(argument)) {
    AppendVmOption(options, vmOption);
  } else if (StartsWith(argument, "-prof")) {
    // The bare form must be split off first: "-prof" has five characters, so skipping six would
    // step past its terminator. For "-prof:my.prof" the skip leaves "my.prof"; the sixth character
    // is not checked, so "-profile" gives the file name "le".
    if (Is(argument, "-prof"))
      AppendVmOption(
          options, MakeOptionText(options, length + 50, "%s", "-Xrunhprof:cpu=old,file=java.prof"));
    else
      AppendVmOption(options, MakeOptionText(options, length + 50, "-Xrunhprof:cpu=old,file=%s",
                                             argument + 6));
  } else if (StartsWith(argument, "-ss") || StartsWith(argument, "-oss") ||
             StartsWith(argument, "-ms") || StartsWith(argument, "-mx")) {
    // Dropping the dash and adding "-X" turns "-ss256k" into "-Xss256k". That needs two bytes more
    // than the argument's length, terminator included, so six extra are enough.
    AppendVmOption(options, MakeOptionText(options, length + 6, "-X%s", argument + 1));
  } else if (Is(argument, "-checksource") || Is(argument, "-cs") || Is(argument, "-noasyncgc")) {
    std::fprintf(stderr, "Warning: %s option is no longer supported.\n", argument);
  } else {
    // The argument's own pointer is stored, so the vector's text must stay valid as long as the
    // option list is used.
    AppendVmOption(options, argument);
  }
}

// "-X": Xusage.txt when there is one; else the runtime's own help, when it is of Java 9
// or later (which has none). Returns true when the VM is to print it.
bool HandleNonStandardHelp(LauncherOptions* options, int* status) {
  std::string path = NonStandardHelpPath(options->host.system);
  if (CopyNonStandardHelp(path)) {
    *status = kLauncherExitNormal;
    return false;
  }
  if (options->runtimeHasModules) {
    options->printExtraHelp = true;
    options->xusagePath = path;
    return true;
  }
  ReportMissingNonStandardHelp(path);
  *status = kLauncherExitSetUpFailed;
  return false;
}

// Declared separately to carry the format attribute, which lets the compiler check the arguments
// against the format string.
void AppendFormat(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormat(std::string* out, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list measure;
  // The first vsnprintf uses up its argument list, so measuring works on a copy and the real list
  // is left for the writing pass.
  va_copy(measure, arguments);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  // An empty result or a formatting error (negative length) leaves the string unchanged.
  if (length > 0) {
    size_t old = out->size();
    // vsnprintf also writes a terminator, so one extra character is made and then trimmed: adding
    // 5 characters to 10 grows the string to 16, then cuts it to 15.
    out->resize(old + static_cast<size_t>(length) + 1);
    std::vsnprintf(&(*out)[old], static_cast<size_t>(length) + 1, format, arguments);
    out->resize(old + static_cast<size_t>(length));
  }
  va_end(arguments);
}

// This is a format string, with %c standing for the class path separator; a literal percent sign
// added here would have to be doubled.
const char kOptionSummary[] =
    "    -cp -classpath <directories and zip/jar files separated by %c>\n"
    "                  set search path for application classes and resources\n"
    "    -D<name>=<value>\n"
    "                  set a system property\n"
    "    -verbose[:class|gc|jni]\n"
    "                  enable verbose output\n"
    "    -version      print product version and exit\n"
    "    -showversion  print product version and continue\n"
    "    -? -help      print this help message\n"
    "    -X            print help on non-standard options\n"
    "    -ea[:<packagename>...|:<classname>]\n"
    "    -enableassertions[:<packagename>...|:<classname>]\n"
    "                  enable assertions\n"
    "    -da[:<packagename>...|:<classname>]\n"
    "    -disableassertions[:<packagename>...|:<classname>]\n"
    "                  disable assertions\n"
    "    -esa | -enablesystemassertions\n"
    "                  enable system assertions\n"
    "    -dsa | -disablesystemassertions\n"
    "                  disable system assertions\n";

}  // namespace

// Works equally well when the array was freed earlier, since that leaves a null pointer and the
// texts are tracked separately.
LauncherOptions::~LauncherOptions() {
  FreeVmOptionArray(this);
  for (char* text : heapTexts) std::free(text);
}

void AppendVmOption(LauncherOptions* options, const char* text) {
  // Capacity goes 4, 8, 16 and so on. Growing moves the records, so a pointer into the array does
  // not survive an append.
  if (options->vmOptionCount == options->vmOptionCapacity) {
    int capacity = options->vmOptionCapacity == 0 ? 4 : options->vmOptionCapacity * 2;
    auto* grown = static_cast<JavaVMOption*>(AllocateOrExit(sizeof(JavaVMOption) * capacity));
    // The first growth has no old array, and memcpy must not be given a null source even for zero
    // bytes.
    if (options->vmOptionCount > 0)
      std::memcpy(grown, options->vmOptions, sizeof(JavaVMOption) * options->vmOptionCount);
    std::free(options->vmOptions);
    options->vmOptions = grown;
    options->vmOptionCapacity = capacity;
  }
  // The VM's record type is not const-correct; it never writes to the text.
  JavaVMOption& option = options->vmOptions[options->vmOptionCount++];
  option.optionString = const_cast<char*>(text);
  option.extraInfo = nullptr;
}

void FreeVmOptionArray(LauncherOptions* options) {
  // Resetting the pointer and both counts makes a second call harmless and lets a later append
  // start afresh.
  std::free(options->vmOptions);
  options->vmOptions = nullptr;
  options->vmOptionCount = 0;
  options->vmOptionCapacity = 0;
}

namespace {

// Where the walk stands: the words still to read.
struct Walk {
  int count;
  char** arguments;
};

char* TakeWord(Walk* walk) {
  char* word = walk->arguments[0];
  --walk->count;
  ++walk->arguments;
  return word;
}

// The value after a value option, or null when there is none: the configured words have
// ended (the next word, if any, is the launcher's own class path or main class).
char* TakeValue(const LauncherOptions& options, Walk* walk) {
  if (walk->count == 0 || walk->arguments[0] == options.firstLauncherWord) return nullptr;
  return TakeWord(walk);
}

// A value option without its value: the usage error, stop with 1.
bool StopForMissingValue(const LauncherOptions& options, const char* argument,
                         const ValueOption& row) {
  std::fprintf(stderr, "%s %s\n", argument, row.missing);
  PrintLauncherUsage(options);
  return false;
}

// A size as -Xmx takes it: digits and an optional k, m, g or t (either case); 0 when the
// text is no such size or too large.
long long ParseMemorySize(const char* text) {
  long long size = 0;
  const char* c = text;
  for (; *c >= '0' && *c <= '9'; ++c) {
    if (size > (1LL << 50)) return 0;
    size = size * 10 + (*c - '0');
  }
  if (c == text) return 0;
  int shift = 0;
  switch (*c) {
    case '\0':
      return size;
    case 'k':
    case 'K':
      shift = 10;
      break;
    case 'm':
    case 'M':
      shift = 20;
      break;
    case 'g':
    case 'G':
      shift = 30;
      break;
    case 't':
    case 'T':
      shift = 40;
      break;
    default:
      return 0;
  }
  if (c[1] != '\0' || size > (1LL << (62 - shift))) return 0;
  return size << shift;
}

void NoteMemorySize(LauncherOptions* options, const char* argument) {
  if (StartsWith(argument, "-Xms")) options->initialHeapSize = ParseMemorySize(argument + 4);
  if (StartsWith(argument, "-Xmx")) options->maxHeapSize = ParseMemorySize(argument + 4);
  if (StartsWith(argument, "-Xss")) options->threadStackSize = ParseMemorySize(argument + 4);
}

// Old option names a Java 25 runtime's java still takes, with a warning; the rest of the
// old names (-t, -tm, -Xfuture, -prof, -oss, the retired ones) it hands the VM as written.
bool DeprecatedOnJava25(const char* argument) {
  static const char* const kExact[] = {"-verbosegc", "-debug",        "-noclassgc",
                                       "-verify",    "-verifyremote", "-noverify"};
  for (const char* name : kExact) {
    if (Is(argument, name)) return true;
  }
  return StartsWith(argument, "-ss") || StartsWith(argument, "-ms") || StartsWith(argument, "-mx");
}

bool PassedUnchangedOnJava25(const char* argument) {
  static const char* const kExact[] = {"-t",           "-tm", "-Xfuture",
                                       "-checksource", "-cs", "-noasyncgc"};
  for (const char* name : kExact) {
    if (Is(argument, name)) return true;
  }
  return StartsWith(argument, "-prof") || StartsWith(argument, "-oss");
}

// An old option name on a Java 9 or later runtime: warned about or passed on as that
// runtime's java does, else translated as before.
void AppendOldOption(LauncherOptions* options, char* argument) {
  if (options->runtimeFeature >= 25) {
    if (PassedUnchangedOnJava25(argument)) {
      AppendVmOption(options, argument);
      return;
    }
    if (DeprecatedOnJava25(argument) && !Is(argument, "-noverify")) {
      // "-ms64m" is named by its option, "-ms".
      std::string name(argument, StartsWith(argument, "-ss") || StartsWith(argument, "-ms") ||
                                         StartsWith(argument, "-mx")
                                     ? 3
                                     : std::strlen(argument));
      std::fprintf(stderr,
                   "Warning: %s option is deprecated and may be removed in a future release.\n",
                   name.c_str());
      // Java 25's java hands the VM nothing for it.
      if (Is(argument, "-debug")) return;
    }
  } else if (StartsWith(argument, "-prof")) {
    // Java 9 and later have no hprof to turn it into.
    AppendVmOption(options, argument);
    return;
  } else if (options->runtimeFeature >= 13 && Is(argument, "-Xfuture")) {
    std::fprintf(
        stderr, "Warning: -Xfuture option is deprecated and may be removed in a future release.\n");
  }
  AppendTranslatedOption(options, argument);
}

// The version "-fullversion" shows: the runtime's own, from its release file. Empty when
// the file names none: the VM is then asked.
bool PrintFullVersion(LauncherOptions* options, bool toStdout) {
  if (options->runtimeVersion.empty()) {
    options->request = RuntimeRequest::kFullVersion;
    options->requestToStderr = !toStdout;
    return true;
  }
  if (toStdout)
    std::printf("%s %s\n", options->programName, options->runtimeVersion.c_str());
  else
    std::fprintf(stderr, "%s full version \"%s\"\n", options->programName,
                 options->runtimeVersion.c_str());
  return false;
}

// A class path as java of Java 9 and later reads a class path option's value: an entry
// "*" or ending in a separator and "*" stands for the jars of that directory (name
// order), none when it holds none.
std::string ExpandClassPathWildcards(const HostSystem& host, const std::string& value) {
  const char separator = host.classPathSeparator;
  std::string expanded;
  size_t start = 0;
  bool first = true;
  while (start <= value.size()) {
    size_t end = value.find(separator, start);
    if (end == std::string::npos) end = value.size();
    std::string entry = value.substr(start, end - start);
    std::vector<std::string> entries;
    size_t length = entry.size();
    bool wildcard = entry == "*" || (length >= 2 && entry[length - 1] == '*' &&
                                     (entry[length - 2] == '/' || entry[length - 2] == '\\'));
    if (wildcard) {
      // The jars keep the directory as written, separator included.
      std::string prefix = entry.substr(0, length - 1);
      for (const std::string& name : ListDirectory(JoinHostPath(
               host, prefix.empty() ? "." : prefix.substr(0, prefix.size() - 1), "*.jar")))
        entries.push_back(prefix + name);
    } else {
      entries.push_back(entry);
    }
    for (const std::string& part : entries) {
      if (!first) expanded += separator;
      expanded += part;
      first = false;
    }
    start = end + 1;
  }
  return expanded;
}

// The VM option of a value option's value: a class path with its wildcards expanded.
char* ValueOptionText(LauncherOptions* options, const ValueOption& row, const char* value) {
  if (options->runtimeHasModules && Is(row.vmPrefix, "-Djava.class.path=") &&
      std::strchr(value, '*') != nullptr)
    return JoinOptionText(options, row.vmPrefix,
                          ExpandClassPathWildcards(options->host.system, value).c_str());
  return JoinOptionText(options, row.vmPrefix, value);
}

enum class Step { kNext, kStop, kEndWalk, kOperand };

// One option as the java tool of Java 9 and later reads it. kNext when it was handled or
// is for the table of older options (*handled false), kStop to stop with *status, kEndWalk
// to go on at once without a program, kOperand when |*operand| names the module to run.
Step ReadModernOption(LauncherOptions* options, char* argument, Walk* walk, bool* handled,
                      int* status, char** operand) {
  *handled = true;
  const char* value = nullptr;
  if (const ValueOption* row = FindJoinedValueOption(argument, &value)) {
    if (*value == '\0' && row->emptyJoinedRefused) {
      std::fprintf(stderr, "Error: %s %s\n", argument, "requires modules to be specified");
      return Step::kStop;
    }
    if (Is(row->vmPrefix, "-Djava.class.path="))
      AppendVmOption(options, ValueOptionText(options, *row, value));
    else
      AppendVmOption(options, argument);
    return Step::kNext;
  }
  const ValueOption* launcherRow = FindLauncherValueOption(argument);
  char* launcherValue = nullptr;
  if (launcherRow != nullptr) {
    launcherValue = TakeValue(*options, walk);
    if (launcherValue == nullptr) {
      StopForMissingValue(*options, argument, *launcherRow);
      return Step::kStop;
    }
    if (launcherValue[0] == '-') {
      std::fprintf(stderr, "Error: %s %s\n", argument, launcherRow->missing);
      return Step::kStop;
    }
  } else if ((launcherRow = FindJoinedLauncherValueOption(argument, &value)) != nullptr) {
    launcherValue = const_cast<char*>(value);
  }
  if (launcherRow != nullptr) {
    if (launcherRow->name[1] == 'm' || Is(launcherRow->name, "--module")) {
      *operand = launcherValue;
      return Step::kOperand;
    }
    options->request = RuntimeRequest::kDescribeModule;
    options->describedModule = launcherValue;
    return Step::kEndWalk;
  }
  if (options->runtimeFeature < 25 &&
      (Is(argument, "-jre-restrict-search") || StartsWith(argument, "-version:"))) {
    std::fprintf(stderr, "Error: Specifying an alternate JDK/JRE %sis no longer supported.\n",
                 argument[1] == 'v' ? "version " : "");
    return Step::kStop;
  }
  if (Is(argument, "--version") || Is(argument, "--show-version")) {
    options->versionToStdout = true;
    if (Is(argument, "--show-version")) {
      options->showVersion = true;
      return Step::kNext;
    }
    options->printVersion = true;
    return Step::kEndWalk;
  }
  if (Is(argument, "-fullversion") || Is(argument, "--full-version")) {
    *status = kLauncherExitNormal;
    return PrintFullVersion(options, Is(argument, "--full-version")) ? Step::kEndWalk : Step::kStop;
  }
  struct Request {
    const char* option;
    RuntimeRequest request;
    bool toStderr;
  };
  static const Request kRequests[] = {
      {"-help", RuntimeRequest::kHelp, true},
      {"-h", RuntimeRequest::kHelp, true},
      {"-?", RuntimeRequest::kHelp, true},
      {"--help", RuntimeRequest::kHelp, false},
      {"--help-extra", RuntimeRequest::kHelpExtra, false},
      {"--list-modules", RuntimeRequest::kListModules, false},
  };
  for (const Request& row : kRequests) {
    if (!Is(argument, row.option)) continue;
    options->request = row.request;
    options->requestToStderr = row.toStderr;
    return Step::kEndWalk;
  }
  if (Is(argument, "--validate-modules")) {
    options->request = RuntimeRequest::kValidateModules;
    AppendVmOption(options, "-Djdk.module.validation=true");
  } else if (Is(argument, "--show-module-resolution")) {
    AppendVmOption(options, "-Djdk.module.showModuleResolution=true");
  } else if (Is(argument, "-Xdiag")) {
    AppendVmOption(options, "-Dsun.java.launcher.diag=true");
  } else if (Is(argument, "--dry-run")) {
    options->dryRun = true;
  } else if (Is(argument, "-XshowSettings") || StartsWith(argument, "-XshowSettings:")) {
    options->showSettings = argument;
  } else if (StartsWith(argument, "-splash:")) {
    // A service has no display: the splash screen is never shown.
  } else if (Is(argument, "--disable-@files") && options->runtimeFeature >= 25) {
    // Argument files were expanded before the walk; after this option java reads none.
  } else if (StartsWith(argument, "-X") && !Is(argument, "-X") && !Is(argument, "-Xfuture")) {
    NoteMemorySize(options, argument);
    AppendVmOption(options, argument);
  } else {
    *handled = false;
  }
  return Step::kNext;
}

// Java 9 and later: "-jar" and "-m" name the program themselves; the launcher's own class
// path and main class, which follow the configured words, are dropped, and what follows
// them ("-console") stays the program's. The jar is the class path, as with java.
void DropLauncherWords(LauncherOptions* options, Walk* walk) {
  std::vector<char*>& kept = options->programArguments;
  kept.clear();
  int i = 0;
  for (; i < walk->count && walk->arguments[i] != options->firstLauncherWord; ++i)
    kept.push_back(walk->arguments[i]);
  if (i < walk->count) i += 2;  // the class path option and the main class
  for (; i < walk->count; ++i) kept.push_back(walk->arguments[i]);
  kept.push_back(nullptr);
  walk->count = static_cast<int>(kept.size()) - 1;
  walk->arguments = kept.data();
}

// sun.java.command (the program, then its arguments) and sun.java.launcher, as java sets
// them, for a runtime with a release file.
void AppendCommandProperties(LauncherOptions* options, const char* program, const Walk& walk) {
  if (!options->runtimeHasRelease) return;
  if (program != nullptr) {
    std::string command = program;
    for (int i = 0; i < walk.count; ++i) command.append(" ").append(walk.arguments[i]);
    // After the configured words, so that it wins over a -Dsun.java.command of theirs, as
    // java's does.
    AppendVmOption(options, JoinOptionText(options, "-Dsun.java.command=", command.c_str()));
  }
  AppendVmOption(options, "-Dsun.java.launcher=SUN_STANDARD");
}

// The module part of "module[/class]".
const char* ModuleOption(LauncherOptions* options, const char* operand) {
  std::string module(operand, std::strcspn(operand, "/"));
  return JoinOptionText(options, "-Djdk.module.main=", module.c_str());
}

}  // namespace

bool ParseLauncherOptions(LauncherOptions* options, int* argc, char*** argv, char** jarFile,
                          char** className, int* status) {
  Walk walk{*argc, *argv};
  bool jarMode = false;
  bool modern = options->runtimeHasModules;
  char* operand = nullptr;
  *jarFile = nullptr;
  *className = nullptr;
  *status = kLauncherExitSetUpFailed;
  while (walk.count > 0 && walk.arguments[0][0] == '-') {
    char* argument = TakeWord(&walk);
    if (const ValueOption* valueOption = FindValueOption(argument)) {
      char* value = TakeValue(*options, &walk);
      if (value == nullptr) return StopForMissingValue(*options, argument, *valueOption);
      if (modern && value[0] == '-') {
        std::fprintf(stderr, "Error: %s %s\n", argument, valueOption->missing);
        return false;
      }
      AppendVmOption(options, ValueOptionText(options, *valueOption, value));
      continue;
    }
    if (modern) {
      bool handled = false;
      Step step = ReadModernOption(options, argument, &walk, &handled, status, &operand);
      if (step == Step::kStop) return false;
      if (step == Step::kEndWalk) {
        *argc = walk.count;
        *argv = walk.arguments;
        AppendCommandProperties(options, nullptr, walk);
        return true;
      }
      if (step == Step::kOperand) {
        options->launchMode = 3;
        AppendVmOption(options, ModuleOption(options, operand));
        break;
      }
      if (handled) continue;
    }
    if (Is(argument, "-jar")) {
      jarMode = true;
    } else if (Is(argument, "-help") || Is(argument, "-h") || Is(argument, "-?")) {
      PrintLauncherUsage(*options);
      *status = kLauncherExitNormal;
      return false;
    } else if (Is(argument, "-version")) {
      options->printVersion = true;
      *argc = walk.count;
      *argv = walk.arguments;
      AppendCommandProperties(options, nullptr, walk);
      return true;
    } else if (Is(argument, "-showversion")) {
      options->showVersion = true;
    } else if (Is(argument, "-X")) {
      if (!HandleNonStandardHelp(options, status)) return false;
      *argc = walk.count;
      *argv = walk.arguments;
      return true;
    } else if (Is(argument, "-fullversion")) {
      std::fprintf(stderr, "%s full version \"%s\"\n", options->programName, "1.4");
      *status = kLauncherExitNormal;
      return false;
    } else if (modern) {
      AppendOldOption(options, argument);
    } else {
      AppendTranslatedOption(options, argument);
    }
  }
  if (operand == nullptr && walk.count > 0) operand = TakeWord(&walk);
  if (operand != nullptr) {
    if (jarMode && options->launchMode != 3) {
      *jarFile = operand;
      if (modern) options->launchMode = 2;
    } else {
      *className = operand;
    }
    if (modern && options->launchMode != 1) {
      DropLauncherWords(options, &walk);
      if (options->launchMode == 2)
        AppendVmOption(options, JoinOptionText(options, "-Djava.class.path=", operand));
    }
  }
  AppendCommandProperties(options, operand, walk);
  *argc = walk.count;
  *argv = walk.arguments;
  return true;
}

std::string FormatLauncherUsage(const char* program, const VmTableEntry* table, int count,
                                const HostSystem& host) {
  std::string usage;
  AppendFormat(&usage,
               "Usage: %s [-options] class [args...]\n"
               "           (to execute a class)\n"
               "   or  %s -jar [-options] jarfile [args...]\n"
               "           (to execute a jar file)\n\n"
               "where options include:\n",
               program, program);
  const char kSelectLine[] = "    %s\t  to select the \"%s\" VM\n";
  for (int i = 0; i < count; ++i) {
    bool listed = table[i].vmType == VM_KNOWN || (i == 0 && table[i].vmType == VM_IF_SERVER_CLASS);
    if (listed) AppendFormat(&usage, kSelectLine, table[i].name, VmTypeOf(table[i]));
  }
  for (int i = 0; i < count; ++i) {
    if (table[i].vmType != VM_ALIASED_TO) continue;
    const char* alias = table[i].alias;
    AppendFormat(&usage, "    %s\t  is a synonym for the \"%s\" VM  [deprecated]\n", table[i].name,
                 alias[0] == '\0' ? alias : alias + 1);
  }
  AppendFormat(&usage, "                  The default VM is %s%s\n",
               count > 0 ? VmTypeOf(table[0]) : "", ".");
  AppendFormat(&usage, "                  %s\n", "");
  AppendFormat(&usage, kOptionSummary, host.classPathSeparator);
  return usage;
}

void PrintLauncherUsage(const LauncherOptions& options) {
  const VmTable* table = options.vmTable;
  std::string usage = FormatLauncherUsage(options.programName, table ? table->entries : nullptr,
                                          table ? table->count : 0, options.host.system);
  std::fputs(usage.c_str(), stdout);
  std::fflush(stdout);
}

std::string NonStandardHelpPath(const HostSystem& host) {
  std::string fileName;
  if (!GetLoadedLibraryPath(host.vmLibrary, &fileName)) fileName.clear();
  size_t separator = fileName.find_last_of("\\/");
  fileName.erase(separator == std::string::npos ? 0 : separator);
  return JoinHostPath(host, fileName, "Xusage.txt");
}

bool CopyNonStandardHelp(const std::string& path) {
  ScopedFile file(FitsPathBuffer(path) ? std::fopen(NativeFilePath(path).c_str(), "r") : nullptr);
  if (!file.valid()) return false;
  char piece[128];
  size_t length;
  while ((length = std::fread(piece, 1, sizeof piece, file.get())) > 0)
    std::fwrite(piece, 1, length, stdout);
  file.Close();
  std::fflush(stdout);
  return true;
}

void ReportMissingNonStandardHelp(const std::string& path) {
  std::fprintf(stderr, "Can't open %s\n", path.c_str());
}
