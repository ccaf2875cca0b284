// The status and capture roles on Windows, in one object because they share its state:
// the status file (what zandrelctl status reads) takes every status report and every
// wrapper line, and a capture stop that outlasts its time is reported to the manager.
#ifndef ZANDREL_SERVICE_RUNTIME_SUPERVISION_RUN_REPORTS_WINDOWS_H_
#define ZANDREL_SERVICE_RUNTIME_SUPERVISION_RUN_REPORTS_WINDOWS_H_

#include "service/common/service_context.h"
#include "service/runtime/capture/output_capture.h"
#include "service/runtime/status/service_status.h"
#include "service/runtime/status/status_file_writer.h"
#include "service/runtime/supervision/capture.h"
#include "service/runtime/supervision/status.h"

class WindowsRunReports : public SupervisionStatus, public SupervisionCapture {
 public:
  // |status| and |capture| belong to the run and outlive the object's every call.
  WindowsRunReports(const ServiceContext& context, StatusReporter& status, OutputCapture& capture);
  WindowsRunReports(const WindowsRunReports&) = delete;
  WindowsRunReports& operator=(const WindowsRunReports&) = delete;

  void ReportStatus(uint32_t state, uint32_t win32ExitCode, uint32_t specificExitCode,
                    uint32_t waitHint) override;
  void PrintLine(const char* text) override;

  void StartCapture() override;
  void StopCapture() override;
  void WriteWrapperLine(const WrapperLine& line) override;

 private:
  const ServiceContext& context_;
  StatusReporter& status_;
  OutputCapture& capture_;
  StatusFileWriter statusFile_;
};

#endif  // ZANDREL_SERVICE_RUNTIME_SUPERVISION_RUN_REPORTS_WINDOWS_H_
