// Runs the role or command an argument vector selects and returns the exit code. Part
// of the executable, not of the service_admin library: it hands over to the runtime.
#ifndef ZANDREL_SERVICE_ADMIN_COMMAND_DISPATCH_H_
#define ZANDREL_SERVICE_ADMIN_COMMAND_DISPATCH_H_

int RunServiceWrapper(int argumentCount, char** arguments);

#endif  // ZANDREL_SERVICE_ADMIN_COMMAND_DISPATCH_H_
