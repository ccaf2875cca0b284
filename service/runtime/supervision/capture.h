// The launcher's output capture into the logs, and the wrapper's own lines between the
// server's.
#ifndef ZANDREL_SERVICE_RUNTIME_SUPERVISION_CAPTURE_H_
#define ZANDREL_SERVICE_RUNTIME_SUPERVISION_CAPTURE_H_

#include "service/runtime/capture/wrapper_lines.h"

class SupervisionCapture {
 public:
  virtual ~SupervisionCapture() = default;

  virtual void StartCapture() = 0;
  virtual void StopCapture() = 0;
  // One line of the wrapper's own into both logs, between the server's lines (nothing when
  // "LogWrapperLines" is off, in console mode or outside the capture). Any thread; returns
  // once the copy threads have written it, or after a short bounded wait.
  virtual void WriteWrapperLine(const WrapperLine& line) = 0;
};

#endif  // ZANDREL_SERVICE_RUNTIME_SUPERVISION_CAPTURE_H_
