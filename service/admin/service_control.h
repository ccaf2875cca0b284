// Installing, removing, starting, stopping and querying the service through the Service
// Control Manager. Each command runs once on the main thread, prints its outcome and
// returns the process exit code; every handle it opens is closed before it returns.
#ifndef ZANDREL_SERVICE_ADMIN_SERVICE_CONTROL_H_
#define ZANDREL_SERVICE_ADMIN_SERVICE_CONTROL_H_

#include <windows.h>

#include "rules/scoped_handle.h"
#include "service/common/service_context.h"

// Opens the service named in the context's serviceName, by key name or else by display
// name, with SERVICE_ALL_ACCESS. Afterwards the context's serviceName holds the key name
// and its displayName the display name (empty when the manager could not tell it). None
// on failure, with the error as the last error.
ScopedServiceHandle OpenServiceByName(ServiceContext& context, SC_HANDLE manager);

// The current state of the service named in the context (SERVICE_STOPPED ...
// SERVICE_PAUSED), its names resolved as by OpenServiceByName. False when the manager,
// the service or its state cannot be reached. Prints nothing.
bool QueryServiceState(ServiceContext& context, DWORD* state);

// Sends the stop control and waits for the stopped state, printing progress dots and
// console message 10 or 11 with |displayName|. A refused control is printed only when
// |reportRefusal|. True when the service reached the stopped state.
bool StopServiceAndWait(SC_HANDLE service, const char* displayName, bool reportRefusal);

// Gives the new service the description |serviceDescription|, where the system offers
// ChangeServiceConfig2A. Failures are ignored.
void SetServiceDescription(SC_HANDLE service, char* serviceDescription);

// Registers the context's serviceName as an Application event-log source with the message
// file beside the context's modulePath. False (after printing the failure) when a value
// was not written.
bool RegisterEventLogSource(const ServiceContext& context);

// What a wrapper service is created with. -install gives the name, the display name and
// nothing else: automatic start, LocalSystem, no dependencies.
struct WrapperServiceRequest {
  const char* modulePath = "";  // the wrapper's own path; the binary path is it, quoted
  const char* serviceName = "";
  const char* displayName = "";
  DWORD startType = SERVICE_AUTO_START;
  const char* dependencies = nullptr;  // names, each ended by a zero, then one more zero
  const char* account = nullptr;       // null: LocalSystem
  const char* password = nullptr;
};

// Creates the service of |request| with SERVICE_ALL_ACCESS; on failure prints it under
// "CreateService" and returns none.
ScopedServiceHandle CreateWrapperService(SC_HANDLE manager, const WrapperServiceRequest& request);

// Starts |service| and waits until it runs, printing progress dots and console message 8
// or 9 with |displayName| (a failed start under "StartService"). Returns the exit code.
int StartServiceAndWait(SC_HANDLE service, const char* displayName);

// The commands, for the service the context names (its names resolved as by
// OpenServiceByName, -install aside). Each returns the exit code.
int RunInstallCommand(ServiceContext& context);
int RunRemoveCommand(ServiceContext& context);
int RunStartCommand(ServiceContext& context);
int RunStopCommand(ServiceContext& context);
int RunStatusCommand(ServiceContext& context);

#endif  // ZANDREL_SERVICE_ADMIN_SERVICE_CONTROL_H_
