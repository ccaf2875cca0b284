// zandrelsvc: the service wrapper. Without arguments it is the service process; with a
// command it administers the service or runs the supervision in the foreground.
#include <windows.h>

#include <cstdio>

#include "rules/exit_codes.h"
#include "rules/launcher_command_line.h"
#include "service/common/event_reporting.h"
#include "service/common/service_context.h"
#include "service/main/command_dispatch.h"

int main(int argc, char** argv) {
  // Messages must survive a pipe and an abrupt end of the process.
  setvbuf(stdout, nullptr, _IONBF, 0);
  ServiceContext context;
  // Reads the name at each event: ServiceMain fills it in later.
  EventLogSink events(context.serviceName, false);
  context.events = &events;
  DWORD length = GetModuleFileNameA(nullptr, context.modulePath, sizeof context.modulePath);
  if (length == 0 || length >= sizeof context.modulePath) {
    // A cut-off path would name another file.
    if (length != 0) SetLastError(ERROR_INSUFFICIENT_BUFFER);
    context.modulePath[0] = '\0';
    PrintLastError("GetModuleFileName");
    return kWrapperExitCodeFailure;
  }
  if (!LauncherBaseNameOf(context.modulePath, context.launcherBaseName,
                          sizeof context.launcherBaseName)) {
    context.launcherBaseName[0] = '\0';
  }
  return RunServiceWrapper(context, argc, argv);
}
