/*
 * Runs the checks on an installation's files and gathers the findings as lines in an Installation
 * that the steps pass along. CheckUpToTheRuntime sets the order: the programs,
 * application.properties, then jvm.config, whose settings lead to the runtime home, the VM, the
 * imports and options of jvm.dll and the class path. Later steps use what earlier ones stored,
 * such as the launcher's file name from CheckPrograms. A step that cannot go on adds a line and
 * returns, so what depends on it is skipped while the rest still runs. CheckInstallation then
 * judges the collected places; ChosenRuntimeHome runs the same steps and keeps just the home.
 */
#include "check/installation_check.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "check/check_rules.h"
#include "check/class_path_check.h"
#include "check/code_paths.h"
#include "check/dll_resolution.h"
#include "check/pe_image.h"
#include "check/vm_option_list.h"
#include "launcher/control/application_properties.h"
#include "launcher/control/launch_configuration.h"
#include "launcher/control/start_sequence.h"
#include "launcher/platform/platform.h"
#include "launcher/vm/java_launcher.h"
#include "launcher/vm/runtime_home.h"
#include "launcher/vm/runtime_release.h"
#include "launcher/vm/vm_selection.h"
#include "launcher/vm/vm_table.h"
#include "rules/launcher_command_line.h"
#include "rules/module_names.h"

