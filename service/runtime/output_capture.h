// Capture of the launcher's standard output and standard error into two size-limited,
// rotated log files beside the service wrapper's directory (logs\<launcher>-out.log and
// logs\<launcher>-err.log).
#ifndef ZANDREL_SERVICE_RUNTIME_OUTPUT_CAPTURE_H_
#define ZANDREL_SERVICE_RUNTIME_OUTPUT_CAPTURE_H_

#include <windows.h>

#include <atomic>
#include <cstddef>

#include "service/common/text_buffers.h"

// Makes the two pipes and, unless in console mode, starts the two copy threads. Called
// once per service run, before the first launcher start, on the supervision thread, after
// modulePath, serviceName and consoleMode are set.
void StartOutputCapture();

// Stops the copy threads and closes the pipes. Called once, by the stop sequence, after
// the launchers have ended: each copy thread first writes what they left in its pipe.
// Waits at most 15000 ms in all; past that it reports SERVICE_STOP_PENDING and goes on.
void StopOutputCapture();

// The inheritable write ends that become the launcher's standard output and standard
// error; INVALID_HANDLE_VALUE when that pipe is absent. The handles stay owned here. In
// console mode nothing reads them.
HANDLE CapturedOutputWriteHandle();
HANDLE CapturedErrorWriteHandle();

// The directory whose logs directory holds the logs: the parent of the service wrapper's
// directory, from modulePath ("" when that has no parent). False when it does not fit.
bool GetLogRootDirectory(char* root, size_t size);

// Set by StopOutputCapture; the copy threads end once their pipe holds nothing more.
extern std::atomic<bool> captureStopFlag;

// The two logs of the current capture; empty before StartOutputCapture.
extern char outLogPath[kNameBufferSize];
extern char errLogPath[kNameBufferSize];

#endif  // ZANDREL_SERVICE_RUNTIME_OUTPUT_CAPTURE_H_
