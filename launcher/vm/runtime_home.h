// Finds the Java runtime's home directory by one ordered list of rules per host system:
// the launch configuration's choice, then JAVA_HOME, then the directories around the
// launcher's executable, then the runtime registered under HKEY_LOCAL_MACHINE (Windows) or
// the system's own runtime (Linux). Everything the rules read comes in as an argument,
// the file system and the registry through a seam. Every result is shorter than 260 bytes.
#ifndef ZANDREL_LAUNCHER_VM_RUNTIME_HOME_H_
#define ZANDREL_LAUNCHER_VM_RUNTIME_HOME_H_

#include <optional>
#include <string>

#include "launcher/vm/host_system.h"

// The rule that found a runtime home, in the order they are tried.
enum class RuntimeHomeRule {
  kNone,
  kConfigured,       // the launch configuration's choice (java.home, or ..\jre)
  kJavaHome,         // the JAVA_HOME environment variable (or its jre)
  kApplicationHome,  // two levels above the executable (or its jre), holding bin\java.dll
  kRegistry,         // the runtime registered under HKEY_LOCAL_MACHINE
  kSystem,           // Linux: the system's default runtime, or that of java on PATH
};

// What the rules ask of the system. The platform's answers by default; tests give theirs.
class RuntimeSearchSystem {
 public:
  virtual ~RuntimeSearchSystem() = default;
  // The shell's existence test: a home chosen from jvm.config holds bin\java.exe.
  virtual bool PathExists(const std::string& path) const;
  // The file-status query, within a path buffer: a home found on its own holds
  // bin\java.dll.
  virtual bool PathFound(const std::string& path) const;
  // The program |name| in a directory of PATH, its links resolved.
  virtual bool FindProgramOnPath(const std::string& name, std::string* path) const;
  // HKEY_LOCAL_MACHINE\|keyPath| can be opened for reading.
  virtual bool RegistryKeyExists(const std::string& keyPath) const;
  // The REG_SZ value |valueName| of HKEY_LOCAL_MACHINE\|keyPath|, shorter than 260 bytes
  // with its terminator.
  virtual bool ReadRegistryString(const std::string& keyPath, const std::string& valueName,
                                  std::string* value) const;
};

// The platform's answers.
const RuntimeSearchSystem& PlatformRuntimeSearchSystem();

// The search's inputs.
struct RuntimeSearchInputs {
  // A home the caller settled on beforehand: taken unchecked, ahead of every rule.
  std::string chosenHome;
  // "java.home" of the launch configuration; unset when the file has none.
  std::optional<std::string> javaHomeSetting;
  // Where the launcher's executable lies (a relative java.home starts there on Linux, and
  // ..\jre is looked for beside it).
  std::string launcherDirectory;
  // The launcher's executable; empty when the system could not tell it.
  std::string executablePath;
  // The JAVA_HOME environment variable; unset when the environment has none.
  std::optional<std::string> javaHomeVariable;
  const RuntimeSearchSystem* system = &PlatformRuntimeSearchSystem();
  // The rules, paths and trace of the run (by default the Windows program's, untraced).
  LaunchHost host;
};

// The inputs of the running launcher: its directory and executable as the system tells
// them, JAVA_HOME from the environment, and |javaHomeSetting|; the caller sets the host.
RuntimeSearchInputs LauncherRuntimeSearchInputs(const std::string& launcherDirectory,
                                                std::optional<std::string> javaHomeSetting);

struct RuntimeSearchResult {
  RuntimeHomeRule rule = RuntimeHomeRule::kNone;
  std::string home;  // empty when no rule found one
};

// Tries the rules of the host system in order; the debug trace tells what each found.
RuntimeSearchResult SearchRuntimeHome(const RuntimeSearchInputs& inputs);

// True with the home in |path|. False after "Error: could not find JRE\n" on standard
// error. A JAVA_HOME too long to take "\jre" within 260 bytes counts as unset.
bool LocateRuntimeHome(const RuntimeSearchInputs& inputs, std::string* path);

// The java.home rule: the runtime home for the settings, "java.home" (or its "jre"
// directory), or the "jre" directory beside |launcherDirectory| when "java.home" is not
// set. Empty when none is usable. A home of 260 characters or more is not usable: it could
// not be passed on.
std::string ChooseRuntimeHome(const LaunchHost& host, const std::string* javaHome,
                              const std::string& launcherDirectory,
                              const RuntimeSearchSystem& system = PlatformRuntimeSearchSystem());

// The launcher's application home (two levels above |executablePath|) when it or its "jre"
// holds bin\java.dll, else the registered runtime when it exists (Windows) or the system's
// runtime (Linux). Tells which found it (kNone when none did).
RuntimeHomeRule FindRuntimeNearLauncher(const LaunchHost& host, const std::string& executablePath,
                                        const RuntimeSearchSystem& system, std::string* path);

// |executablePath| without its last two components; empty when it has fewer than two
// separators.
std::string GetApplicationHome(const LaunchHost& host, const std::string& executablePath);

// The "JavaHome" of the runtime registered under Software\JavaSoft\Java Runtime
// Environment whose "CurrentVersion" is 1.3 or later.
bool ReadRegisteredRuntimeHome(const LaunchHost& host, const RuntimeSearchSystem& system,
                               std::string* path);

// The same under the keys of Java 9 and later, Software\JavaSoft\JRE and then
// Software\JavaSoft\JDK, whose "CurrentVersion" is a version such as 9, 17 or 21.0.2: the
// first that names an existing home.
bool ReadModernRegisteredRuntimeHome(const LaunchHost& host, const RuntimeSearchSystem& system,
                                     std::string* path);

// True for a version text "major.minor..." of 1.3 or later. Major and minor are the
// leading digits of the text before and after the first '.'; none gives 0.
bool IsSupportedRuntimeVersion(const std::string& version);

// True for a version text of the keys of Java 9 and later: leading digits giving 9 or
// more ("9", "17", "21.0.2"), or a text IsSupportedRuntimeVersion accepts.
bool IsSupportedModernRuntimeVersion(const std::string& version);

#endif  // ZANDREL_LAUNCHER_VM_RUNTIME_HOME_H_
