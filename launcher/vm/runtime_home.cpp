/*
 * Finds the home directory of a Java runtime by trying an ordered list of rules, one list for
 * Windows and one for Linux, and stopping at the first that succeeds. The rules share one
 * RuntimeSearchInputs, read what they need from it and write the home they found to an output
 * string. File, PATH and registry lookups go through the RuntimeSearchSystem the inputs point to,
 * so that pointer must be set before a search starts. Configured homes come first, then JAVA_HOME,
 * then the launcher's own directory, and last what is registered or installed on the system.
 */
#include "launcher/vm/runtime_home.h"

#include <cstdio>
#include <cstdlib>

#include "launcher/platform/platform.h"
#include "launcher/vm/debug_trace.h"
#include "launcher/vm/host_system.h"
#include "launcher/vm/path_buffer.h"

namespace {

const char kRuntimeKey[] = "Software\\JavaSoft\\Java Runtime Environment";
// Where Java 9 and 10 register their runtimes, then where later development kits do.
const char* const kModernRuntimeKeys[] = {"Software\\JavaSoft\\JRE", "Software\\JavaSoft\\JDK"};
const char kSystemDefaultRuntime[] = "/usr/lib/jvm/default-java";

// Adds nothing to its base, whose methods further down already ask the real platform.
class PlatformSearchSystem : public RuntimeSearchSystem {};

// The leading decimal digits of |text| as a number, 0 when there are none. Clamped so a
// long run of digits cannot overflow.
int LeadingNumber(const char* text) {
  int value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    // The largest value that passes the test is 99999, which becomes at most 999999. "1234567"
    // gives 123456: the seventh digit is read but dropped.
    if (value < 100000) value = value * 10 + (*text - '0');
  }
  return value;
}

// What the Windows trace does not say, the Linux one does: which home was picked, and why.
void TracePick(const LaunchHost& host, const std::string& home, const std::string& reason) {
  if (!host.system.windows)
    TraceLine(host.debug, stdout, "Runtime home is %s, from %s\n", home.c_str(), reason.c_str());
}

// Looks for the runtime's library through PathFound, which has the path length limit.
// HomeIfRuntime looks for the runtime's program through PathExists instead, so a directory can
// pass one test and fail the other.
bool IsHomeOfRuntime(const LaunchHost& host, const RuntimeSearchSystem& system,
                     const std::string& home) {
  return system.PathFound(JoinHostPath(host.system, home, host.system.runtimeLibrary));
}

// An empty result means that no runtime was found, and ConfiguredRule takes it as the sign to give
// up its turn. The length limit is not applied here but by ChooseRuntimeHome, on the final result.
std::string HomeIfRuntime(const LaunchHost& host, const RuntimeSearchSystem& system,
                          const std::string& home) {
  return system.PathExists(JoinHostPath(host.system, home, host.system.runtimeProgram))
             ? home
             : std::string();
}

// The Linux stand-in for the registry: the system's default runtime, or the runtime that
// "java" on PATH belongs to (its program lies in <home>/bin).
bool FindSystemRuntime(const LaunchHost& host, const RuntimeSearchSystem& system,
                       std::string* path) {
  if (IsHomeOfRuntime(host, system, kSystemDefaultRuntime)) {
    *path = kSystemDefaultRuntime;
    TracePick(host, *path, "the system's default runtime");
    return true;
  }
  std::string program;
  if (!system.FindProgramOnPath("java", &program)) {
    TraceLine(host.debug, stderr, "No java on PATH\n");
    return false;
  }
  // A program found as "/opt/jdk/bin/java" gives "/opt/jdk". One found as "/usr/bin/java" gives
  // "/usr", which the library test then accepts or turns away.
  std::string home = GetApplicationHome(host, program);
  if (home.empty() || !IsHomeOfRuntime(host, system, home)) {
    TraceLine(host.debug, stderr, "java on PATH (%s) belongs to no runtime\n", program.c_str());
    return false;
  }
  *path = home;
  TracePick(host, *path, "java on PATH (" + program + ")");
  return true;
}

