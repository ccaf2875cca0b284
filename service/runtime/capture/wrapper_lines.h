// The wrapper's own lines in the two logs ("LogWrapperLines"): what the supervision loop
// and the stop sequence tell at each run boundary, and the text the output capture
// writes for it. Pure.
#ifndef ZANDREL_SERVICE_RUNTIME_CAPTURE_WRAPPER_LINES_H_
#define ZANDREL_SERVICE_RUNTIME_CAPTURE_WRAPPER_LINES_H_

#include <cstddef>
#include <cstdint>

// Every wrapper line begins with it, so that a reader (or a filter) tells them from the
// server's.
constexpr char kWrapperLineMarker[] = "[zandrelsvc] ";

// Room for one line: the marker, the longest text, the line end and a terminating zero.
constexpr size_t kWrapperLineSize = 160;

enum class WrapperLineKind : uint8_t {
  kLauncherStarted,     // processId, count: the run's number in this service run
  kStartEventSeen,      // processId
  kLauncherEnded,       // processId, code: its exit code, ms: how long it ran
  kRestartDelayed,      // count: short runs in a row, ms: the delay
  kGaveUp,              // count: short runs in a row, code: the last exit code
  kHungServerStopped,   // processId
  kStopAskedFor,        // processId: the launcher that runs, 0 when none
  kStopCommandEnded,    // code: its exit code, kStillActive when it did not end
  kTerminated,          // processId, code: the exit code it was given
  kLeftoversEnded,      // processId: the ended launcher, count: how many were ended
  kExitAction,          // code: the server's exit code, count: the ExitAction taken
  kHookStarted,         // processId, count: the hook's ServiceValueId
  kHookEnded,           // code: its exit code, count: the hook's ServiceValueId, ms: 1 when
                        // it timed out
};

struct WrapperLine {
  WrapperLineKind kind;
  uint32_t processId = 0;
  uint32_t code = 0;
  uint32_t count = 0;
  uint64_t ms = 0;
};

bool operator==(const WrapperLine& a, const WrapperLine& b);

// The line's text: the marker, the words, "\r\n"; terminated. Returns its length (without
// the zero), cut to fit |size| with the line end kept; 0 when |size| cannot hold a line end.
size_t FormatWrapperLine(const WrapperLine& line, char* text, size_t size);

#endif  // ZANDREL_SERVICE_RUNTIME_CAPTURE_WRAPPER_LINES_H_
