// The launch configuration file jvm.config: where it is and the settings it holds.
#ifndef ZANDREL_LAUNCHER_CONTROL_LAUNCH_CONFIGURATION_H_
#define ZANDREL_LAUNCHER_CONTROL_LAUNCH_CONFIGURATION_H_

#include <map>
#include <string>

// Key to value; the first occurrence of a key in the file wins.
using LaunchSettings = std::map<std::string, std::string>;

// Replaces every occurrence of |pattern| in |text|, searching again from the start after
// each replacement.
std::string ReplaceAll(std::string text, const std::string& pattern,
                       const std::string& replacement);

// |line| from its first character that is not a space.
std::string TrimLeadingBlanks(const std::string& line);

// Applies one line (without its line end) to |settings|.
void ApplyLaunchConfigurationLine(const std::string& line, LaunchSettings* settings);

// The per-executable configuration file name for an executable file name
// ("zandrel.exe" gives "zandrel_jvm.config"). Never the executable itself, never empty
// and never dots only: such names become the extension-free, cut name with
// "_jvm.config" ("exe" gives "_jvm.config").
std::string PerExecutableConfigName(const std::string& executableFileName);

// The running executable's directory, "\", and its per-executable name.
std::string GetPerExecutableConfigPath();

// The configuration file a launcher named |executableFileName| in |directory| reads:
// directory\..\config\jvm.config, else its per-executable file beside it. False when
// neither exists; a directory at either place counts as none.
bool FindLaunchConfiguration(const std::string& directory, const std::string& executableFileName,
                             std::string* path);

// The configuration file to read; false (after the message) when there is none. A
// directory at either place counts as none.
bool LocateLaunchConfiguration(std::string* path);

// Reads |path| into |settings|; false when it cannot be opened.
bool LoadLaunchConfiguration(const std::string& path, LaunchSettings* settings);

#endif  // ZANDREL_LAUNCHER_CONTROL_LAUNCH_CONFIGURATION_H_
