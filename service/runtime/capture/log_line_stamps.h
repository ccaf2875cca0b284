// The time stamp at the start of each log line ("LogTimestamps"): its text, and the copy
// of the captured bytes with a stamp before the first byte of every line. Pure; the copy
// threads read the clock and hand its reading in, so the native build tests every case
// with times of its own.
#ifndef ZANDREL_SERVICE_RUNTIME_CAPTURE_LOG_LINE_STAMPS_H_
#define ZANDREL_SERVICE_RUNTIME_CAPTURE_LOG_LINE_STAMPS_H_

#include <cstddef>
#include <cstdint>

#include "service/runtime/capture/local_clock_time.h"

// A reading of the local clock with its offset from UTC.
struct StampTime {
  LocalClockTime clock;
  uint16_t millisecond = 0;
  int32_t offsetMinutes = 0;  // local time minus UTC: +60 for UTC+01:00
};

// "2026-12-21T14:03:07.123+01:00 ": ISO 8601 to the millisecond, the offset, one blank.
constexpr size_t kLineStampSize = 30;

// The stamp's text for |time|: exactly kLineStampSize characters, no terminating zero.
// Fields out of range are written modulo their width, so the size never changes.
void FormatLineStamp(const StampTime& time, char stamp[kLineStampSize]);

// What the copy of one stream remembers between its pieces.
struct LineStampState {
  // The next byte starts a line: at the stream's start, after a line end, after a line of
  // the wrapper's own.
  bool atLineStart = true;
};

struct StampedCopy {
  size_t consumed = 0;  // bytes of the input taken
  size_t produced = 0;  // bytes written to the output
};

// Copies |length| bytes of |data| to |out| (|room| bytes), with |stamp| (kLineStampSize
// characters) before each byte that starts a line ("\n" ends one). A line split across
// calls is stamped once, when its first byte comes. Stops early when the next piece does
// not fit (a line's first byte needs room for the stamp as well); the caller writes the
// output and calls again with the rest. |room| of at least kLineStampSize + 1 always makes
// progress.
StampedCopy StampLines(const char* data, size_t length, const char* stamp,
                       LineStampState* state, char* out, size_t room);

#endif  // ZANDREL_SERVICE_RUNTIME_CAPTURE_LOG_LINE_STAMPS_H_
