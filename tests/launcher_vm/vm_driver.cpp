// Runs the embedded VM launcher on a vector given on the command line, the way the start
// sequence hands one over:
//   launcher_vm_driver [--home DIR] [--nohup] [--event NAME] -- PROGRAM [ARG...]
// --home fills the configured runtime home, --nohup and --event set what "nohup" and
// "ntservice NAME" would. Exits with the launcher's status.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/control/launcher_state.h"
#include "launcher/vm/java_launcher.h"

int main(int argc, char** argv) {
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    std::string option = argv[i];
    if (option == "--home" && i + 1 < argc) {
      std::snprintf(configuredRuntimeHome, sizeof configuredRuntimeHome, "%s", argv[++i]);
    } else if (option == "--nohup") {
      noHangupMode = 1;
    } else if (option == "--event" && i + 1 < argc) {
      const char* name = argv[++i];
      startEventName = static_cast<char*>(std::malloc(std::strlen(name) + 1));
      std::strcpy(startEventName, name);
    } else {
      std::fprintf(stderr, "launcher_vm_driver: unknown option %s\n", argv[i]);
      return 100;
    }
  }
  if (i >= argc) {
    std::fprintf(stderr, "usage: launcher_vm_driver [options] -- PROGRAM [ARG...]\n");
    return 100;
  }
  ++i;
  int status = JavaLauncherMain(argc - i, argv + i);
  std::fflush(stdout);
  std::free(startEventName);
  return status;
}
