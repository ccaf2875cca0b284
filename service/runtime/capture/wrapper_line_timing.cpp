/*
 * Compares elapsed milliseconds with the two limits by >=, so exactly 500 and 2000 count.
 */
#include "service/runtime/capture/wrapper_line_timing.h"

bool WrapperLineDue(bool pipeEmpty, bool now, uint32_t waitedMs) {
  return pipeEmpty || now || waitedMs >= kWrapperLineDrainMs;
}

bool WrapperLineWaitOver(uint32_t waitedMs) { return waitedMs >= kWrapperLineWaitMs; }
