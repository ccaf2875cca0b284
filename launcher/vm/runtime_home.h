// Finds the Java runtime's home directory: the one the launch configuration chose, then
// JAVA_HOME, then the directories around the launcher's executable, then the runtime
// registered under HKEY_LOCAL_MACHINE. Every result is shorter than 260 bytes.
#ifndef ZANDREL_LAUNCHER_VM_RUNTIME_HOME_H_
#define ZANDREL_LAUNCHER_VM_RUNTIME_HOME_H_

#include <string>

// The rule that found a runtime home, in the order they are tried.
enum class RuntimeHomeRule {
  kNone,
  kConfigured,       // the launch configuration's choice (java.home, or ..\jre)
  kJavaHome,         // the JAVA_HOME environment variable (or its jre)
  kApplicationHome,  // two levels above the executable (or its jre), holding bin\java.dll
  kRegistry,         // the runtime registered under HKEY_LOCAL_MACHINE
  kSystem,           // Linux: the system's default runtime, or that of java on PATH
};

// True with the home in |path|. False after "Error: could not find JRE\n" on standard
// error. A JAVA_HOME too long to take "\jre" within 260 bytes counts as unset.
bool LocateRuntimeHome(std::string* path);

// The same without the message, telling which rule found the home.
RuntimeHomeRule FindRuntimeHome(std::string* path);

// The launcher's application home (two levels above its executable) when it or its "jre"
// holds bin\java.dll, else the registered runtime when it exists.
bool FindRuntimeNearLauncher(std::string* path);
// The same, telling which of the two found it (kNone when neither).
RuntimeHomeRule FindRuntimeNearLauncherRule(std::string* path);

// |executablePath| without its last two components; empty when it has fewer than two
// backslashes.
std::string GetApplicationHome(const std::string& executablePath);

// The "JavaHome" of the registered runtime whose "CurrentVersion" is 1.3 or later.
bool ReadRegisteredRuntimeHome(std::string* path);

// True for a version text "major.minor..." of 1.3 or later. Major and minor are the
// leading digits of the text before and after the first '.'; none gives 0.
bool IsSupportedRuntimeVersion(const std::string& version);

#endif  // ZANDREL_LAUNCHER_VM_RUNTIME_HOME_H_
