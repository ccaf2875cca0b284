// Runs the embedded VM launcher on a vector given on the command line, the way the start
// sequence hands one over:
//   launcher_vm_driver [--home DIR] [--nohup] [--event NAME] [--configured N] -- PROGRAM [ARG...]
// --home gives the runtime home as the launch configuration would have chosen it, --nohup
// and --event set what "nohup" and "ntservice NAME" would, --configured says that only the
// first N arguments came from java.args (the rest are the launcher's own words). Exits
// with the launcher's status.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/vm/java_launcher.h"

int main(int argc, char** argv) {
  VmLaunch launch;
  launch.runtimeSearch = LauncherRuntimeSearchInputs("", std::nullopt);
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    std::string option = argv[i];
    if (option == "--home" && i + 1 < argc) {
      launch.runtimeSearch.chosenHome = argv[++i];
    } else if (option == "--nohup") {
      launch.startSignal.noHangup = true;
    } else if (option == "--configured" && i + 1 < argc) {
      launch.configuredWords = std::atoi(argv[++i]);
    } else if (option == "--event" && i + 1 < argc) {
      launch.startSignal.eventName = argv[++i];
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
  int status = JavaLauncherMain(&launch, argc - i, argv + i);
  std::fflush(stdout);
  return status;
}
