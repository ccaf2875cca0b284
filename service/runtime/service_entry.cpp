// Placeholder until the service runtime arrives: no status is reported and no stop
// sequence exists yet.
#include "service/runtime/service_entry.h"

#include "service/admin/service_globals.h"
#include "service/admin/text_buffers.h"

void WINAPI ServiceMain(DWORD argumentCount, LPSTR* arguments) {
  if (argumentCount > 0) CopyTruncating(serviceName, sizeof serviceName, arguments[0]);
}

BOOL WINAPI ConsoleControlHandler(DWORD /*controlType*/) { return FALSE; }

void WaitForStopSequence() {}
