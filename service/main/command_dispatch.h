// Runs the role or command an argument vector selects and returns the exit code. It
// belongs to the executable alone: it stands above the commands and the runtime and hands
// over to either.
#ifndef ZANDREL_SERVICE_MAIN_COMMAND_DISPATCH_H_
#define ZANDREL_SERVICE_MAIN_COMMAND_DISPATCH_H_

#include "service/common/service_context.h"

// |context| holds the wrapper's path, its launcher base name and its event sink; the
// service name and console mode are filled in here.
int RunServiceWrapper(ServiceContext& context, int argumentCount, char** arguments);

#endif  // ZANDREL_SERVICE_MAIN_COMMAND_DISPATCH_H_
