/*
 * Keeps one constant table of conventions per system and a global pointer to the one in force,
 * which the path helpers read at each call. The switch therefore has to come before the first path
 * is built, as strings already made do not change.
 */
#include "launcher/vm/host_system.h"

#include "launcher/platform/platform.h"

const HostSystem kWindowsHost = {true,  '\\',      ';',   "bin\\java.exe", "bin\\java.dll",
                                 "bin", "jvm.dll", "i386"};
const HostSystem kLinuxHost = {false, '/',         ':',    "bin/java", "lib/libjava.so",
                               "lib", "libjvm.so", nullptr};

const HostSystem* hostSystem = &kWindowsHost;

void UseNativeHostSystem() { hostSystem = IsWindowsSystem() ? &kWindowsHost : &kLinuxHost; }

std::string JoinHostPath(const std::string& base, const std::string& relative) {
  return base + hostSystem->separator + relative;
}

std::string VmLibraryPath(const std::string& home, const std::string& vmType) {
  return JoinHostPath(JoinHostPath(JoinHostPath(home, hostSystem->vmDirectory), vmType),
                      hostSystem->vmLibrary);
}

std::string HostPathFromConfiguration(const std::string& path,
                                      const std::string& launcherDirectory) {
  if (hostSystem->windows) return path;
  std::string native = path;
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  // Tested after the slashes are turned, so \opt\jdk counts as absolute. An empty path stays empty
  // and does not become the launcher directory.
  if (native.empty() || native[0] == '/') return native;
  return launcherDirectory + "/" + native;
}
