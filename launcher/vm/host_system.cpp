/*
 * Supplies the path rules of the chosen host system. Callers pass the conventions in, so either
 * system's paths can be built on any machine; only the native functions ask which system this is.
 */
#include "launcher/vm/host_system.h"

#include "launcher/platform/platform.h"

const HostSystem& NativeHostSystem() { return IsWindowsSystem() ? kWindowsHost : kLinuxHost; }

LaunchHost NativeLaunchHost() {
  LaunchHost host;
  host.system = NativeHostSystem();
  return host;
}

std::string JoinHostPath(const HostSystem& host, const std::string& base,
                         const std::string& relative) {
  return base + host.separator + relative;
}

std::string VmLibraryPath(const HostSystem& host, const std::string& home,
                          const std::string& vmType) {
  return JoinHostPath(host, JoinHostPath(host, JoinHostPath(host, home, host.vmDirectory), vmType),
                      host.vmLibrary);
}

std::string HostPathFromConfiguration(const HostSystem& host, const std::string& path,
                                      const std::string& launcherDirectory) {
  if (host.windows) return path;
  std::string native = path;
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  // Tested after the conversion, so \"\\opt\\jdk\" counts as absolute. An empty path stays empty
  // instead of turning into the launcher directory.
  if (native.empty() || native[0] == '/') return native;
  return launcherDirectory + "/" + native;
}
