// zandrel: starts, stops and queries the Zandrel server.
#include <cstdio>

#include "launcher/control/application_properties.h"
#include "launcher/control/command_line.h"
#include "launcher/control/launcher_state.h"
#include "launcher/control/shutdown_client.h"
#include "launcher/control/start_sequence.h"
#include "launcher/vm/host_system.h"

int main(int argc, char** argv) {
  UseNativeHostSystem();
  if (!GetLauncherDirectory(&launcherDirectory)) {
    std::fprintf(stderr, "Unable to find the directory of the launcher's own executable\n");
    return 1;
  }
  int count = argc;
  Command command = ParseCommandLine(&count, argv);
  commandCount = count;
  if (!ReadApplicationProperties()) return 1;
  int exitCode = 0;
  switch (command) {
    case Command::kStart:
      exitCode = StartServer(commandCount, argv);
      break;
    case Command::kStop:
      StopServer();
      break;
    case Command::kRestart:
      StopServer();
      exitCode = StartServer(commandCount, argv);
      break;
    case Command::kStatus:
      ReportServerStatus();
      break;
    case Command::kNone:
    case Command::kUsage:
      PrintCommandUsage();
      break;
  }
  std::fflush(stdout);
  return exitCode;
}
