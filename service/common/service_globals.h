// Process-wide state of the service wrapper, shared by the administrative commands and
// the service runtime. Written on the main thread (or by ServiceMain) before any other
// thread that reads it starts; read-only afterwards.
#ifndef ZANDREL_SERVICE_COMMON_SERVICE_GLOBALS_H_
#define ZANDREL_SERVICE_COMMON_SERVICE_GLOBALS_H_

#include "service/common/text_buffers.h"

// Full path of the service wrapper's own executable.
extern char modulePath[kNameBufferSize];
// The service's key name: registry subkey, event source, Service Control Manager name.
extern char serviceName[kNameBufferSize];
// The service's display name, as given at installation or found by the service lookup.
extern char displayName[kNameBufferSize];
// Description text for the service being installed.
extern char serviceDescription[kNameBufferSize];
// 1 under -console: no status reports, no event-log writes, console progress lines.
extern int consoleMode;

#endif  // ZANDREL_SERVICE_COMMON_SERVICE_GLOBALS_H_
