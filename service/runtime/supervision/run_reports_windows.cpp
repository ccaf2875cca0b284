/*
 * Sends the supervision's reports to their outlets: a status goes to the manager's reporter and
 * the status file, a wrapper line to the status file and the capture.
 */
#include "service/runtime/supervision/run_reports_windows.h"

#include <cstdio>

WindowsRunReports::WindowsRunReports(const ServiceContext& context, StatusReporter& status,
                                     OutputCapture& capture)
    : context_(context), status_(status), capture_(capture), statusFile_(context) {}

void WindowsRunReports::ReportStatus(uint32_t state, uint32_t win32ExitCode,
                                     uint32_t specificExitCode, uint32_t waitHint) {
  status_.Report(state, win32ExitCode, specificExitCode, waitHint);
  statusFile_.State(state);
}

void WindowsRunReports::PrintLine(const char* text) {
  // Printed through "%s" so that a percent sign in the text stays text; the flush shows the line
  // at once even when stdout is buffered.
  printf("%s", text);
  fflush(stdout);
}

void WindowsRunReports::StartCapture() { capture_.Start(context_); }

void WindowsRunReports::StopCapture() {
  // Copy threads still busy past the capture's time: the manager hears that the stop goes on.
  if (!capture_.Stop()) status_.Report(SERVICE_STOP_PENDING, 0, 0, kCaptureStopWaitMs);
}

void WindowsRunReports::WriteWrapperLine(const WrapperLine& line) {
  statusFile_.Line(line);
  capture_.WriteWrapperLine(line);
}