namespace {

// Configuration files are small; anything past this is not one.
constexpr size_t kLargestConfigFile = 16u << 20;
// A real jvm.dll is some tens of megabytes.
constexpr size_t kLargestLibrary = 512u << 20;

// An environment variable holds at most this many characters.
constexpr size_t kLongestVariable = 32767;

const char kUnpackHint[] = "unpack the whole release package into this installation";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Null means the key is absent, which callers tell apart from a key set to an empty value. The
// pointer leads into |settings|, so it must not outlive them.
const std::string* Setting(const LaunchSettings& settings, const char* key) {
  auto found = settings.find(key);
  return found == settings.end() ? nullptr : &found->second;
}

// The state shared by the steps. |lines| is the report in the order of the calls to Add.
// |launcherFileName| stays empty when CheckPrograms cannot make it, and that keeps jvm.config from
// being checked. |places| is filled piece by piece: the files of bin by CheckPrograms, the VM's
// type by CheckVirtualMachine, the configuration, home and class path by CheckLaunchConfiguration.
struct Installation {
  InstallationOptions options;
  std::string wrapperPath;
  std::string launcherFileName;
  std::vector<CheckLine> lines;
  CodePathPlaces places;  // what runs the server, for who may change it
  void Add(const CheckLine& line) { lines.push_back(line); }
};

// Adds one line for the file. |missingLevel| and |missingEffect| count just when the bytes cannot
// be had; a file that is read but is no proper image is a FAIL even where a missing one is a WARN,
// as for the event message file. |missingEffect| brings its own punctuation, since it is joined
// straight to the reason.
void CheckImageFile(Installation* installation, const std::string& what, const std::string& path,
                    CheckLevel missingLevel, const std::string& missingEffect) {
  std::string bytes;
  std::string reason;
  if (!ReadFileWithin(path, kLargestLibrary, &bytes, &reason)) {
    std::string text = what + " " + path + ": " + reason + missingEffect;
    installation->Add(missingLevel == CheckLevel::kFail ? Fail(text, kUnpackHint)
                                                        : Warn(text, kUnpackHint));
    return;
  }
  // No entry point is asked for, unlike the check of jvm.dll, which names the functions it must
  // export.
  std::string problem = PeImageProblem(bytes, nullptr);
  if (!problem.empty()) {
    installation->Add(Fail(what + " " + path + ": " + problem, kUnpackHint));
    return;
  }
  installation->Add(Ok(what + " " + path));
}

void CheckPrograms(Installation* installation) {
  const std::string& bin = installation->options.binDirectory;
  CheckImageFile(installation, "service wrapper", installation->wrapperPath, CheckLevel::kFail, "");
  char launcherName[kPathBufferSize];
  char baseName[kPathBufferSize];
  // The order matters: the file name is made from the base name that the first call writes. When
  // either fails, |launcherFileName| and |places.binFiles| stay empty and nothing of the launcher
  // is looked at.
  if (!LauncherBaseNameOf(installation->wrapperPath.c_str(), baseName, sizeof baseName) ||
      !LauncherFileNameOf(installation->wrapperPath.c_str(), baseName, launcherName,
                          sizeof launcherName)) {
    installation->Add(Fail("the launcher's name cannot be made from " + installation->wrapperPath,
                           "install into a directory whose path is shorter"));
    return;
  }
  installation->launcherFileName = launcherName;
  installation->places.binFiles = {installation->options.wrapperFileName, launcherName,
                                   "zandrelcheck.exe", PerExecutableConfigName(launcherName)};
  CheckImageFile(installation, "launcher", bin + "\\" + launcherName, CheckLevel::kFail,
                 ": the service cannot start the server");
  char messageFile[kMessageFilePathSize];
  if (EventMessageFilePath(installation->wrapperPath.c_str(), messageFile, sizeof messageFile)) {
    // Added before the file is checked, so it is among the places to judge even when it turns out
    // to be missing.
    installation->places.binFiles.push_back(messageFile);
    CheckImageFile(installation, "event message file", messageFile, CheckLevel::kWarn,
                   ": the event log shows the service's events without their texts");
  }
}

void CheckApplicationProperties(Installation* installation) {
  std::string path = ShownPath(ApplicationPropertiesPath(installation->options.binDirectory));
  std::string text;
  std::string reason;
  if (!ReadFileWithin(path, kLargestConfigFile, &text, &reason)) {
    installation->Add(Fail("application.properties " + path + ": " + reason +
                               "; the launcher runs no command without it",
                           "create it with the lines zandrel.httpPort=<port> and "
                           "zandrel.shutdownPort=<port>"));
    return;
  }
  installation->Add(Ok("application.properties " + path));
  ApplicationProperties properties;
  ApplyPropertiesText(text, &properties);
  PortFacts facts;
  facts.httpPort = properties.httpPort;
  facts.shutdownPort = properties.shutdownPort;
  facts.probed = installation->options.probePorts;
  // Ports outside 1 to 65535 are not probed: with httpPort 0 or 70000 the test before && is false,
  // so |httpTaken| is false and the number itself is left to JudgePorts.
  auto inRange = [](int port) { return port > 0 && port <= 65535; };
  if (facts.probed) {
    // Where the launcher's own stop and status commands look for the server.
    facts.shutdownTaken =
        inRange(facts.shutdownPort) && ProbeTcpPort("127.0.0.1", facts.shutdownPort);
    // An empty server address is probed at the loopback address, as there is no other address to
    // ask.
    std::string ip = properties.serverIp.empty() ? "127.0.0.1" : properties.serverIp;
    facts.httpTaken = inRange(facts.httpPort) && ProbeTcpPort(ip, facts.httpPort);
  }
  for (const CheckLine& line : JudgePorts(facts)) installation->Add(line);
}

// The JAVA_VERSION of a runtime's release file ("JAVA_VERSION=\"17.0.2\""), without its
// quotes; empty when the text has none.
std::string ReleaseJavaVersion(const std::string& text) {
  // The equals sign belongs to the key: without it a line such as JAVA_VERSION_DATE="2022-01-18"
  // would match too. With it, the 13 characters compared end in "_" there and the line is passed
  // over.
  const std::string key = "JAVA_VERSION=";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline ends at the end of the text; |start| then becomes size + 1,
    // which ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, key.size(), key) == 0) {
      std::string value = line.substr(key.size());
      // The length test comes first because an empty value has no front or back to look at, and a
      // lone quote would count as both ends. Both are returned as they stand, while "17.0.2" in
      // quotes loses its first and last character.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      return value;
    }
    start = end + 1;
  }
  return std::string();
}

