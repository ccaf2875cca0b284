// Chooses the Java runtime that the launch configuration asks for.
#ifndef ZANDREL_LAUNCHER_CONTROL_RUNTIME_DISCOVERY_H_
#define ZANDREL_LAUNCHER_CONTROL_RUNTIME_DISCOVERY_H_

#include <string>

// The runtime home for the settings: "java.home" (or its "jre" directory), or the "jre"
// directory beside the launcher directory when "java.home" is not set. Empty when none
// is usable. A home of 260 characters or more is not usable: it could not be passed on.
std::string ChooseRuntimeHome(const std::string* javaHome, const std::string& directory);

// Reads launchSettings and launcherDirectory, prints the "java.home" value when set and
// fills configuredRuntimeHome.
void FindJavaRuntime();

#endif  // ZANDREL_LAUNCHER_CONTROL_RUNTIME_DISCOVERY_H_
