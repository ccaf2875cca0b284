#include "launcher/control/runtime_discovery.h"

#include <cstdio>
#include <cstring>

#include "launcher/control/launch_configuration.h"
#include "launcher/control/launcher_state.h"
#include "launcher/platform/platform.h"

namespace {

std::string HomeIfRuntime(const std::string& home) {
  return PathExists(home + "\\bin\\java.exe") ? home : std::string();
}

}  // namespace

std::string ChooseRuntimeHome(const std::string* javaHome, const std::string& directory) {
  std::string home;
  if (javaHome != nullptr) {
    std::string jre = *javaHome + "\\jre";
    home = PathExists(jre) ? HomeIfRuntime(jre) : HomeIfRuntime(*javaHome);
  } else {
    home = HomeIfRuntime(directory + "\\..\\jre");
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
  std::memset(configuredRuntimeHome, 0, sizeof configuredRuntimeHome);
  home.copy(configuredRuntimeHome, sizeof configuredRuntimeHome - 1);
}
