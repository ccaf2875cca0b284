/*
 * Picks the Java home for the launch and publishes it in the launcher's globals. FindJavaRuntime
 * takes java.home from launchSettings, lets ChooseRuntimeHome test the candidates on disk, then
 * stores the home and the reason for it. The settings and launcherDirectory must therefore be
 * filled before it runs.
 */
#include "launcher/control/runtime_discovery.h"

#include <cstdio>
#include <cstring>

#include "launcher/control/launch_configuration.h"
#include "launcher/control/launcher_state.h"
#include "launcher/platform/platform.h"
#include "launcher/vm/host_system.h"

namespace {

std::string HomeIfRuntime(const std::string& home) {
  return PathExists(JoinHostPath(home, hostSystem->runtimeProgram)) ? home : std::string();
}

}  // namespace

std::string ChooseRuntimeHome(const std::string* javaHome, const std::string& directory) {
  std::string home;
  if (javaHome != nullptr) {
    std::string base = HostPathFromConfiguration(*javaHome, directory);
    std::string jre = JoinHostPath(base, "jre");
    // An existing jre directory settles the choice: if it lacks the runtime program the result is
    // empty, and base is not tried.
    home = PathExists(jre) ? HomeIfRuntime(jre) : HomeIfRuntime(base);
  } else {
    home = HomeIfRuntime(JoinHostPath(JoinHostPath(directory, ".."), "jre"));
  }
  return home.size() < sizeof configuredRuntimeHome ? home : std::string();
}

void FindJavaRuntime() {
  const std::string* javaHome = nullptr;
  auto setting = launchSettings.find("java.home");
  if (setting != launchSettings.end()) {
    javaHome = &setting->second;
    std::printf("%s\n", javaHome->c_str());
  }
  std::string home = ChooseRuntimeHome(javaHome, launcherDirectory);
  configuredRuntimeReason = home.empty()         ? ""
                            : javaHome != nullptr ? "java.home in jvm.config"
                                                  : "the jre directory beside the launcher's";
  // Clearing first supplies the terminating null, which copy does not write.
  std::memset(configuredRuntimeHome, 0, sizeof configuredRuntimeHome);
  home.copy(configuredRuntimeHome, sizeof configuredRuntimeHome - 1);
}
