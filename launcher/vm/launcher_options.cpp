/*
 * Walks the command line from left to right, turning each option into a VM option, a launcher
 * request or an immediate stop, until the first word without a leading dash names the class or
 * jar. VM options gather in a growing array that holds only pointers; texts built here are owned
 * by the record and freed by its destructor. The record and the argument vector must therefore
 * both outlive the VM's use of the options. Usage text is built as a string first and then
 * printed, so it can be checked without capturing output.
 */
#include "launcher/vm/launcher_options.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/platform/platform.h"
#include "launcher/vm/allocate.h"
#include "launcher/vm/host_system.h"
#include "launcher/vm/option_forms.h"
#include "launcher/vm/path_buffer.h"
#include "launcher/vm/vm_table.h"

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
  // A file that can be copied wins whatever the runtime's version; the version matters only once
  // the copy has failed.
  std::string path = NonStandardHelpPath();
  if (CopyNonStandardHelp(path)) {
    *status = 0;
    return false;
  }
  if (options->runtimeHasModules) {
    // No error is printed here. The path is kept in the record so that the file can still be named
    // later.
    options->printExtraHelp = true;
    options->xusagePath = path;
    return true;
  }
  ReportMissingNonStandardHelp(path);
  *status = 1;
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

bool ParseLauncherOptions(LauncherOptions* options, int* argc, char*** argv, char** jarFile,
                          char** className, int* status) {
  // The walk uses local copies that are written back only when it returns true; after false the
  // caller's count and vector are unchanged.
  int count = *argc;
  char** arguments = *argv;
  bool jarMode = false;
  *jarFile = nullptr;
  *className = nullptr;
  *status = 1;
  // Only the first character decides: a lone "-" counts as an option, while an empty word ends the
  // walk and is taken as the class name.
  while (count > 0 && arguments[0][0] == '-') {
    char* argument = arguments[0];
    --count;
    ++arguments;
    // Asked first, so the following word is consumed as a value whatever it looks like, even with
    // a leading dash.
    if (const ValueOption* valueOption = FindValueOption(argument)) {
      if (count == 0) {
        std::fprintf(stderr, "%s %s\n", argument, valueOption->missing);
        PrintLauncherUsage(*options);
        return false;
      }
      char* value = arguments[0];
      --count;
      ++arguments;
      AppendVmOption(options, JoinOptionText(options, valueOption->vmPrefix, value));
    } else if (Is(argument, "-jar")) {
      // Only sets a mode and takes no word, so more options may follow: in "-jar -Dy=2 server.jar"
      // the jar is "server.jar".
      jarMode = true;
    } else if (Is(argument, "-help") || Is(argument, "-h") || Is(argument, "-?")) {
      PrintLauncherUsage(*options);
      *status = 0;
      return false;
    } else if (Is(argument, "-version")) {
      // Nothing after this word is examined; the remaining words are handed back unread and no
      // class is set.
      options->printVersion = true;
      *argc = count;
      *argv = arguments;
      return true;
    } else if (Is(argument, "-showversion")) {
      options->showVersion = true;
    } else if (Is(argument, "-X")) {
      if (!HandleNonStandardHelp(options, status)) return false;
      *argc = count;
      *argv = arguments;
      return true;
    } else if (Is(argument, "-fullversion")) {
      std::fprintf(stderr, "%s full version \"%s\"\n", options->programName, "1.4");
      *status = 0;
      return false;
    } else {
      AppendTranslatedOption(options, argument);
    }
  }
  // When the options use up the vector, both results stay null and the return is still true, which
  // leaves the missing class to the caller.
  if (count > 0) {
    if (jarMode)
      *jarFile = arguments[0];
    else
      *className = arguments[0];
    --count;
    ++arguments;
  }
  *argc = count;
  *argv = arguments;
  return true;
}

std::string FormatLauncherUsage(const char* program, const VmTableEntry* table, int count) {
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
    // A server-class entry counts only in first place, where it is also the default named below.
    bool listed = table[i].vmType == VM_KNOWN || (i == 0 && table[i].vmType == VM_IF_SERVER_CLASS);
    if (listed) AppendFormat(&usage, kSelectLine, table[i].name, VmTypeOf(table[i]));
  }
  // A second pass puts the synonyms after all selectable VMs, whatever their order in the table.
  for (int i = 0; i < count; ++i) {
    if (table[i].vmType != VM_ALIASED_TO) continue;
    const char* alias = table[i].alias;
    // The alias is stored with its dash, so "-client" prints as "client"; an empty alias is left
    // alone because skipping a character would pass its terminator.
    AppendFormat(&usage, "    %s\t  is a synonym for the \"%s\" VM  [deprecated]\n", table[i].name,
                 alias[0] == '\0' ? alias : alias + 1);
  }
  // The default is the first entry of whatever kind, even one not listed above. An empty table
  // leaves the name blank.
  AppendFormat(&usage, "                  The default VM is %s%s\n",
               count > 0 ? VmTypeOf(table[0]) : "", ".");
  AppendFormat(&usage, "                  %s\n", "");
  AppendFormat(&usage, kOptionSummary, hostSystem->classPathSeparator);
  return usage;
}

void PrintLauncherUsage(const LauncherOptions& options) {
  // Without a table the count is 0, so the usage text has no VM lines.
  const VmTable* table = options.vmTable;
  std::string usage = FormatLauncherUsage(options.programName, table ? table->entries : nullptr,
                                          table ? table->count : 0);
  std::fputs(usage.c_str(), stdout);
  std::fflush(stdout);
}

std::string NonStandardHelpPath() {
  std::string fileName;
  // A failed lookup is treated as an empty directory instead of stopping the search.
  if (!GetLoadedLibraryPath(hostSystem->vmLibrary, &fileName)) fileName.clear();
  size_t separator = fileName.find_last_of("\\/");
  // Cuts from the last separator of either kind, separator included: "C:\jre\bin\jvm.dll" leaves
  // "C:\jre\bin". A bare file name leaves nothing.
  fileName.erase(separator == std::string::npos ? 0 : separator);
  return JoinHostPath(fileName, "Xusage.txt");
}

bool CopyNonStandardHelp(const std::string& path) {
  // A path too long for the path buffer is never opened and counts as a missing file.
  std::FILE* file = FitsPathBuffer(path) ? std::fopen(NativeFilePath(path).c_str(), "r") : nullptr;
  if (file == nullptr) return false;
  char piece[128];
  size_t length;
  // fread gives 0 at the end or on an error, so a 300-byte file goes out as 128, 128 and 44 bytes,
  // and a read error just ends the copy.
  while ((length = std::fread(piece, 1, sizeof piece, file)) > 0)
    std::fwrite(piece, 1, length, stdout);
  std::fclose(file);
  std::fflush(stdout);
  return true;
}

void ReportMissingNonStandardHelp(const std::string& path) {
  std::fprintf(stderr, "Can't open %s\n", path.c_str());
}
