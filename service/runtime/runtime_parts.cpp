/*
 * Gives the runtime's threads one shared set of parts, and builds a run's context by copying the
 * wrapper's global state into the context's own buffers.
 */
#include "service/runtime/runtime_parts.h"

#include "service/common/service_globals.h"
#include "service/common/text_buffers.h"
#include "service/runtime/launcher_process.h"

RuntimeParts& SharedRuntimeParts() {
  static RuntimeParts* parts = new RuntimeParts;
  return *parts;
}

ServiceContext CurrentServiceContext() {
  // Runs first because launcherBaseName, copied further down, may not be computed yet.
  GetLauncherBaseName();
  ServiceContext context;
  CopyTruncating(context.modulePath, sizeof context.modulePath, modulePath);
  CopyTruncating(context.serviceName, sizeof context.serviceName, serviceName);
  CopyTruncating(context.displayName, sizeof context.displayName, displayName);
  CopyTruncating(context.serviceDescription, sizeof context.serviceDescription,
                 serviceDescription);
  context.consoleMode = consoleMode != 0;
  CopyTruncating(context.launcherBaseName, sizeof context.launcherBaseName, launcherBaseName);
  return context;
}
