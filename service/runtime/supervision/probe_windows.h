// The probe role on Windows: the loop's HealthMonitor, with the run's HealthCheck*
// settings. Only the loop's thread uses it.
#ifndef ZANDREL_SERVICE_RUNTIME_SUPERVISION_PROBE_WINDOWS_H_
#define ZANDREL_SERVICE_RUNTIME_SUPERVISION_PROBE_WINDOWS_H_

#include <windows.h>

#include "service/common/service_context.h"
#include "service/runtime/probe/health_monitor.h"
#include "service/runtime/supervision/probe.h"

class WindowsProbe : public SupervisionProbe {
 public:
  explicit WindowsProbe(const ServiceContext& context) : context_(context) {}
  WindowsProbe(const WindowsProbe&) = delete;
  WindowsProbe& operator=(const WindowsProbe&) = delete;

  // The probe's settings and the loop's own monitor (null: none); set on the loop's thread
  // before it runs, and the monitor taken back once the loop has returned.
  void SetUp(const HealthCheckSettings& health, HealthMonitor* monitor);

  // What kHungEvent is; INVALID_HANDLE_VALUE without a monitor or before its first start.
  HANDLE HungEvent() const;

  bool StartProbe(uint32_t processId) override;
  void StopProbe() override;
  void ReportHung() override;

 private:
  const ServiceContext& context_;
  HealthMonitor* monitor_ = nullptr;
  HealthCheckSettings health_;
};

#endif  // ZANDREL_SERVICE_RUNTIME_SUPERVISION_PROBE_WINDOWS_H_
