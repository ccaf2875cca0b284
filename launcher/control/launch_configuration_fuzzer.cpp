// Feeds arbitrary jvm.config files to the reader and its class path through the expansion,
// with a made-up directory listing so that no file system is searched. The file reader
// agrees with the line rules applied to the text; the expansion keeps every entry, each
// followed by its archives; the per-executable name never names the executable.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "launcher/control/launch_configuration.h"
#include "launcher/control/start_sequence.h"
#include "testsupport/fuzzing/fuzz_input.h"

namespace {

using Settings = std::map<std::string, std::string>;

// A directory whose name ends in a digit d holds d archives of each kind; others none.
std::vector<std::string> MadeUpListing(const std::string& pattern) {
  size_t separator = pattern.rfind('\\');
  std::string directory = pattern.substr(0, separator);
  std::string extension = pattern.substr(separator + 2);  // past "\*"
  std::vector<std::string> names;
  char last = directory.empty() ? 'x' : directory.back();
  int count = std::isdigit(static_cast<unsigned char>(last)) ? last - '0' : 0;
  for (int i = 0; i < count; ++i) names.push_back(std::string(1, 'a' + i) + extension);
  return names;
}

// The lines of |text| as the file reader sees them: a CR goes only before a LF.
Settings SettingsOfText(const std::string& text) {
  Settings settings;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    bool lineFeed = end != std::string::npos;
    std::string line = text.substr(start, lineFeed ? end - start : std::string::npos);
    if (lineFeed && !line.empty() && line.back() == '\r') line.pop_back();
    ApplyLaunchConfigurationLine(line, &settings);
    start = lineFeed ? end + 1 : text.size();
  }
  return settings;
}

void CheckExpansion(const std::string& classPath) {
  std::string expected;
  size_t start = 0;
  while (start <= classPath.size()) {
    size_t end = std::min(classPath.find(';', start), classPath.size());
    std::string entry = classPath.substr(start, end - start);
    if (!entry.empty()) {
      expected += entry + ";";
      for (const char* kind : {"\\*.jar", "\\*.zip"}) {
        for (const std::string& name : MadeUpListing(entry + kind)) {
          expected += entry + "\\" + name + ";";
        }
      }
    }
    start = end + 1;
  }
  if (!expected.empty()) expected.pop_back();
  // Windows conventions: entries are taken as written, whatever the launcher directory.
  if (ExpandClassPath(classPath, "", MadeUpListing, kWindowsHost) != expected) __builtin_trap();
}

void CheckPerExecutableName(const std::string& text) {
  std::string executable = text.substr(0, text.find('\0'));
  std::string name = PerExecutableConfigName(executable);
  if (strcasecmp(name.c_str(), executable.c_str()) == 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzzing::ScratchDirectory() + "/jvm.config";
  fuzzing::WriteFile(path, data, size);
  LaunchSettings settings;
  if (!LoadLaunchConfiguration(path, &settings)) __builtin_trap();
  std::string text(reinterpret_cast<const char*>(data), size);
  if (settings != SettingsOfText(text)) __builtin_trap();
  std::string classPath;
  auto found = settings.find("java.class.path");
  if (found != settings.end()) classPath = found->second;
  CheckExpansion(ReplaceAll(ReplaceAll(classPath, ",", ";"), "/", "\\"));
  CheckExpansion(text);
  CheckPerExecutableName(text);
  return 0;
}
