/*
 * Turns a wrapper line's kind and numbers into one marked line of log text. FormatWrapperLine
 * writes the marker, has FormatWords add the text for the kind, and then puts the line end after
 * what fitted. Cutting relies on snprintf returning the length it wanted rather than the length it
 * wrote, so each result is clamped before it serves as an offset.
 */
#include "service/runtime/capture/wrapper_lines.h"

#include <cstdio>

#include "rules/service_values.h"
#include "service/common/exit_actions.h"

namespace {

// The name of the hook's value, from the row a hook line carries.
const char* HookName(uint32_t row) {
  // The row comes in as a plain number, so it is checked before it is used to look up a name;
  // 100000, say, gives "?".
  return row < kServiceValueCount ? ServiceValueRow(static_cast<ServiceValueId>(row)).name : "?";
}

// A process's exit code while it runs.
constexpr uint32_t kRunning = 259;

// "12.345 s".
struct Seconds {
  unsigned long long whole;
  unsigned thousandths;
};
// 12345 ms gives 12 and 345; printed with %03u, a remainder of 7 still reads as .007.
Seconds SecondsOf(uint64_t ms) { return {ms / 1000, static_cast<unsigned>(ms % 1000)}; }

int FormatWords(const WrapperLine& line, char* text, size_t size) {
  unsigned long pid = line.processId;
  unsigned long code = line.code;
  unsigned long count = line.count;
  Seconds ran = SecondsOf(line.ms);
  switch (line.kind) {
    case WrapperLineKind::kLauncherStarted:
      return snprintf(text, size, "launcher started: process id %lu, run %lu", pid, count);
    case WrapperLineKind::kStartEventSeen:
      return snprintf(text, size, "start event seen: process id %lu, the service runs", pid);
    case WrapperLineKind::kLauncherEnded:
      return snprintf(text, size, "launcher ended: process id %lu, exit code %lu, ran %llu.%03u s",
                      pid, code, ran.whole, ran.thousandths);
    case WrapperLineKind::kRestartDelayed:
      // Only whole seconds are printed: a delay of 4999 ms would read as 4 s.
      return snprintf(text, size, "restart delayed: %llu s after %lu short runs in a row",
                      ran.whole, count);
    case WrapperLineKind::kGaveUp:
      return snprintf(text, size,
                      "gave up restarting: %lu short runs in a row, last exit code %lu", count,
                      code);
    case WrapperLineKind::kHungServerStopped:
      return snprintf(text, size, "hung server stopped: process id %lu failed its liveness probes",
                      pid);
    case WrapperLineKind::kStopAskedFor:
      if (pid == 0) return snprintf(text, size, "stop asked for: no launcher runs");
      return snprintf(text, size, "stop asked for: process id %lu", pid);
    case WrapperLineKind::kStopCommandEnded:
      if (line.code == kRunning) {
        return snprintf(text, size, "stop command ended: it did not end within the stop time-out");
      }
      return snprintf(text, size, "stop command ended: exit code %lu", code);
    case WrapperLineKind::kTerminated:
      return snprintf(text, size, "terminated: process id %lu with exit code %lu", pid, code);
    case WrapperLineKind::kLeftoversEnded:
      return snprintf(text, size, "leftovers ended: %lu processes left by process id %lu", count,
                      pid);
    case WrapperLineKind::kHookStarted:
      return snprintf(text, size, "hook %s started: process id %lu",
                      HookName(line.count), pid);
    case WrapperLineKind::kHookEnded:
      // Here ms is a flag, not a duration: nonzero means the time-out, and the exit code is then
      // left out.
      if (line.ms != 0) {
        return snprintf(text, size, "hook %s ended: its time-out ran out, its processes were ended",
                        HookName(line.count));
      }
      return snprintf(text, size, "hook %s ended: exit code %lu",
                      HookName(line.count), code);
    case WrapperLineKind::kExitAction:
      return snprintf(text, size, "exit action: exit code %lu, ExitActions says %s", code,
                      ExitActionWord(static_cast<ExitAction>(line.count)));
  }
  // Each named kind returns above, so only a value outside the enumeration gets here.
  return snprintf(text, size, "?");
}

}  // namespace

// Fields that a kind does not print count as well, so lines with the same text can be unequal.
bool operator==(const WrapperLine& a, const WrapperLine& b) {
  return a.kind == b.kind && a.processId == b.processId && a.code == b.code &&
         a.count == b.count && a.ms == b.ms;
}

size_t FormatWrapperLine(const WrapperLine& line, char* text, size_t size) {
  constexpr size_t kMarkerLength = sizeof kWrapperLineMarker - 1;
  // The marker, at least the line end, and the zero.
  if (size < 3) {
    if (size > 0) text[0] = '\0';
    return 0;
  }
  // With size 20, 17 bytes are left for text: 13 go to the marker and 4 to "stop", and the line
  // end brings the length to 19.
  size_t words = size - 3;  // leaves room for "\r\n" and the zero
  int marker = snprintf(text, words + 1, "%s", kWrapperLineMarker);
  size_t length = marker < 0 ? 0 : static_cast<size_t>(marker);
  if (length > words) length = words;
  // Words follow only a whole marker; with size 8 the marker is cut to "[zand" and none are added.
  if (length == kMarkerLength && length < words) {
    // The extra byte is for snprintf's zero, which the carriage return below overwrites.
    int written = FormatWords(line, text + length, words - length + 1);
    if (written > 0) length += static_cast<size_t>(written);
    if (length > words) length = words;
  }
  text[length++] = '\r';
  text[length++] = '\n';
  text[length] = '\0';
  return length;
}
