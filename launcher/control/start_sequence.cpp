#include "launcher/control/start_sequence.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "launcher/control/launch_configuration.h"
#include "launcher/platform/platform.h"
#include "launcher/vm/host_system.h"
#include "launcher/vm/java_launcher.h"

const char kServerMainClass[] = "com.quorbel.kvd.ZandrelServer";

namespace {

// At most this many counted keywords reach the count: "start" and "console". More would
// make the count cover entries past "-console".
const int kLargestCommandCount = 3;

void AppendArchives(const std::string& entry, const char* pattern,
                    const DirectoryLister& listDirectory,
                    std::string* output) {
  for (const std::string& name : listDirectory(JoinHostPath(entry, pattern))) {
    output->append(JoinHostPath(entry, name)).append(1, hostSystem->classPathSeparator);
  }
}

// The VM launcher keeps pointers into the vector, so its texts live until the process
// ends; they are held here rather than leaked.
std::vector<std::unique_ptr<char[]>> keptTexts;
std::vector<std::unique_ptr<char*[]>> keptVectors;

char* KeepText(const std::string& text) {
  keptTexts.emplace_back(new char[text.size() + 1]);
  std::memcpy(keptTexts.back().get(), text.c_str(), text.size() + 1);
  return keptTexts.back().get();
}

const std::string* FindSetting(const LaunchSettings& settings, const char* key) {
  auto setting = settings.find(key);
  return setting == settings.end() ? nullptr : &setting->second;
}

// A token that opened with a double quote: up to the next quote, both quotes dropped.
size_t ReadQuotedToken(const std::string& text, size_t i, std::string* token) {
  size_t close = text.find('"', i + 1);
  size_t end = close == std::string::npos ? text.size() : close;
  token->assign(text, i + 1, end - i - 1);
  return close == std::string::npos ? end : close + 1;
}

// Any other token: up to the next blank; unescaped quotes inside keep blanks in the
// token and stay in it.
size_t ReadPlainToken(const std::string& text, size_t i, std::string* token) {
  bool quoted = false;
  size_t start = i;
  for (; i < text.size(); ++i) {
    char c = text[i];
    bool escaped = i > start && text[i - 1] == '\\';
    if (c == '"' && !escaped)
      quoted = !quoted;
    else if (c == ' ' && !quoted)
      break;
  }
  token->assign(text, start, i - start);
  return i < text.size() ? i + 1 : i;
}

}  // namespace

std::string ExpandClassPath(const std::string& classPath, const std::string& launcherDirectory) {
  return ExpandClassPath(classPath, launcherDirectory, ListDirectory);
}

std::string ExpandClassPath(const std::string& classPath, const std::string& launcherDirectory,
                            const DirectoryLister& listDirectory) {
  std::string output;
  size_t start = 0;
  while (start <= classPath.size()) {
    size_t end = classPath.find(';', start);
    if (end == std::string::npos) end = classPath.size();
    std::string entry = classPath.substr(start, end - start);
    if (!entry.empty()) {
      entry = HostPathFromConfiguration(entry, launcherDirectory);
      output.append(entry).append(1, hostSystem->classPathSeparator);
      AppendArchives(entry, "*.jar", listDirectory, &output);
      AppendArchives(entry, "*.zip", listDirectory, &output);
    }
    start = end + 1;
  }
  if (!output.empty()) output.pop_back();
  return output;
}

std::vector<std::string> SplitVmArguments(const std::string& text) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (true) {
    while (i < text.size() && static_cast<signed char>(text[i]) <= 32) ++i;
    if (i >= text.size()) break;
    std::string token;
    i = text[i] == '"' ? ReadQuotedToken(text, i, &token) : ReadPlainToken(text, i, &token);
    tokens.push_back(token);
  }
  return tokens;
}

VmArgumentVector BuildVmArgumentVector(int commandCount, const char* programName,
                                       const std::string& vmArguments,
                                       const std::string& expandedClassPath) {
  std::vector<std::string> tokens = SplitVmArguments(vmArguments);
  std::vector<char*> entries;
  entries.push_back(KeepText(programName != nullptr ? programName : ""));
  for (const std::string& token : tokens) entries.push_back(KeepText(token));
  entries.push_back(KeepText("-Djava.class.path=" + expandedClassPath));
  entries.push_back(KeepText(kServerMainClass));
  entries.push_back(KeepText("-console"));
  entries.push_back(nullptr);

  VmArgumentVector result;
  int counted = commandCount < kLargestCommandCount ? commandCount : kLargestCommandCount;
  result.count = counted + static_cast<int>(tokens.size()) + 1;
  result.configuredWords = static_cast<int>(tokens.size());
  keptVectors.emplace_back(new char*[entries.size()]);
  result.vector = keptVectors.back().get();
  std::memcpy(result.vector, entries.data(), entries.size() * sizeof(char*));
  return result;
}

std::string NormalizeClassPath(const std::string& classPath) {
  std::string entries = ReplaceAll(classPath, ",", ";");
  return hostSystem->windows ? ReplaceAll(entries, "/", "\\") : ReplaceAll(entries, "\\", "/");
}

int StartServer(const LauncherState& state, char** argv) {
  std::string path;
  if (!LocateLaunchConfiguration(&path)) return 2;
  LaunchSettings settings;
  LoadLaunchConfiguration(path, &settings);
  VmLaunch launch;
  const std::string* javaHome = FindSetting(settings, "java.home");
  if (javaHome != nullptr) std::printf("%s\n", javaHome->c_str());
  launch.runtimeSearch = LauncherRuntimeSearchInputs(
      state.directory, javaHome ? std::optional<std::string>(*javaHome) : std::nullopt);
  launch.startSignal.noHangup = state.commandLine.noHangup;
  launch.startSignal.eventName = state.commandLine.startEventName.value_or("");
  std::string vmArguments;
  if (const std::string* value = FindSetting(settings, "java.args")) {
    vmArguments = *value;
    std::printf("%s\n", value->c_str());
  }
  std::string classPath;
  if (const std::string* value = FindSetting(settings, "java.class.path")) {
    classPath = *value;
    std::printf("%s\n", value->c_str());
  }
  std::fflush(stdout);
  VmArgumentVector arguments =
      BuildVmArgumentVector(state.commandLine.count, argv[0], vmArguments,
                            ExpandClassPath(NormalizeClassPath(classPath), state.directory));
  launch.configuredWords = arguments.configuredWords;
  return JavaLauncherMain(&launch, arguments.count, arguments.vector);
}