// One key of Java 9 and later: its CurrentVersion's subkey's JavaHome, when that exists.
// Says on standard output what the key gave, keeping the older key's lines together.
bool ReadModernRuntimeKey(const LaunchHost& host, const RuntimeSearchSystem& system,
                          const std::string& key, std::string* path) {
  if (!system.RegistryKeyExists(key)) {
    TraceLine(host.debug, stdout, "Error opening registry key '%s'\n", key.c_str());
    return false;
  }
  std::string version;
  if (!system.ReadRegistryString(key, "CurrentVersion", &version)) {
    TraceLine(host.debug, stdout, "Failed reading value of registry key:\n\t%s\\CurrentVersion\n",
              key.c_str());
    return false;
  }
  // The version becomes part of a key path below, so it has to read as a version number first.
  if (!IsSupportedModernRuntimeVersion(version)) {
    TraceLine(host.debug, stdout,
              "Registry key '%s\\CurrentVersion'\nhas value '%s', which is no Java version\n",
              key.c_str(), version.c_str());
    return false;
  }
  std::string subkey = key + "\\" + version;
  std::string home;
  if (!system.ReadRegistryString(subkey, "JavaHome", &home)) {
    TraceLine(host.debug, stdout, "Failed reading value of registry key:\n\t%s\\JavaHome\n",
              subkey.c_str());
    return false;
  }
  // An entry can outlive the directory it names. Refusing it here lets
  // ReadModernRegisteredRuntimeHome go on to the next key.
  if (!system.PathFound(home)) {
    TraceLine(host.debug, stdout, "Registry key '%s\\JavaHome' names %s, which does not exist\n",
              subkey.c_str(), home.c_str());
    return false;
  }
  TraceLine(host.debug, stdout, "Registry key '%s\\JavaHome' names %s\n", subkey.c_str(),
            home.c_str());
  *path = home;
  return true;
}

// A rule tries one source: the rule with the home in |path|, or kNone.
using SearchRule = RuntimeHomeRule (*)(const RuntimeSearchInputs& inputs, std::string* path);

// A chosenHome that is not empty ends the search at once, without a disk lookup here. Otherwise
// ChooseRuntimeHome decides, and when it finds nothing the search moves on to JAVA_HOME, even if
// java.home was set.
RuntimeHomeRule ConfiguredRule(const RuntimeSearchInputs& inputs, std::string* path) {
  if (!inputs.chosenHome.empty()) {
    *path = inputs.chosenHome;
    TracePick(inputs.host, *path, "jvm.config");
    return RuntimeHomeRule::kConfigured;
  }
  // Null tells ChooseRuntimeHome that there is no java.home setting, which makes it look beside
  // the launcher. A setting that is present but empty still counts as a setting.
  const std::string* javaHome = inputs.javaHomeSetting ? &*inputs.javaHomeSetting : nullptr;
  std::string home =
      ChooseRuntimeHome(inputs.host, javaHome, inputs.launcherDirectory, *inputs.system);
  if (home.empty()) return RuntimeHomeRule::kNone;
  *path = home;
  TracePick(
      inputs.host, *path,
      javaHome != nullptr ? "java.home in jvm.config" : "the jre directory beside the launcher's");
  return RuntimeHomeRule::kConfigured;
}

// JAVA_HOME, or JAVA_HOME\jre when that exists. Passed over when JAVA_HOME is unset (on
// Linux also when empty), names nothing, or leaves no room for "\jre" in a path buffer.
RuntimeHomeRule JavaHomeRule(const RuntimeSearchInputs& inputs, std::string* path) {
  if (!inputs.javaHomeVariable) return RuntimeHomeRule::kNone;
  const std::string& home = *inputs.javaHomeVariable;
  // A shell's "JAVA_HOME=" leaves the variable set but empty, which names no runtime.
  if (home.empty() && !inputs.host.system.windows) return RuntimeHomeRule::kNone;
  // The length is checked before any lookup, so a JAVA_HOME that is too long is refused even if it
  // has no jre directory. Of the 260 bytes, one is the terminator and four are the separator and
  // "jre", which leaves 255 for JAVA_HOME.
  std::string jre = JoinHostPath(inputs.host.system, home, "jre");
  // Refused rather than shortened: a cut path would name some other directory.
  if (!FitsPathBuffer(jre)) return RuntimeHomeRule::kNone;
  if (!inputs.system->PathFound(home)) return RuntimeHomeRule::kNone;
  *path = inputs.system->PathFound(jre) ? jre : home;
  TracePick(inputs.host, *path, "JAVA_HOME");
  return RuntimeHomeRule::kJavaHome;
}

