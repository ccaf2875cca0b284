// The liveness probe of the running launcher's server: while it runs, kHungEvent is set
// once the server counts as hung.
#ifndef ZANDREL_SERVICE_RUNTIME_SUPERVISION_PROBE_H_
#define ZANDREL_SERVICE_RUNTIME_SUPERVISION_PROBE_H_

#include <cstdint>

class SupervisionProbe {
 public:
  virtual ~SupervisionProbe() = default;

  // Starts probing the launcher |processId|; true when the hung event may be waited on.
  virtual bool StartProbe(uint32_t processId) = 0;
  virtual void StopProbe() = 0;
  virtual void ReportHung() = 0;
};

#endif  // ZANDREL_SERVICE_RUNTIME_SUPERVISION_PROBE_H_
