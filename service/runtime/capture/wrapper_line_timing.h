// When a wrapper line handed to a copy thread is written, and how long its writer waits
// for that: the timing rules of the wrapper line queue. Pure.
#ifndef ZANDREL_SERVICE_RUNTIME_CAPTURE_WRAPPER_LINE_TIMING_H_
#define ZANDREL_SERVICE_RUNTIME_CAPTURE_WRAPPER_LINE_TIMING_H_

#include <cstdint>

// How long a wrapper line waits for its pipe to be emptied before it is written anyway,
// and how long its writer waits for the copy thread.
constexpr uint32_t kWrapperLineDrainMs = 500;
constexpr uint32_t kWrapperLineWaitMs = 2000;

// True when a line handed in |waitedMs| ago is written now: its pipe holds nothing more
// (|pipeEmpty|), it has waited kWrapperLineDrainMs, or it is to go |now|.
bool WrapperLineDue(bool pipeEmpty, bool now, uint32_t waitedMs);

// True when a writer that has waited |waitedMs| for its line waits no longer.
bool WrapperLineWaitOver(uint32_t waitedMs);

#endif  // ZANDREL_SERVICE_RUNTIME_CAPTURE_WRAPPER_LINE_TIMING_H_