// The runtime's version, from its release file when it has one.
void CheckRuntimeVersion(Installation* installation, const std::string& home) {
  std::string path = home + "\\release";
  std::string text;
  std::string reason;
  // A release file that cannot be read gives an OK line, not a warning: the version is information
  // for the reader and no later check uses it.
  if (!ReadFileWithin(path, kLargestConfigFile, &text, &reason)) {
    installation->Add(Ok("Java runtime version not named: " + path + " " + reason));
    return;
  }
  std::string version = ReleaseJavaVersion(text);
  installation->Add(Ok(version.empty() ? "Java runtime version not named in " + path
                                       : "Java runtime version " + version + ", from " + path));
}

const char kSystemEnvironmentKey[] =
    "System\\CurrentControlSet\\Control\\Session Manager\\Environment";
const char kServiceEnvironment[] =
    "the service takes JAVA_HOME from the system's environment, not from this console's";

// |javaHomeSet| matters for kConfigured alone, because that rule covers both a java.home that was
// set and the jre directory beside bin that stands in for it.
const char* RuleName(RuntimeHomeRule rule, bool javaHomeSet) {
  switch (rule) {
    case RuntimeHomeRule::kConfigured:
      return javaHomeSet ? "java.home in jvm.config"
                         : "the jre directory beside bin (java.home is not set)";
    case RuntimeHomeRule::kJavaHome:
      return "the system's JAVA_HOME environment variable, which the service sees";
    case RuntimeHomeRule::kApplicationHome:
      return "the directory above bin or its jre, which holds bin\\java.dll";
    case RuntimeHomeRule::kRegistry:
      return "the runtime registered under HKEY_LOCAL_MACHINE\\Software\\JavaSoft";
    case RuntimeHomeRule::kSystem:
      return "the system's default runtime";
    case RuntimeHomeRule::kNone:
      break;
  }
  return "no rule";
}