// Two levels above the executable, or the jre directory there.
RuntimeHomeRule ApplicationHomeRule(const RuntimeSearchInputs& inputs, std::string* path) {
  const LaunchHost& host = inputs.host;
  TraceLine(host.debug, stderr, "Prog is: %s\n", inputs.executablePath.c_str());
  std::string home = GetApplicationHome(host, inputs.executablePath);
  TraceLine(host.debug, stderr, "GetApplicationHome: %s\n", home.c_str());
  if (home.empty()) return RuntimeHomeRule::kNone;
  const RuntimeSearchSystem& system = *inputs.system;
  // The home itself is tried before its jre directory, so when both hold the runtime library the
  // outer one wins.
  if (IsHomeOfRuntime(host, system, home)) {
    *path = home;
    TraceLine(host.debug, stdout, "JRE path is %s\n", path->c_str());
    TracePick(host, *path, "the launcher's installation directory");
    return RuntimeHomeRule::kApplicationHome;
  }
  std::string jre = JoinHostPath(host.system, home, "jre");
  if (IsHomeOfRuntime(host, system, jre)) {
    *path = jre;
    TraceLine(host.debug, stdout, "JRE path is %s\n", path->c_str());
    TracePick(host, *path, "the jre directory beside the launcher's");
    return RuntimeHomeRule::kApplicationHome;
  }
  return RuntimeHomeRule::kNone;
}

// The registered runtime: the older key, then those of Java 9 and later. The last rule on
// Windows, so it says when nothing was found.
RuntimeHomeRule RegistryRule(const RuntimeSearchInputs& inputs, std::string* path) {
  const RuntimeSearchSystem& system = *inputs.system;
  std::string registered;
  const LaunchHost& host = inputs.host;
  // Both reads fill the same string. The older key may leave a home in it that PathFound then
  // turns away; the second read overwrites it when it succeeds and does its own PathFound check.
  // The output is written only after one of them has succeeded.
  if ((ReadRegisteredRuntimeHome(host, system, &registered) && system.PathFound(registered)) ||
      ReadModernRegisteredRuntimeHome(host, system, &registered)) {
    *path = registered;
    TraceLine(host.debug, stdout, "JRE path is %s\n", path->c_str());
    return RuntimeHomeRule::kRegistry;
  }
  TraceLine(host.debug, stderr, "Error: could not find java.dll\n");
  return RuntimeHomeRule::kNone;
}

RuntimeHomeRule SystemRule(const RuntimeSearchInputs& inputs, std::string* path) {
  return FindSystemRuntime(inputs.host, *inputs.system, path) ? RuntimeHomeRule::kSystem
                                                              : RuntimeHomeRule::kNone;
}

// The rules of each host system, in the order they are tried.
const SearchRule kWindowsRules[] = {ConfiguredRule, JavaHomeRule, ApplicationHomeRule,
                                    RegistryRule};
const SearchRule kLinuxRules[] = {ConfiguredRule, JavaHomeRule, ApplicationHomeRule, SystemRule};
constexpr size_t kRuleCount = sizeof kWindowsRules / sizeof kWindowsRules[0];
// TryRules uses one count for both lists, so a shorter Linux list would be read past its end and a
// longer one would lose its last rules.
static_assert(sizeof kLinuxRules / sizeof kLinuxRules[0] == kRuleCount, "one list per system");
// The rules that look beside the launcher and then at the system: the list's last two.
constexpr size_t kFirstRuleNearLauncher = 2;

const SearchRule* HostRules(const HostSystem& host) {
  return host.windows ? kWindowsRules : kLinuxRules;
}

// The list order is the order of precedence, since the first rule that returns something other
// than kNone ends the loop. Starting at 0 runs all four rules; starting at 2 leaves out the
// configured home and JAVA_HOME.
RuntimeHomeRule TryRules(size_t first, const RuntimeSearchInputs& inputs, std::string* path) {
  const SearchRule* rules = HostRules(inputs.host.system);
  for (size_t i = first; i < kRuleCount; ++i) {
    RuntimeHomeRule rule = rules[i](inputs, path);
    if (rule != RuntimeHomeRule::kNone) return rule;
  }
  return RuntimeHomeRule::kNone;
}

}  // namespace

