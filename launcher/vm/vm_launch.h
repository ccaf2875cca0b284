// What the start sequence hands the embedded VM launcher besides the argument vector:
// the host's conventions, how to find the runtime and what to signal once the server has
// started.
#ifndef ZANDREL_LAUNCHER_VM_VM_LAUNCH_H_
#define ZANDREL_LAUNCHER_VM_VM_LAUNCH_H_

#include "launcher/vm/runtime_home.h"
#include "launcher/vm/start_signal.h"

struct VmLaunch {
  // The conventions of the run (main's) and its trace switch, which JavaLauncherMain also
  // sets when the environment asks; they replace runtimeSearch.host for the run.
  LaunchHost host;
  RuntimeSearchInputs runtimeSearch;
  StartSignal startSignal;
  // How many words of the vector after the program path came from the configuration;
  // the ones after them (the launcher's class path and main class) are never an option's
  // value. -1: every word.
  int configuredWords = -1;
};

#endif  // ZANDREL_LAUNCHER_VM_VM_LAUNCH_H_
