/*
 * Finds out which Java version a runtime home holds by scanning the KEY=value lines of its
 * "release" text. The two parsers work on a string alone, while the two functions that take a host
 * build the file's path by that host's conventions and pass the text on to them. A home without a
 * readable file is an ordinary result: the record keeps its defaults, and the module check turns
 * to lib/modules.
 */
#include "launcher/vm/runtime_release.h"

#include "launcher/platform/platform.h"
#include "launcher/vm/host_system.h"

namespace {

// The leading decimal number of |text| from |at|; -1 when there is none.
int LeadingNumber(const std::string& text, size_t at) {
  int number = -1;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    // Checked before the multiplication, which keeps the result at 1000009 or less and so well
    // inside an int; a larger value counts as no number.
    if (number > 100000) return -1;
    number = (number < 0 ? 0 : number * 10) + (text[at] - '0');
  }
  return number;
}

}  // namespace

int ReleaseFeatureVersion(const std::string& releaseText) {
  const std::string key = "JAVA_VERSION=";
  size_t line = 0;
  while (line < releaseText.size()) {
    size_t end = releaseText.find('\n', line);
    if (end == std::string::npos) end = releaseText.size();
    if (releaseText.compare(line, key.size(), key) == 0) {
      size_t at = line + key.size();
      if (at < end && releaseText[at] == '"') ++at;
      int number = LeadingNumber(releaseText, at);
      // Java 8 and before count as "1.<version>".
      if (number == 1 && releaseText.compare(at, 2, "1.") == 0)
        number = LeadingNumber(releaseText, at + 2);
      return number > 0 ? number : 0;
    }
    line = end + 1;
  }
  return 0;
}

std::string ReleaseValue(const std::string& releaseText, const std::string& key) {
  const std::string prefix = key + "=";
  size_t line = 0;
  while (line < releaseText.size()) {
    size_t end = releaseText.find('\n', line);
    if (end == std::string::npos) end = releaseText.size();
    if (releaseText.compare(line, prefix.size(), prefix) == 0) {
      std::string value = releaseText.substr(line + prefix.size(), end - line - prefix.size());
      // The carriage return goes first, or a quoted value from a CRLF file would not end in its
      // quote and would keep both.
      if (!value.empty() && value.back() == '\r') value.pop_back();
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      return value;
    }
    line = end + 1;
  }
  return std::string();
}

RuntimeRelease ReadRuntimeRelease(const std::string& home, const HostSystem& host) {
  RuntimeRelease release;
  std::string text;
  if (!ReadWholeFile(JoinHostPath(host, home, "release"), &text)) return release;
  release.present = true;
  release.feature = ReleaseFeatureVersion(text);
  release.runtimeVersion = ReleaseValue(text, "JAVA_RUNTIME_VERSION");
  return release;
}

bool RuntimeHasModules(const std::string& home, const HostSystem& host) {
  std::string release;
  if (ReadWholeFile(JoinHostPath(host, home, "release"), &release) &&
      ReleaseFeatureVersion(release) >= 9)
    return true;
  // Also reached when the release file names a version below 9 or none, so either sign is enough.
  return FileStatusExists(JoinHostPath(host, JoinHostPath(host, home, "lib"), "modules"));
}
