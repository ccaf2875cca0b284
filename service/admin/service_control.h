// Installing, removing, starting, stopping and querying the service through the Service
// Control Manager. Each command runs once on the main thread, prints its outcome and
// returns the process exit code; every handle it opens is closed before it returns.
#ifndef ZANDREL_SERVICE_ADMIN_SERVICE_CONTROL_H_
#define ZANDREL_SERVICE_ADMIN_SERVICE_CONTROL_H_

#include <windows.h>

#include "service/common/scoped_handle.h"

// Opens the service named in serviceName, by key name or else by display name, with
// SERVICE_ALL_ACCESS. Afterwards serviceName holds the key name and displayName the
// display name (empty when the manager could not tell it). None on failure, with the
// error as the last error.
ScopedServiceHandle OpenServiceByName(SC_HANDLE manager);

// The current state of the service in serviceName (SERVICE_STOPPED ... SERVICE_PAUSED).
// False when the manager, the service or its state cannot be reached. Prints nothing.
bool QueryServiceState(DWORD* state);

// Sends the stop control and waits for the stopped state, printing progress dots and
// console message 10 or 11. A refused control is printed only when |reportRefusal|.
void StopServiceAndWait(SC_HANDLE service, bool reportRefusal);

// Gives the new service the description serviceDescription, where the system offers
// ChangeServiceConfig2A. Failures are ignored.
void SetServiceDescription(SC_HANDLE service);

// Registers serviceName as an Application event-log source with the message file beside
// the executable. False (after printing the failure) when a value was not written.
bool RegisterEventLogSource();

int RunInstallCommand();
int RunRemoveCommand();
int RunStartCommand();
int RunStopCommand();
int RunStatusCommand();

#endif  // ZANDREL_SERVICE_ADMIN_SERVICE_CONTROL_H_
