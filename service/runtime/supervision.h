// The supervision loop that runs and restarts the launcher.
//
// Placeholder: the loop arrives with the service runtime.
#ifndef ZANDREL_SERVICE_RUNTIME_SUPERVISION_H_
#define ZANDREL_SERVICE_RUNTIME_SUPERVISION_H_

#include <windows.h>

// Supervises the launcher for the service in serviceName; |arguments| are extra launcher
// arguments passed to every start. Returns when the service stops.
void SuperviseLauncher(DWORD argumentCount, LPSTR* arguments);

#endif  // ZANDREL_SERVICE_RUNTIME_SUPERVISION_H_
