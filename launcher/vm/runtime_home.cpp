#include "launcher/vm/runtime_home.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/control/launcher_state.h"
#include "launcher/platform/platform.h"
#include "launcher/vm/debug_trace.h"
#include "launcher/vm/host_system.h"
#include "launcher/vm/path_buffer.h"

namespace {

const char kRuntimeKey[] = "Software\\JavaSoft\\Java Runtime Environment";
const char kSystemDefaultRuntime[] = "/usr/lib/jvm/default-java";

// Closes a registry key on every path out of a scope.
class ScopedRegistryKey {
 public:
  explicit ScopedRegistryKey(void* key) : key_(key) {}
  ~ScopedRegistryKey() { CloseRegistryKey(key_); }
  ScopedRegistryKey(const ScopedRegistryKey&) = delete;
  ScopedRegistryKey& operator=(const ScopedRegistryKey&) = delete;
  void* get() const { return key_; }

 private:
  void* key_;
};

// The leading decimal digits of |text| as a number, 0 when there are none. Clamped so a
// long run of digits cannot overflow.
int LeadingNumber(const char* text) {
  int value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    if (value < 100000) value = value * 10 + (*text - '0');
  }
  return value;
}

// JAVA_HOME, or JAVA_HOME\jre when that exists. False when JAVA_HOME is unset, names
// nothing, or leaves no room for "\jre" in a path buffer.
bool ReadJavaHomeVariable(std::string* path) {
  const char* javaHome = std::getenv("JAVA_HOME");
  if (javaHome == nullptr) return false;
  std::string home = javaHome;
  std::string jre = JoinHostPath(home, "jre");
  // Refused rather than shortened: a cut path would name some other directory.
  if (!FitsPathBuffer(jre)) return false;
  if (!PathFoundWithinLimit(home)) return false;
  *path = PathFoundWithinLimit(jre) ? jre : home;
  return true;
}

// What the Windows trace does not say, the Linux one does: which home was picked, and why.
void TracePick(const std::string& home, const std::string& reason) {
  if (!hostSystem->windows)
    TraceLine(stdout, "Runtime home is %s, from %s\n", home.c_str(), reason.c_str());
}

bool IsHomeOfRuntime(const std::string& home) {
  return PathFoundWithinLimit(JoinHostPath(home, hostSystem->runtimeLibrary));
}

// The Linux stand-in for the registry: the system's default runtime, or the runtime that
// "java" on PATH belongs to (its program lies in <home>/bin).
bool FindSystemRuntime(std::string* path) {
  if (IsHomeOfRuntime(kSystemDefaultRuntime)) {
    *path = kSystemDefaultRuntime;
    TracePick(*path, "the system's default runtime");
    return true;
  }
  std::string program;
  if (!FindProgramOnPath("java", &program)) {
    TraceLine(stderr, "No java on PATH\n");
    return false;
  }
  std::string home = GetApplicationHome(program);
  if (home.empty() || !IsHomeOfRuntime(home)) {
    TraceLine(stderr, "java on PATH (%s) belongs to no runtime\n", program.c_str());
    return false;
  }
  *path = home;
  TracePick(*path, "java on PATH (" + program + ")");
  return true;
}

}  // namespace

RuntimeHomeRule FindRuntimeHome(std::string* path) {
  size_t configuredLength = strnlen(configuredRuntimeHome, sizeof configuredRuntimeHome - 1);
  if (configuredLength > 0) {
    path->assign(configuredRuntimeHome, configuredLength);
    TracePick(*path, configuredRuntimeReason.empty() ? "jvm.config" : configuredRuntimeReason);
    return RuntimeHomeRule::kConfigured;
  }
  if (ReadJavaHomeVariable(path)) {
    TracePick(*path, "JAVA_HOME");
    return RuntimeHomeRule::kJavaHome;
  }
  return FindRuntimeNearLauncherRule(path);
}

bool LocateRuntimeHome(std::string* path) {
  if (FindRuntimeHome(path) != RuntimeHomeRule::kNone) return true;
  std::fprintf(stderr, "Error: could not find JRE\n");
  return false;
}

