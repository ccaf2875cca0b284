// Placeholder until the output capture lands: no pipes, nothing captured.
#include "service/runtime/output_capture.h"

void StartOutputCapture() {}
void StopOutputCapture() {}
HANDLE CapturedOutputWriteHandle() { return INVALID_HANDLE_VALUE; }
HANDLE CapturedErrorWriteHandle() { return INVALID_HANDLE_VALUE; }
