// zandrel: starts, stops and queries the Zandrel server.
#include <cstdio>

#include "launcher/control/application_properties.h"
#include "launcher/control/command_line.h"
#include "launcher/control/launcher_state.h"
#include "launcher/control/server_watchdog.h"
#include "launcher/control/shutdown_client.h"
#include "launcher/control/start_sequence.h"
#include "launcher/vm/host_system.h"
#include "launcher/vm/launcher_exit_codes.h"

// Stop, status and usage return kLauncherExitNormal whatever they find; past the set-up, only
// StartServer supplies another code.
int main(int argc, char** argv) {
  LauncherState state;
  state.host = NativeLaunchHost();
  // Must come first: the properties are looked up from this directory.
  if (!GetLauncherDirectory(&state.directory)) {
    std::fprintf(stderr, "Unable to find the directory of the launcher's own executable\n");
    return kLauncherExitSetUpFailed;
  }
  state.commandLine = ParseCommandLine(argc, argv);
  // Read before the command is looked at, so a failure here ends even a usage request with the
  // set-up code.
  if (!ReadApplicationProperties(state.directory, &state.properties)) {
    return kLauncherExitSetUpFailed;
  }
  int exitCode = kLauncherExitNormal;
  switch (state.commandLine.command) {
    case Command::kStart:
      exitCode = StartServer(state, argv);
      break;
    case Command::kStop:
      // Sent before StopServer, which can block for several seconds while it waits for the ports
      // to close.
      ReportServiceStopping(state.host.system);
      StopServer(state.properties);
      break;
    case Command::kRestart:
      // Returns after a bounded wait even if a port still answers, and the start follows
      // regardless.
      StopServer(state.properties);
      exitCode = StartServer(state, argv);
      break;
    case Command::kStatus:
      ReportServerStatus(state.properties);
      break;
    case Command::kNone:
    case Command::kUsage:
      PrintCommandUsage();
      break;
  }
  std::fflush(stdout);
  return exitCode;
}
