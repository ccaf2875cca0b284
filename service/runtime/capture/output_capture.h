// Capture of the launcher's standard output and standard error into two size-limited,
// rotated log files beside the service wrapper's directory (logs\<launcher>-out.log and
// logs\<launcher>-err.log).
#ifndef ZANDREL_SERVICE_RUNTIME_CAPTURE_OUTPUT_CAPTURE_H_
#define ZANDREL_SERVICE_RUNTIME_CAPTURE_OUTPUT_CAPTURE_H_

#include <windows.h>

#include <cstddef>
#include <memory>

#include "service/common/service_context.h"
#include "service/runtime/capture/local_clock.h"
#include "service/runtime/capture/wrapper_lines.h"

// The directory whose logs directory holds the logs: the parent of the service wrapper's
// directory, from the context's modulePath ("" when that has no parent). False when it
// does not fit.
bool GetLogRootDirectory(const ServiceContext& context, char* root, size_t size);

// How long a stop waits in all for the copy threads.
constexpr DWORD kCaptureStopWaitMs = 15000;


// One run's capture: two pipes, their copy threads and logs. Its threads never outlive
// it: the destructor stops the capture and waits for them, within the stop's time. A
// thread still copying after that keeps its pipe and what it shares with the capture,
// never freed, until the process ends.
class OutputCapture {
 public:
  // |clock| stamps the lines when "LogTimestamps" is on; the copy threads call it.
  explicit OutputCapture(LocalClock clock = SystemLocalTime);
  ~OutputCapture();
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;

  // Makes the two pipes and, unless in console mode, starts the two copy threads, for
  // the service and the logs |context| names. Called once per service run, before the
  // first launcher start, on the supervision thread. Reads "LogTimestamps",
  // "LogWrapperLines" and "LogCombined" for the run.
  void Start(const ServiceContext& context);

  // Stops the copy threads and closes the pipes. Called once, by the stop sequence, after
  // the launchers have ended: each copy thread first writes what they left in its pipe.
  // Waits at most kCaptureStopWaitMs in all; false when that time ran out (the caller
  // reports SERVICE_STOP_PENDING and goes on). A thread still copying keeps its pipe until
  // it ends.
  bool Stop();

  // The inheritable write ends that become the launcher's standard output and standard
  // error; INVALID_HANDLE_VALUE when that pipe is absent. The handles stay owned here. In
  // console mode nothing reads them. With "LogCombined" on, the error handle is the
  // output pipe's.
  // With "LogWrapperLines" on: hands |line| to both copy threads, which write it into
  // their logs between two appends of the launcher's output, on a line of its own, once
  // their pipe holds nothing more (or it has waited kWrapperLineDrainMs, in
  // wrapper_line_queue.h), so that what the launchers wrote before it comes first. Returns
  // once both have written it, or after kWrapperLineWaitMs. Any thread, between Start and
  // Stop; nothing otherwise.
  void WriteWrapperLine(const WrapperLine& line);

  HANDLE OutputWriteHandle() const;
  HANDLE ErrorWriteHandle() const;

  // The two logs of the current capture; empty before Start.
  const char* OutLogPath() const;
  const char* ErrLogPath() const;

  struct Pipes;  // what the copy threads share with the capture

 private:
  std::unique_ptr<Pipes> pipes_;
};

#endif  // ZANDREL_SERVICE_RUNTIME_CAPTURE_OUTPUT_CAPTURE_H_