bool RuntimeSearchSystem::PathExists(const std::string& path) const {
  // The leading :: picks the free function. Without it the name would resolve to this method,
  // which would call itself without end.
  return ::PathExists(path);
}

bool RuntimeSearchSystem::PathFound(const std::string& path) const {
  return PathFoundWithinLimit(path);
}

bool RuntimeSearchSystem::FindProgramOnPath(const std::string& name, std::string* path) const {
  return ::FindProgramOnPath(name, path);
}

bool RuntimeSearchSystem::RegistryKeyExists(const std::string& keyPath) const {
  ScopedRegistryKey key(OpenLocalMachineKey(keyPath));
  return key.get() != nullptr;
}

bool RuntimeSearchSystem::ReadRegistryString(const std::string& keyPath,
                                             const std::string& valueName,
                                             std::string* value) const {
  ScopedRegistryKey key(OpenLocalMachineKey(keyPath));
  // The null test comes first so that a key that could not be opened is never read.
  return key.get() != nullptr &&
         ::ReadRegistryString(key.get(), valueName, kPathBufferSize, value);
}

const RuntimeSearchSystem& PlatformRuntimeSearchSystem() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference or its address.
  static const PlatformSearchSystem system;
  return system;
}

// Leaves host, system and chosenHome as RuntimeSearchInputs initializes them; a caller that needs
// other values sets them before searching.
RuntimeSearchInputs LauncherRuntimeSearchInputs(const std::string& launcherDirectory,
                                                std::optional<std::string> javaHomeSetting) {
  RuntimeSearchInputs inputs;
  inputs.javaHomeSetting = std::move(javaHomeSetting);
  inputs.launcherDirectory = launcherDirectory;
  // Not knowing the executable's path is no error: an empty path makes GetApplicationHome return
  // an empty home, and ApplicationHomeRule then passes its turn.
  if (!GetExecutablePath(&inputs.executablePath)) inputs.executablePath.clear();
  // getenv returns null for an unset variable, and javaHomeVariable then stays without a value.
  // JavaHomeRule relies on this to tell unset from empty.
  if (const char* javaHome = std::getenv("JAVA_HOME")) inputs.javaHomeVariable = javaHome;
  return inputs;
}

RuntimeSearchResult SearchRuntimeHome(const RuntimeSearchInputs& inputs) {
  RuntimeSearchResult result;
  result.rule = TryRules(0, inputs, &result.home);
  if (result.rule == RuntimeHomeRule::kNone) result.home.clear();
  return result;
}

// On failure |path| keeps its old content, and the message is printed whether or not tracing is
// on.
bool LocateRuntimeHome(const RuntimeSearchInputs& inputs, std::string* path) {
  RuntimeSearchResult result = SearchRuntimeHome(inputs);
  if (result.rule != RuntimeHomeRule::kNone) {
    *path = result.home;
    return true;
  }
  std::fprintf(stderr, "Error: could not find JRE\n");
  return false;
}

std::string ChooseRuntimeHome(const LaunchHost& host, const std::string* javaHome,
                              const std::string& launcherDirectory,
                              const RuntimeSearchSystem& system) {
  const HostSystem& conventions = host.system;
  std::string home;
  if (javaHome != nullptr) {
    std::string base = HostPathFromConfiguration(conventions, *javaHome, launcherDirectory);
    std::string jre = JoinHostPath(conventions, base, "jre");
    // The mere existence of a jre directory settles which of the two is tested. If it exists but
    // lacks the program, the result is empty even when the base directory has one.
    home = system.PathExists(jre) ? HomeIfRuntime(host, system, jre)
                                  : HomeIfRuntime(host, system, base);
  } else {
    std::string parent = JoinHostPath(conventions, launcherDirectory, "..");
    home = HomeIfRuntime(host, system, JoinHostPath(conventions, parent, "jre"));
  }
  // A home too long for the buffer counts as not found, which lets the later rules run.
  return FitsPathBuffer(home) ? home : std::string();
}

