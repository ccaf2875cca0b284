#include "launcher/control/launch_configuration.h"

#include <strings.h>

#include <cstdio>
#include <fstream>

#include "launcher/control/command_line.h"
#include "rules/properties_text.h"
#include "launcher/platform/platform.h"

std::string ReplaceAll(std::string text, const std::string& pattern,
                       const std::string& replacement) {
  if (pattern.empty()) return text;
  // Same result as searching again from the start after each replacement: text before
  // a hit holds no match, so a new one can begin at most pattern.size() - 1 before it.
  size_t from = 0;
  size_t hit;
  while ((hit = text.find(pattern, from)) != std::string::npos) {
    text.replace(hit, pattern.size(), replacement);
    from = hit >= pattern.size() - 1 ? hit - (pattern.size() - 1) : 0;
  }
  return text;
}

std::string TrimLeadingBlanks(const std::string& line) {
  size_t first = line.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : line.substr(first);
}

void ApplyLaunchConfigurationLine(const std::string& line, LaunchSettings* settings) {
  if (line.empty() || line[0] == '#') return;
  std::string setting = TrimLeadingBlanks(line);
  size_t equals = setting.find('=');
  if (equals == std::string::npos) return;
  settings->emplace(setting.substr(0, equals), setting.substr(equals + 1));
}

std::string PerExecutableConfigName(const std::string& executableFileName) {
  size_t dot = executableFileName.rfind('.');
  std::string name = executableFileName.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : executableFileName.substr(dot);
  size_t exe = name.find("exe");
  if (exe != std::string::npos) name.erase(exe);
  std::string joined = ReplaceAll(name + extension, ".exe", "_jvm.config");
  // Without a lower-case ".exe" the name can be the executable's own; take the name
  // without its extension instead, so the executable is never read as settings. A name
  // cut to nothing ("exe", "exe[") or to dots only would name the launcher's directory
  // or its parent, so it falls back the same way.
  bool namesADirectory = joined.find_first_not_of('.') == std::string::npos;
  if (namesADirectory || strcasecmp(joined.c_str(), executableFileName.c_str()) == 0) {
    joined = name + "_jvm.config";
  }
  return joined;
}

namespace {

std::string ExecutableFileName() {
  std::string executable;
  if (!GetExecutablePath(&executable)) return std::string();
  size_t last = executable.find_last_of("\\/");
  return last == std::string::npos ? executable : executable.substr(last + 1);
}

// A directory of that name is no configuration: it could not be read, and the launcher
// would start without settings and without a word.
bool IsConfigurationFile(const std::string& path) { return PathExists(path) && !IsDirectory(path); }

}  // namespace

std::string GetPerExecutableConfigPath() {
  std::string directory;
  GetLauncherDirectory(&directory);
  return directory + "\\" + PerExecutableConfigName(ExecutableFileName());
}

bool FindLaunchConfiguration(const std::string& directory, const std::string& executableFileName,
                             std::string* path) {
  std::string shared = directory + "\\..\\config\\jvm.config";
  if (IsConfigurationFile(shared)) {
    *path = shared;
    return true;
  }
  std::string own = directory + "\\" + PerExecutableConfigName(executableFileName);
  if (IsConfigurationFile(own)) {
    *path = own;
    return true;
  }
  return false;
}

bool LocateLaunchConfiguration(std::string* path) {
  std::string directory;
  GetLauncherDirectory(&directory);
  if (FindLaunchConfiguration(directory, ExecutableFileName(), path)) return true;
  std::fprintf(stderr, "Unable to locate jvm.config in config directory\n");
  return false;
}

bool LoadLaunchConfiguration(const std::string& path, LaunchSettings* settings) {
  std::ifstream file(NativeFilePath(path), std::ios::binary);
  if (!file) return false;
  std::string line;
  bool first = true;
  while (std::getline(file, line)) {
    // Only a carriage return before a line feed belongs to the line end.
    bool endedByLineFeed = !file.eof();
    if (endedByLineFeed && !line.empty() && line.back() == '\r') line.pop_back();
    // An editor's UTF-8 byte order mark would otherwise become part of the first key.
    if (first) line.erase(0, ByteOrderMarkLength(line));
    first = false;
    ApplyLaunchConfigurationLine(line, settings);
  }
  return true;
}
