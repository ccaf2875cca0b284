// What one run of the service wrapper knows about itself: its own path, the service it
// serves, whether it runs in console mode, and where its events go. Made once by the
// wrapper's entry (or by ServiceMain, which fills in the name the service manager gave)
// and passed down to the commands, supervision, the stop sequence, the output capture
// and the liveness probe. Read-only once a second thread that reads it has started.
#ifndef ZANDREL_SERVICE_COMMON_SERVICE_CONTEXT_H_
#define ZANDREL_SERVICE_COMMON_SERVICE_CONTEXT_H_

#include "service/common/event_sink.h"
#include "service/common/text_buffers.h"

struct ServiceContext {
  // Full path of the service wrapper's own executable.
  char modulePath[kNameBufferSize] = "";
  // The service's key name: registry subkey, event source, service manager name.
  char serviceName[kNameBufferSize] = "";
  // The service's display name and description, for installation.
  char displayName[kNameBufferSize] = "";
  char serviceDescription[kNameBufferSize] = "";
  // Under -console: no status reports, no event-log writes, console progress lines.
  bool consoleMode = false;
  // The launcher's base name, the wrapper's own cut at "svc" ("zandrel"); the output
  // capture names its logs after it.
  char launcherBaseName[kNameBufferSize] = "";
  // Where events go; never null once the entry has made the context.
  EventSink* events = nullptr;
};

#endif  // ZANDREL_SERVICE_COMMON_SERVICE_CONTEXT_H_
