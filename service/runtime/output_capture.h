// Capture of the launcher's standard output and standard error into two size-limited,
// rotated log files beside the service wrapper's directory (logs\<launcher>-out.log and
// logs\<launcher>-err.log).
#ifndef ZANDREL_SERVICE_RUNTIME_OUTPUT_CAPTURE_H_
#define ZANDREL_SERVICE_RUNTIME_OUTPUT_CAPTURE_H_

#include <windows.h>

// Makes the two pipes and, unless in console mode, starts the two copy threads. Called
// once per service run, before the first launcher start, on the supervision thread.
void StartOutputCapture();

// Stops the copy threads (waiting up to 15000 ms) and closes the pipes. Called once, by
// the stop sequence.
void StopOutputCapture();

// The inheritable write ends that become the launcher's standard output and standard
// error; INVALID_HANDLE_VALUE when that pipe is absent. The handles stay owned here.
HANDLE CapturedOutputWriteHandle();
HANDLE CapturedErrorWriteHandle();

#endif  // ZANDREL_SERVICE_RUNTIME_OUTPUT_CAPTURE_H_
