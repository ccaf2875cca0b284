// Finds the Java runtime's home directory: the one the launch configuration chose, then
// JAVA_HOME, then the directories around the launcher's executable, then the runtime
// registered under HKEY_LOCAL_MACHINE. Every result is shorter than 260 bytes.
#ifndef ZANDREL_LAUNCHER_VM_RUNTIME_HOME_H_
#define ZANDREL_LAUNCHER_VM_RUNTIME_HOME_H_

#include <string>

// True with the home in |path|. False after "Error: could not find JRE\n" on standard
// error. A JAVA_HOME too long to take "\jre" within 260 bytes counts as unset.
bool LocateRuntimeHome(std::string* path);

// The launcher's application home (two levels above its executable) when it or its "jre"
// holds bin\java.dll, else the registered runtime when it exists.
bool FindRuntimeNearLauncher(std::string* path);

// |executablePath| without its last two components; empty when it has fewer than two
// backslashes.
std::string GetApplicationHome(const std::string& executablePath);

// The "JavaHome" of the registered runtime whose "CurrentVersion" is 1.3 or later.
bool ReadRegisteredRuntimeHome(std::string* path);

// True for a version text "major.minor..." of 1.3 or later. Major and minor are the
// leading digits of the text before and after the first '.'; none gives 0.
bool IsSupportedRuntimeVersion(const std::string& version);

#endif  // ZANDREL_LAUNCHER_VM_RUNTIME_HOME_H_