// An environment variable as the service sees it: the system's (a REG_SZ value), whatever
// this console's environment holds.
std::optional<std::string> SystemVariable(const char* name, size_t limit) {
  ScopedRegistryKey key(OpenLocalMachineKey(kSystemEnvironmentKey));
  std::string value;
  // A key that cannot be opened and a value that cannot be read both give nullopt, so the caller
  // sees the variable as not set. The test of the key comes first and keeps an invalid handle from
  // being read.
  bool found = key.valid() && ReadRegistryString(key.get(), name, limit, &value);
  return found ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::string> SystemJavaHome() { return SystemVariable("JAVA_HOME", kPathBufferSize); }

// The runtime home, or "" after a FAIL line. The launcher's search, with the service's
// inputs: its directory and executable in this installation, a relative java.home taken
// from bin, the system's JAVA_HOME.
std::string CheckRuntime(Installation* installation, const LaunchSettings& settings) {
  const std::string* javaHome = Setting(settings, "java.home");
  const std::string& bin = installation->options.binDirectory;
  std::optional<std::string> setting;
  // |setting| stays without a value when java.home is absent. The text of |namesNone| below
  // dereferences it under the same condition, so the two must change together.
  if (javaHome != nullptr) setting = PathFromBin(bin, *javaHome);
  RuntimeSearchInputs inputs = LauncherRuntimeSearchInputs(bin, setting);
  // These two inputs describe the launcher and the service, not the process that runs this check:
  // its own executable and its console's JAVA_HOME could lead the search to another runtime than
  // the service would get.
  inputs.executablePath = bin + "\\" + installation->launcherFileName;
  inputs.javaHomeVariable = SystemJavaHome();
  RuntimeSearchResult found = SearchRuntimeHome(inputs);
  const std::string& home = found.home;
  RuntimeHomeRule rule = found.rule;
  std::string pin = "set java.home in config\\jvm.config to a 64-bit Java runtime";
  std::string namesNone =
      javaHome ? "java.home=" + Quoted(*javaHome) + " names no runtime (no bin\\java.exe in " +
                     ShownPath(*setting) + " or its jre)"
               : "";
  if (rule == RuntimeHomeRule::kNone) {
    installation->Add(Fail(std::string("no Java runtime found: ") +
                               (javaHome ? namesNone : "java.home is not set, no ..\\jre\\bin\\java.exe") +
                               ", no JAVA_HOME, none near the launcher or registered",
                           pin + "; " + kServiceEnvironment));
    return "";
  }
  std::string text = "Java runtime " + home + ", chosen by " + RuleName(rule, javaHome != nullptr);
  // A java.home that names no runtime is a FAIL even though the search found another one. If
  // java.home is "jdk " with a trailing blank and JAVA_HOME leads to a runtime, the rule is
  // kJavaHome, the line names both, and "" is returned, so the VM checks do not go on with a
  // runtime the configuration did not ask for.
  if (javaHome != nullptr && rule != RuntimeHomeRule::kConfigured) {
    installation->Add(Fail(namesNone + ", so the launcher takes " + home + " instead, chosen by " +
                               RuleName(rule, true),
                           std::string("fix java.home (a trailing blank counts), or remove it to "
                                       "let the search choose; ") +
                               kServiceEnvironment));
    return "";
  }
  installation->Add(Ok(text));
  CheckRuntimeVersion(installation, home);
  return home;
}

std::string Lower(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // byte above 127 has where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The system's known DLLs, which it loads from its own directory whatever the search.
std::set<std::string> KnownDlls() {
  // Names go in as lower case, the form DllSearch requires of its set. When the key cannot be
  // opened the set is empty, and no import is then taken for a known DLL.
  std::set<std::string> names;
  ScopedRegistryKey key(
      OpenLocalMachineKey("System\\CurrentControlSet\\Control\\Session Manager\\KnownDLLs"));
  if (!key.valid()) return names;
  for (const std::string& name : ReadRegistryStrings(key.get(), kPathBufferSize))
    names.insert(Lower(name));
  return names;
}

// Turns a place into a level: the system's and the runtime's own files are OK, a file found only
// outside them is a WARN since the load would still find it, and one found nowhere is a FAIL.
// kNowhere leaves the switch so that the function ends in a return whatever the value.
CheckLine ImportLine(const std::string& name, const DllResolution& found, const std::string& home) {
  std::string text = "jvm.dll imports " + name + ": ";
  switch (found.place) {
    case DllResolution::kApiSet:
      return Ok(text + "the system's (an API set)");
    case DllResolution::kKnownDll:
      return Ok(text + "the system's (a known DLL)");
    case DllResolution::kRuntime:
      return Ok(text + found.path + ", the runtime's own");
    case DllResolution::kSystemDirectory:
      return Ok(text + found.path + ", in the system directory");
    case DllResolution::kOutside:
      return Warn(text + found.path + ", outside the runtime and the system directory",
                  "put the runtime's own copy in " + home + "\\bin, or install the runtime again");
    case DllResolution::kNowhere:
      break;
  }
  return Fail(text + "found nowhere, so the VM cannot be loaded",
              "install the runtime again (a JDK ships its C runtime DLLs in its bin), or the "
              "Visual C++ runtime it needs");
}

// Each DLL the VM imports, with where the launcher's load of jvm.dll would find it.
void CheckVmImports(Installation* installation, const std::string& home, const std::string& vmType,
                    const std::string& bytes) {
  std::string problem;
  std::vector<std::string> imports = PeImageImports(bytes, &problem);
  // Without a readable import list there is nothing to resolve, so one FAIL line replaces the
  // lines per DLL.
  if (!problem.empty()) {
    installation->Add(Fail("jvm.dll " + home + "\\bin\\" + vmType + "\\jvm.dll: " + problem,
                           "java.home must name a complete 64-bit Java runtime"));
    return;
  }
  DllSearch search;
  search.knownDlls = KnownDlls();
  // For the home C:\jdk and the type server this is C:\jdk\bin\server, while |runtimeBin| is
  // C:\jdk\bin.
  search.vmDirectory = home + "\\bin\\" + vmType;
  search.applicationDirectory = installation->options.binDirectory;
  search.runtimeBin = home + "\\bin";
  search.systemDirectory = SystemDirectory();
  search.pathDirectories = PathDirectories();
  // A directory that happens to bear a DLL's name must not count as the DLL.
  search.fileExists = [](const std::string& path) { return PathExists(path) && !IsDirectory(path); };
  for (const std::string& name : imports) {
    installation->Add(ImportLine(name, ResolveImportedDll(name, search), home));
  }
}

// The VM options the launcher passes, one line each in its order, after the argument files
// and the system's JDK_JAVA_OPTIONS; nothing when it would pass none (the lines of java.args
// say why). |table| is the runtime's, read once for the VM's lines.
void CheckVmOptions(Installation* installation, const std::string& home, const VmTable& table,
                    const std::string& vmArguments, const std::string& classPath) {
  const std::string& bin = installation->options.binDirectory;
  VmArgumentVector vector =
      BuildVmArgumentVector(2, "zandrel", vmArguments, ExpandClassPathFromBin(bin, classPath));
  // Copies the entries from 1 to count - 1; with a count of 4 these are entries 1, 2 and 3. Entry
  // 0 is left out of the options.
  std::vector<std::string> arguments(vector.vector + 1, vector.vector + vector.count);
  bool modules = RuntimeHasModules(home, kWindowsHost);
  // The variable is looked up just for a runtime with modules. ListVmOptions gets a null pointer
  // both when it is not set and when the runtime is too old to read it; the text of |variable|
  // tells the two apart.
  std::optional<std::string> javaOptions =
      modules ? SystemVariable("JDK_JAVA_OPTIONS", kLongestVariable) : std::nullopt;
  VmOptionList list = ListVmOptions(arguments, javaOptions ? &*javaOptions : nullptr, table,
                                    modules, ArgumentFilesFromBin(bin));
  if (!list.listed) return;
  std::string variable = !modules ? "JDK_JAVA_OPTIONS is not read by a runtime before Java 9"
                         : javaOptions ? "the system's JDK_JAVA_OPTIONS first"
                                       : "the system's JDK_JAVA_OPTIONS is not set";
  installation->Add(Ok("VM options the launcher passes, in this order (@files read; " + variable +
                       "): " + std::to_string(list.options.size())));
  for (size_t i = 0; i < list.options.size(); ++i) {
    installation->Add(Ok("  " + std::to_string(i + 1) + ". " + ShownVmOption(list.options[i])));
  }
}

void CheckVirtualMachine(Installation* installation, const std::string& home,
                         const std::string& vmArguments, const std::string& classPath) {
  const std::string& bin = installation->options.binDirectory;
  // This path serves the messages and |source|; LoadVmTable is given the home and not this path.
  // The one under i386 is preferred when it exists, and when neither exists |source| says that the
  // VMs were found in bin.
  std::string table = home + "\\lib\\i386\\jvm.cfg";
  if (!PathExists(table)) table = home + "\\lib\\jvm.cfg";
  VmTable vmTable;
  int count = LoadVmTable(home, &vmTable, LaunchHost());
  if (count == 0) {
    installation->Add(Fail("no VM: " + table +
                               " lists none, and no bin\\client, bin\\server or "
                               "bin\\classic holds a jvm.dll",
                           "java.home must name a complete Java runtime"));
    return;
  }
  VmArgumentVector arguments = BuildVmArgumentVector(
      2, "zandrel", vmArguments, ExpandClassPathFromBin(bin, classPath));
  // Copies of the count and the pointer, because ChooseVmType takes both by address and may change
  // them. CheckVmOptions builds its own vector from the same settings instead of using this one.
  int argc = arguments.count;
  char** argv = arguments.vector;
  VmChoice choice = ChooseVmType(vmTable, &argc, &argv);
  std::free(argv);
  std::string source = PathExists(table) ? table : "the VMs found in bin (no jvm.cfg)";
  std::string message = choice.message;
  while (!message.empty() && message.back() == '\n') message.pop_back();
  if (choice.outcome == VmChoice::kRefused) {
    installation->Add(Fail("VM choice from " + source + ": " + message,
                           "fix the VM option in java.args or the runtime's jvm.cfg"));
    return;
  }
  std::string vmType = choice.vmType;
  // Stored before jvm.dll is read, so the code paths are listed with this VM's type even when the
  // library fails a check below. After a refused choice it is not set.
  installation->places.vmType = vmType;
  std::string text = "VM " + Quoted(vmType) + " from " + source + " (" + std::to_string(count) +
                     (count == 1 ? " entry" : " entries") + ")";
  // The launcher would still run with its default VM, so this is a WARN and the checks go on with
  // that VM.
  if (choice.outcome == VmChoice::kDefaultInstead) {
    installation->Add(Warn(text + ": " + message, "choose a VM the runtime supports"));
  } else {
    installation->Add(Ok(
        text + (choice.outcome == VmChoice::kDefault ? ", the table's default" : ", as chosen")));
  }

  std::string library = home + "\\bin\\" + vmType + "\\jvm.dll";
  std::string bytes;
  std::string reason;
  if (!ReadFileWithin(library, kLargestLibrary, &bytes, &reason)) {
    installation->Add(Fail("jvm.dll " + library + ": " + reason,
                           "java.home must name a 64-bit Java runtime that has this VM"));
    return;
  }
  std::string exports;
  for (const char* entryPoint : kVmLibraryEntryPoints) {
    // The first entry point with a problem ends the check, so the imports and options are reported
    // just for a library that passed for all of them.
    std::string problem = PeImageProblem(bytes, entryPoint);
    if (!problem.empty()) {
      installation->Add(Fail("jvm.dll " + library + ": " + problem +
                                 (problem.find(entryPoint) != std::string::npos
                                      ? ", so the launcher stops with exit code 6"
                                      : ""),
                             "java.home must name a 64-bit Java runtime for x64"));
      return;
    }
    exports += (exports.empty() ? "" : " and ") + std::string(entryPoint);
  }
  installation->Add(Ok("jvm.dll " + library + ": a 64-bit x64 image exporting " + exports));
  // Takes the bytes already read, so the imports are those of the very image whose exports were
  // checked.
  CheckVmImports(installation, home, vmType, bytes);
  CheckVmOptions(installation, home, vmTable, vmArguments, classPath);
}

void CheckLaunchConfiguration(Installation* installation) {
  std::string path;
  // The launcher's file name is needed here because a configuration of its own, named after the
  // executable, can take the place of config\jvm.config.
  if (!FindLaunchConfiguration(installation->options.binDirectory, installation->launcherFileName,
                               &path)) {
    installation->Add(
        Fail("no jvm.config: neither " +
                 ShownPath(installation->options.binDirectory + "\\..\\config\\jvm.config") +
                 " nor the launcher's own " +
                 PerExecutableConfigName(installation->launcherFileName) + " exists",
             "copy config\\jvm.config.example to config\\jvm.config and set its keys"));
    return;
  }
  std::string text;
  std::string reason;
  if (!ReadFileWithin(path, kLargestConfigFile, &text, &reason)) {
    installation->Add(Fail("jvm.config " + ShownPath(path) + ": " + reason +
                               "; the launcher would start without any setting",
                           "make it a readable text file"));
    return;
  }
  LaunchSettings settings;
  // The settings come from the launcher's own loader, while |text| is kept beside them for
  // JudgeRepeatedLaunchKeys, which looks for repeated keys in the file as written.
  LoadLaunchConfiguration(path, &settings);
  std::vector<std::string> keys;
  for (const auto& setting : settings) keys.push_back(setting.first);
  size_t recognised = 0;
  // Runs before the heading line is added because it delivers the count shown there; its own lines
  // are held back and follow the heading.
  std::vector<CheckLine> keyLines = JudgeLaunchKeys(keys, &recognised);
  installation->Add(Ok("jvm.config " + ShownPath(path) + " (" + std::to_string(recognised) +
                       (recognised == 1 ? " setting)" : " settings)")));
  for (const CheckLine& line : keyLines) installation->Add(line);
  for (const CheckLine& line : JudgeRepeatedLaunchKeys(text)) installation->Add(line);
  for (const CheckLine& line : JudgeHealthKeys(settings)) installation->Add(line);

  std::string home = CheckRuntime(installation, settings);
  const std::string* args = Setting(settings, "java.args");
  const std::string* classPath = Setting(settings, "java.class.path");
  installation->places.launchConfiguration = path;
  installation->places.runtimeHome = home;
  installation->places.classPath = classPath ? *classPath : "";
  // An empty home means CheckRuntime has already reported a FAIL, so the VM is skipped. The class
  // path is still checked, as for a runtime without modules.
  if (!home.empty()) {
    CheckVirtualMachine(installation, home, args ? *args : "", classPath ? *classPath : "");
  }
  for (const CheckLine& line : CheckClassPath(
           installation->options.binDirectory, args ? *args : "", classPath ? *classPath : "",
           !home.empty() && RuntimeHasModules(home, kWindowsHost))) {
    installation->Add(line);
  }
}

}  // namespace

// Reasons are short phrases that callers append to a path, so they carry no path of their own.
// |reason| is left untouched on success.
bool ReadFileWithin(const std::string& path, size_t limit, std::string* bytes,
                    std::string* reason) {
  bytes->clear();
  if (!PathExists(path)) {
    *reason = "missing";
    return false;
  }
  // Asked before the open, so that a directory gets a reason of its own instead of the error text
  // of a failed open.
  if (!ListDirectory(path + "\\*").empty()) {
    *reason = "a directory, not a file";
    return false;
  }
  int error = 0;
  switch (ReadWholeFile(path, limit, bytes, &error)) {
    case FileRead::kRead:
      return true;
    case FileRead::kNotOpened:
      *reason = std::string("cannot be opened: ") + std::strerror(error);
      return false;
    // The limit is shown in whole megabytes: 16u << 20 is 16777216 bytes and gives 16. A limit
    // below one megabyte would show as 0.
    case FileRead::kTooLarge:
      *reason = "larger than " + std::to_string(limit >> 20) + " MB, not a file of this kind";
      return false;
    case FileRead::kNotRead:
      break;
  }
  *reason = std::string("cannot be read: ") + std::strerror(error);
  return false;
}

namespace {

// The checks up to the runtime's choice; the code paths are judged afterwards.
void CheckUpToTheRuntime(Installation* installation, const InstallationOptions& options) {
  installation->options = options;
  // The options and this path must be in place before CheckPrograms, which derives the names of
  // the launcher and the message file from the path.
  installation->wrapperPath = options.binDirectory + "\\" + options.wrapperFileName;
  CheckPrograms(installation);
  CheckApplicationProperties(installation);
  if (!installation->launcherFileName.empty()) CheckLaunchConfiguration(installation);
  installation->places.binDirectory = options.binDirectory;
}

}  // namespace

// Runs the full sequence and drops its lines, because the home depends on the launcher's name and
// on jvm.config. The ports are therefore probed here too unless the caller turns |probePorts| off.
std::string ChosenRuntimeHome(const InstallationOptions& options) {
  Installation installation;
  CheckUpToTheRuntime(&installation, options);
  return installation.places.runtimeHome;
}

std::vector<CheckLine> CheckInstallation(const InstallationOptions& options) {
  Installation installation;
  CheckUpToTheRuntime(&installation, options);
  if (options.descriptors) {
    // Comes after the other checks because |places| is complete only then. With an empty
    // |descriptors| there is no way to read who may change a file, and the paths are not judged at
    // all.
    for (const CheckLine& line : JudgeCodePaths(ListCodePaths(installation.places), options.descriptors))
      installation.Add(line);
  }
  return installation.lines;
}
