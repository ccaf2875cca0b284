#include "launcher/vm/start_signal.h"

#include <cstdio>
#include <cstdlib>

#include "launcher/control/launcher_state.h"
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

void SignalServerStarted() {
  if (noHangupMode == 1) {
    TraceLine(stderr, "set console control handler\n");
    InstallConsoleEventHandler(NoHangupCtrlHandler);
  }
  if (startEventName != nullptr && SignalNamedEvent(startEventName)) {
    std::free(startEventName);
    startEventName = nullptr;
  }
}
