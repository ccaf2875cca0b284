// What the launcher knows once it has read its command line and the server's
// application.properties: made in main and passed down to the commands.
#ifndef ZANDREL_LAUNCHER_CONTROL_LAUNCHER_STATE_H_
#define ZANDREL_LAUNCHER_CONTROL_LAUNCHER_STATE_H_

#include <string>

#include "launcher/control/command_line.h"
#include "launcher/vm/host_system.h"
#include "rules/properties_text.h"

struct LauncherState {
  // The conventions of the system main was built for; the trace switch is the VM
  // launcher's to read.
  LaunchHost host;
  // Drive and directory of the launcher's executable, without a trailing backslash.
  std::string directory;
  CommandLine commandLine;
  // The server's ports, addresses and shutdown word (never empty once read).
  ApplicationProperties properties;
};

#endif  // ZANDREL_LAUNCHER_CONTROL_LAUNCHER_STATE_H_