std::string GetApplicationHome(const std::string& executablePath) {
  char separator = hostSystem->separator;
  size_t fileSlash = executablePath.rfind(separator);
  if (fileSlash == std::string::npos || fileSlash == 0) return std::string();
  size_t directorySlash = executablePath.rfind(separator, fileSlash - 1);
  if (directorySlash == std::string::npos) return std::string();
  return executablePath.substr(0, directorySlash);
}

bool FindRuntimeNearLauncher(std::string* path) {
  return FindRuntimeNearLauncherRule(path) != RuntimeHomeRule::kNone;
}

RuntimeHomeRule FindRuntimeNearLauncherRule(std::string* path) {
  std::string program;
  if (!GetExecutablePath(&program)) program.clear();
  TraceLine(stderr, "Prog is: %s\n", program.c_str());
  std::string home = GetApplicationHome(program);
  TraceLine(stderr, "GetApplicationHome: %s\n", home.c_str());
  if (!home.empty()) {
    if (IsHomeOfRuntime(home)) {
      *path = home;
      TraceLine(stdout, "JRE path is %s\n", path->c_str());
      TracePick(*path, "the launcher's installation directory");
      return RuntimeHomeRule::kApplicationHome;
    }
    if (IsHomeOfRuntime(JoinHostPath(home, "jre"))) {
      *path = JoinHostPath(home, "jre");
      TraceLine(stdout, "JRE path is %s\n", path->c_str());
      TracePick(*path, "the jre directory beside the launcher's");
      return RuntimeHomeRule::kApplicationHome;
    }
  }
  if (!hostSystem->windows) {
    return FindSystemRuntime(path) ? RuntimeHomeRule::kSystem : RuntimeHomeRule::kNone;
  }
  std::string registered;
  if (ReadRegisteredRuntimeHome(&registered) && PathFoundWithinLimit(registered)) {
    *path = registered;
    TraceLine(stdout, "JRE path is %s\n", path->c_str());
    return RuntimeHomeRule::kRegistry;
  }
  TraceLine(stderr, "Error: could not find java.dll\n");
  return RuntimeHomeRule::kNone;
}

bool IsSupportedRuntimeVersion(const std::string& version) {
  size_t dot = version.find('.');
  if (dot == std::string::npos) return false;
  int major = LeadingNumber(version.c_str());
  int minor = LeadingNumber(version.c_str() + dot + 1);
  return major > 1 || (major == 1 && minor >= 3);
}

bool ReadRegisteredRuntimeHome(std::string* path) {
  ScopedRegistryKey key(OpenLocalMachineKey(kRuntimeKey));
  if (key.get() == nullptr) {
    TraceLine(stderr, "Error opening registry key '%s'\n", kRuntimeKey);
    return false;
  }
  std::string version;
  if (!ReadRegistryString(key.get(), "CurrentVersion", kPathBufferSize, &version)) {
    TraceLine(stderr, "Failed reading value of registry key:\n\t%s\\CurrentVersion\n", kRuntimeKey);
    return false;
  }
  if (!IsSupportedRuntimeVersion(version)) {
    TraceLine(stderr,
              "Registry key '%s\\CurrentVersion'\nhas value '%s', but '%d.%d' or greater is "
              "required.\n",
              kRuntimeKey, version.c_str(), 1, 3);
    return false;
  }
  ScopedRegistryKey subkey(OpenRegistrySubkey(key.get(), version));
  if (subkey.get() == nullptr) {
    TraceLine(stderr, "Error opening registry key '%s\\%s'\n", kRuntimeKey, version.c_str());
    return false;
  }
  std::string home;
  if (!ReadRegistryString(subkey.get(), "JavaHome", kPathBufferSize, &home)) {
    TraceLine(stderr, "Failed reading value of registry key:\n\t%s\\%s\\JavaHome\n", kRuntimeKey,
              version.c_str());
    return false;
  }
  *path = home;
  if (launcherDebug) {
    std::string micro;
    if (!ReadRegistryString(subkey.get(), "MicroVersion", kPathBufferSize, &micro)) {
      std::printf("Warning: Can't read MicroVersion\n");
      micro.clear();
    }
    std::printf("Version major.minor.micro = %s.%s\n", version.c_str(), micro.c_str());
  }
  return true;
}
