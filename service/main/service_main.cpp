// zandrelsvc: the service wrapper. Without arguments it is the service process; with a
// command it administers the service or runs the supervision in the foreground.
#include <windows.h>

#include <cstdio>

#include "service/common/event_reporting.h"
#include "service/common/exit_codes.h"
#include "service/common/service_globals.h"
#include "service/main/command_dispatch.h"

int main(int argc, char** argv) {
  // Messages must survive a pipe and an abrupt end of the process.
  setvbuf(stdout, nullptr, _IONBF, 0);
  DWORD length = GetModuleFileNameA(nullptr, modulePath, sizeof modulePath);
  if (length == 0 || length >= sizeof modulePath) {
    // A cut-off path would name another file.
    if (length != 0) SetLastError(ERROR_INSUFFICIENT_BUFFER);
    modulePath[0] = '\0';
    PrintLastError("GetModuleFileName");
    return kWrapperExitCodeFailure;
  }
  return RunServiceWrapper(argc, argv);
}