// Cuts the last two parts off the path: "/opt/app/bin/launcher" has its last two separators at 12
// and 8, and the first 8 characters are "/opt/app". With fewer than two separators the result is
// empty, and so it is for "/bin/java", where the second one is at 0.
std::string GetApplicationHome(const LaunchHost& host, const std::string& executablePath) {
  char separator = host.system.separator;
  size_t fileSlash = executablePath.rfind(separator);
  // The test for 0 must come before the next search, because fileSlash - 1 would wrap around to
  // npos and search the whole string again.
  if (fileSlash == std::string::npos || fileSlash == 0) return std::string();
  size_t directorySlash = executablePath.rfind(separator, fileSlash - 1);
  if (directorySlash == std::string::npos) return std::string();
  return executablePath.substr(0, directorySlash);
}

// Fills in just the fields that the last two rules read. The pointer to |system| is used only
// during this call.
RuntimeHomeRule FindRuntimeNearLauncher(const LaunchHost& host, const std::string& executablePath,
                                        const RuntimeSearchSystem& system, std::string* path) {
  RuntimeSearchInputs inputs;
  inputs.host = host;
  inputs.executablePath = executablePath;
  inputs.system = &system;
  return TryRules(kFirstRuleNearLauncher, inputs, path);
}

// Accepts 1.3 and later in dotted form: "1.8" passes by its minor number and "11.0" by its major
// one, while "1.2" fails. A version without a dot, such as "17", is refused here.
bool IsSupportedRuntimeVersion(const std::string& version) {
  size_t dot = version.find('.');
  if (dot == std::string::npos) return false;
  int major = LeadingNumber(version.c_str());
  int minor = LeadingNumber(version.c_str() + dot + 1);
  return major > 1 || (major == 1 && minor >= 3);
}

// Also takes versions without a dot from 9 on, so "17" passes. "1.8" starts with 1 and is left to
// the older test, which accepts it.
bool IsSupportedModernRuntimeVersion(const std::string& version) {
  return LeadingNumber(version.c_str()) >= 9 || IsSupportedRuntimeVersion(version);
}

// Returns the home as registered, without checking that it exists; RegistryRule does that. |path|
// is written only once every required value has been read.
bool ReadRegisteredRuntimeHome(const LaunchHost& host, const RuntimeSearchSystem& system,
                               std::string* path) {
  if (!system.RegistryKeyExists(kRuntimeKey)) {
    TraceLine(host.debug, stderr, "Error opening registry key '%s'\n", kRuntimeKey);
    return false;
  }
  std::string version;
  if (!system.ReadRegistryString(kRuntimeKey, "CurrentVersion", &version)) {
    TraceLine(host.debug, stderr, "Failed reading value of registry key:\n\t%s\\CurrentVersion\n",
              kRuntimeKey);
    return false;
  }
  if (!IsSupportedRuntimeVersion(version)) {
    TraceLine(host.debug, stderr,
              "Registry key '%s\\CurrentVersion'\nhas value '%s', but '%d.%d' or greater is "
              "required.\n",
              kRuntimeKey, version.c_str(), 1, 3);
    return false;
  }
  // Each version has its own subkey, so a CurrentVersion of "1.8" leads to the key's subkey "1.8",
  // where JavaHome is read.
  std::string subkey = std::string(kRuntimeKey) + "\\" + version;
  if (!system.RegistryKeyExists(subkey)) {
    TraceLine(host.debug, stderr, "Error opening registry key '%s\\%s'\n", kRuntimeKey,
              version.c_str());
    return false;
  }
  std::string home;
  if (!system.ReadRegistryString(subkey, "JavaHome", &home)) {
    TraceLine(host.debug, stderr, "Failed reading value of registry key:\n\t%s\\%s\\JavaHome\n",
              kRuntimeKey, version.c_str());
    return false;
  }
  *path = home;
  // MicroVersion serves the trace alone, so failing to read it gives a warning and does not undo
  // the home already found.
  if (host.debug) {
    std::string micro;
    if (!system.ReadRegistryString(subkey, "MicroVersion", &micro)) {
      std::printf("Warning: Can't read MicroVersion\n");
      micro.clear();
    }
    std::printf("Version major.minor.micro = %s.%s\n", version.c_str(), micro.c_str());
  }
  return true;
}

bool ReadModernRegisteredRuntimeHome(const LaunchHost& host, const RuntimeSearchSystem& system,
                                     std::string* path) {
  // The JRE key is tried before the JDK key, and the first with a usable home wins. A key that
  // fails leaves |path| unchanged.
  for (const char* key : kModernRuntimeKeys) {
    if (ReadModernRuntimeKey(host, system, key, path)) return true;
  }
  return false;
}
