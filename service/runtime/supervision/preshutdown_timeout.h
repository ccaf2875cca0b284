// With StopOnPreshutdown the service stops on the pre-shutdown notice, and the service
// manager waits for it only as long as the service's own pre-shutdown time-out: at each
// service start the wrapper raises that time-out to cover the stop, or warns once (event
// 0x80010400) when it may not.
#ifndef ZANDREL_SERVICE_RUNTIME_SUPERVISION_PRESHUTDOWN_TIMEOUT_H_
#define ZANDREL_SERVICE_RUNTIME_SUPERVISION_PRESHUTDOWN_TIMEOUT_H_

#include "service/common/service_context.h"

// Reads StopTimeout and, when the manager's time-out of context.serviceName is shorter than
// PreshutdownTimeoutFor it, sets it (ChangeServiceConfig2, SERVICE_CONFIG_PRESHUTDOWN_INFO);
// a time-out that is long enough is left alone.
void CoverStopTimeoutAtPreshutdown(const ServiceContext& context);

#endif  // ZANDREL_SERVICE_RUNTIME_SUPERVISION_PRESHUTDOWN_TIMEOUT_H_
