#include "launcher/vm/start_signal.h"

#include <cstdio>

#include "launcher/platform/platform.h"
#include "launcher/vm/debug_trace.h"

int NoHangupCtrlHandler(unsigned long eventType) {
  switch (eventType) {
    case 0:  // CTRL_C_EVENT
    case 2:  // CTRL_CLOSE_EVENT
    case 5:  // CTRL_LOGOFF_EVENT
    case 6:  // CTRL_SHUTDOWN_EVENT
      return 1;
    default:
      return 0;
  }
}

std::string ReadinessMessage(unsigned long processId) {
  return "READY=1\nMAINPID=" + std::to_string(processId) + "\n";
}

void SignalServerStarted(const LaunchHost& host, StartSignal* signal) {
  if (signal->noHangup) {
    TraceLine(host.debug, stderr, "set console control handler\n");
    // On Linux the terminal's Ctrl+C and the service manager's SIGTERM stay the VM's,
    // as they are for a plain java; only the hang-up is ignored.
    if (host.system.windows)
      InstallConsoleEventHandler(NoHangupCtrlHandler);
    else
      IgnoreHangupSignal();
  }
  if (!signal->eventName.empty() && SignalNamedEvent(signal->eventName)) signal->eventName.clear();
  if (!host.system.windows) NotifyServiceManager(ReadinessMessage(CurrentProcessId()));
  if (signal->started) {
    std::function<void()> started = std::move(signal->started);
    signal->started = nullptr;
    started();
  }
}
