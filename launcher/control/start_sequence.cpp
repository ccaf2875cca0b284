/*
 * Turns the launch configuration into a java style argument vector and runs the server's VM with
 * it in this process. StartServer drives the rest: it loads the settings, normalizes and then
 * expands the class path, splits the VM arguments, builds the vector and hands it to the VM
 * launcher. Normalizing has to come before expanding, because the expansion splits the list at the
 * ";" that replaces ",". The watchdog plan and the vector are locals of StartServer that the
 * launch refers to, so they must live until the VM launcher returns.
 */
#include "launcher/control/start_sequence.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "launcher/control/launch_configuration.h"
#include "launcher/control/server_watchdog.h"
#include "launcher/platform/path_list.h"
#include "launcher/platform/platform.h"
#include "launcher/vm/host_system.h"
#include "launcher/vm/java_launcher.h"
#include "launcher/vm/launcher_exit_codes.h"

const char kServerMainClass[] = "com.quorbel.kvd.ZandrelServer";

namespace {

// At most this many counted keywords reach the count: "start" and "console". More would
// make the count cover entries past "-console".
const int kLargestCommandCount = 3;

// The lister returns bare names, so each is joined to |entry| again. An entry that is itself a
// file, such as single.jar, makes a pattern below that file, which lists nothing.
void AppendArchives(const HostSystem& host, const std::string& entry, const char* pattern,
                    const DirectoryLister& listDirectory, std::string* output) {
  for (const std::string& name : listDirectory(JoinHostPath(host, entry, pattern))) {
    output->append(JoinHostPath(host, entry, name)).append(1, host.classPathSeparator);
  }
}

// A copy of |text| that |vector| owns: the VM launcher keeps pointers into it.
char* KeepText(VmArgumentVector* vector, const std::string& text) {
  // The characters lie in their own heap block, so the returned pointer stays good when |texts|
  // grows or the whole result is moved.
  vector->texts.emplace_back(new char[text.size() + 1]);
  std::memcpy(vector->texts.back().get(), text.c_str(), text.size() + 1);
  return vector->texts.back().get();
}

// Null tells a missing key from an empty value. The pointer leads into |settings|, so it holds
// only while that entry exists.
const std::string* FindSetting(const LaunchSettings& settings, const char* key) {
  auto setting = settings.find(key);
  return setting == settings.end() ? nullptr : &setting->second;
}

// A token that opened with a double quote: up to the next quote, both quotes dropped.
size_t ReadQuotedToken(const std::string& text, size_t i, std::string* token) {
  // A backslash does not escape a quote here. The next token may start right after the closing
  // quote: "q"rest gives q and rest.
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
    // An escaped quote does not switch |quoted|: in -Da="x\" y" the middle quote is passed over,
    // so the blank after it stays in the token.
    bool escaped = i > start && text[i - 1] == '\\';
    if (c == '"' && !escaped)
      quoted = !quoted;
    else if (c == ' ' && !quoted)
      break;
  }
  token->assign(text, start, i - start);
  // Steps over the blank that ended the token; at the end of the text there is none.
  return i < text.size() ? i + 1 : i;
}

}  // namespace

std::string ExpandClassPath(const std::string& classPath, const std::string& launcherDirectory,
                            const HostSystem& host) {
  return ExpandClassPath(classPath, launcherDirectory, ListDirectory, host);
}

std::string ExpandClassPath(const std::string& classPath, const std::string& launcherDirectory,
                            const DirectoryLister& listDirectory, const HostSystem& host) {
  std::string output;
  for (const std::string& written : PathListEntries(classPath)) {
    std::string entry = HostPathFromConfiguration(host, written, launcherDirectory);
    output.append(entry).append(1, host.classPathSeparator);
    AppendArchives(host, entry, "*.jar", listDirectory, &output);
    AppendArchives(host, entry, "*.zip", listDirectory, &output);
  }
  // Every entry and archive was written with a separator behind it, so exactly one is left over at
  // the end.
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
    // An empty token, written as "", is kept as an argument of its own.
    tokens.push_back(token);
  }
  return tokens;
}

VmArgumentVector BuildVmArgumentVector(int commandCount, const char* programName,
                                       const std::string& vmArguments,
                                       const std::string& expandedClassPath) {
  std::vector<std::string> tokens = SplitVmArguments(vmArguments);
  VmArgumentVector result;
  std::vector<char*> entries;
  entries.push_back(KeepText(&result, programName != nullptr ? programName : ""));
  for (const std::string& token : tokens) entries.push_back(KeepText(&result, token));
  entries.push_back(KeepText(&result, "-Djava.class.path=" + expandedClassPath));
  entries.push_back(KeepText(&result, kServerMainClass));
  entries.push_back(KeepText(&result, "-console"));
  entries.push_back(nullptr);

  int counted = commandCount < kLargestCommandCount ? commandCount : kLargestCommandCount;
  // With two tokens, a command count of 2 gives 2 + 2 + 1 = 5, which ends at the main class; 3
  // gives 6 and takes in "-console".
  result.count = counted + static_cast<int>(tokens.size()) + 1;
  result.configuredWords = static_cast<int>(tokens.size());
  result.entries.reset(new char*[entries.size()]);
  result.vector = result.entries.get();
  // The copy includes the closing null entry, which |count| leaves out.
  std::memcpy(result.vector, entries.data(), entries.size() * sizeof(char*));
  return result;
}

// On Windows lib,ext/a.jar becomes lib;ext\a.jar. On Linux the ";" stays as well, until
// ExpandClassPath writes the host's own separator.
std::string NormalizeClassPath(const std::string& classPath, const HostSystem& host) {
  std::string entries = ReplaceAll(classPath, ",", ";");
  return host.windows ? ReplaceAll(entries, "/", "\\") : ReplaceAll(entries, "\\", "/");
}

int StartServer(const LauncherState& state, char** argv) {
  std::string path;
  if (!LocateLaunchConfiguration(&path)) return kLauncherExitNotFound;
  LaunchSettings settings;
  LoadLaunchConfiguration(path, &settings);
  VmLaunch launch;
  launch.host = state.host;
  const std::string* javaHome = FindSetting(settings, "java.home");
  if (javaHome != nullptr) std::printf("%s\n", javaHome->c_str());
  launch.runtimeSearch = LauncherRuntimeSearchInputs(
      state.directory, javaHome ? std::optional<std::string>(*javaHome) : std::nullopt);
  launch.startSignal.noHangup = state.commandLine.noHangup;
  launch.startSignal.eventName = state.commandLine.startEventName.value_or("");
  WatchdogPlan watchdog = PlanServerWatchdog(state.host.system, state.properties, settings);
  // Holds |watchdog| by reference, which works because JavaLauncherMain is called while this
  // function's locals still exist.
  launch.startSignal.started = [&watchdog] { StartServerWatchdog(watchdog); };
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
  // Java's output does not pass through this stdio buffer, so without the flush it could appear
  // ahead of the settings printed above.
  std::fflush(stdout);
  const HostSystem& host = state.host.system;
  VmArgumentVector arguments = BuildVmArgumentVector(
      state.commandLine.count, argv[0], vmArguments,
      ExpandClassPath(NormalizeClassPath(classPath, host), state.directory, host));
  ReportLauncherStatus(watchdog, "Starting the server's VM");
  launch.configuredWords = arguments.configuredWords;
  return JavaLauncherMain(&launch, arguments.count, arguments.vector);
}
