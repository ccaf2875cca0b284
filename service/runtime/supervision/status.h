// What the supervision tells the service manager and, in console mode, the console.
#ifndef ZANDREL_SERVICE_RUNTIME_SUPERVISION_STATUS_H_
#define ZANDREL_SERVICE_RUNTIME_SUPERVISION_STATUS_H_

#include <cstdint>

class SupervisionStatus {
 public:
  virtual ~SupervisionStatus() = default;

  // One status report to the service manager (nothing in console mode).
  virtual void ReportStatus(uint32_t state, uint32_t win32ExitCode, uint32_t specificExitCode,
                            uint32_t waitHint) = 0;
  // A console line (console mode only calls it).
  virtual void PrintLine(const char* text) = 0;
};

#endif  // ZANDREL_SERVICE_RUNTIME_SUPERVISION_STATUS_H_
