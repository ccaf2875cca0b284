// The parts of the service runtime that the supervision loop, the stop sequence and the
// launcher starts share for the whole of a run: the output capture and the jobs of the
// launchers, with the run's context they are handed.
#ifndef ZANDREL_SERVICE_RUNTIME_RUNTIME_PARTS_H_
#define ZANDREL_SERVICE_RUNTIME_RUNTIME_PARTS_H_

#include "service/common/service_context.h"
#include "service/runtime/output_capture.h"
#include "service/runtime/process_containment.h"

struct RuntimeParts {
  OutputCapture capture;
  ProcessContainment containment;
};

// The process's parts, made on the first call and never destroyed: the stop thread, the
// supervision thread and the control handler's thread are not all joined before the
// process exits, so nothing they use may be freed by the exit.
RuntimeParts& SharedRuntimeParts();

// The run's context, from the wrapper's entry state: modulePath, the service's names,
// consoleMode and the launcher's base name (computed here when not yet).
ServiceContext CurrentServiceContext();

#endif  // ZANDREL_SERVICE_RUNTIME_RUNTIME_PARTS_H_
