// Translation of java-launcher options into the VM option list, the launcher's own
// options (help, version requests, non-standard help) and the usage text. The options
// that take the next word as their value are in option_forms.h.
#ifndef ZANDREL_LAUNCHER_VM_LAUNCHER_OPTIONS_H_
#define ZANDREL_LAUNCHER_VM_LAUNCHER_OPTIONS_H_

#include <jni.h>

#include <string>
#include <vector>

#include "launcher/vm/host_system.h"

struct VmTable;
struct VmTableEntry;

// What the launcher helper of a Java 9 or later runtime is to print once the VM runs,
// instead of running the program.
enum class RuntimeRequest {
  kNone,
  kHelp,             // "-help", "-h", "-?" (standard error), "--help"
  kHelpExtra,        // "--help-extra"
  kListModules,      // "--list-modules"
  kDescribeModule,   // "-d", "--describe-module"
  kValidateModules,  // "--validate-modules": the VM validates while it starts
  kFullVersion,      // "-fullversion", "--full-version" without a version in the release file
};

// What the option walk gathers for the run: the launcher's own requests and the VM
// options in command-line order. Option texts are constants, argument texts or heap texts
// made here, which live as long as the record (the VM may hold on to them while it runs).
struct LauncherOptions {
  // Input: the program name the usage text and "-fullversion" show, whether the runtime
  // is of Java 9 or later ("-X" may then ask it for its help), and the VM table the usage
  // text lists (none when null).
  const char* programName = "";
  // The conventions and trace of the run: the class path separator, jvm.dll's name.
  LaunchHost host;
  bool runtimeHasModules = false;
  const VmTable* vmTable = nullptr;
  // The runtime's release file: whether it has one, its feature version (0 unknown) and
  // its JAVA_RUNTIME_VERSION. With one, sun.java.command and sun.java.launcher are set.
  bool runtimeHasRelease = false;
  int runtimeFeature = 0;
  std::string runtimeVersion;
  // The first of the words the launcher appended itself (its class path and main class);
  // never the value of an option. Null when every word was configured.
  const char* firstLauncherWord = nullptr;

  bool printVersion = false;    // "-version"
  bool showVersion = false;     // "-showversion"
  bool printExtraHelp = false;  // "-X" without Xusage.txt: the runtime prints its own
  std::string xusagePath;       // the Xusage.txt "-X" looked for

  // Java 9 and later: what the runtime's launcher helper is asked once the VM runs.
  RuntimeRequest request = RuntimeRequest::kNone;
  bool requestToStderr = false;        // the stream of the request's or version's text
  const char* describedModule = "";    // "-d"/"--describe-module"
  const char* showSettings = nullptr;  // "-XshowSettings[:category]" as written
  bool dryRun = false;                 // "--dry-run": load and check the class, run nothing
  bool versionToStdout = false;        // "--version", "--show-version"
  // "-Xms", "-Xmx", "-Xss" in bytes, 0 when not given: the settings show them.
  long long initialHeapSize = 0;
  long long maxHeapSize = 0;
  long long threadStackSize = 0;
  // How the program is named: 1 a class, 2 a jar file, 3 a module ("-m"); and the main
  // method's arguments when the launcher's own class path and main class were dropped.
  int launchMode = 1;
  std::vector<char*> programArguments;

  JavaVMOption* vmOptions = nullptr;
  int vmOptionCount = 0;
  int vmOptionCapacity = 0;
  std::vector<char*> heapTexts;

  LauncherOptions() = default;
  LauncherOptions(const LauncherOptions&) = delete;
  LauncherOptions& operator=(const LauncherOptions&) = delete;
  ~LauncherOptions();
};

// Walks the options before the class name (the vector starts after the program path).
// Returns true to go on: then exactly one of *jarFile (after "-jar") and *className is
// set and *argc/*argv are the application arguments, or neither is set when no class
// was named (or "-version", or "-X" for the runtime's own help, ended the walk). Returns
// false to stop, with the status to return in *status (0 after help or "-fullversion", 1
// after a usage error; after "-X" 0 once Xusage.txt was copied, 1 when there is none).
// On a Java 9 or later runtime (runtimeHasModules) the walk reads the options as that
// runtime's java does: a request for its launcher helper also ends the walk with neither
// name set, "-m" names the module as *className (launchMode 3), and "-jar" and "-m" leave
// as application arguments the words after them without the launcher's own words.
bool ParseLauncherOptions(LauncherOptions* options, int* argc, char*** argv, char** jarFile,
                          char** className, int* status);

// Appends one VM option (|text| is kept, not copied).
void AppendVmOption(LauncherOptions* options, const char* text);

// Frees the option array once the VM has taken the options; the texts stay.
void FreeVmOptionArray(LauncherOptions* options);

// The usage text for |program| and the VM table; pure.
std::string FormatLauncherUsage(const char* program, const VmTableEntry* table, int count,
                                const HostSystem& host);

// Writes the usage text for the options' program name and VM table to standard output.
void PrintLauncherUsage(const LauncherOptions& options);

// The Xusage.txt beside the loaded jvm.dll (|host|'s VM library).
std::string NonStandardHelpPath(const HostSystem& host);

// Copies the file |path| to standard output; false, having written nothing, when it
// cannot be opened.
bool CopyNonStandardHelp(const std::string& path);

// "Can't open <path>\n" on standard error: "-X" found no help to print.
void ReportMissingNonStandardHelp(const std::string& path);

#endif  // ZANDREL_LAUNCHER_VM_LAUNCHER_OPTIONS_H_
