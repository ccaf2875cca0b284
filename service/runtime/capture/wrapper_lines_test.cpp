/*
 * Pins the exact text of the wrapper's lines: the cases compare whole strings, marker and line end
 * included. The first test goes through the kinds with a full-size buffer, the second shrinks the
 * size to see where text is cut. Both read their lines through Text, which also checks the
 * returned length.
 */
#include "service/runtime/capture/wrapper_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "rules/service_values.h"

namespace {

// |size| may be smaller than the buffer to force a cut, but must not exceed kWrapperLineSize, the
// room |text| really has.
std::string Text(const WrapperLine& line, size_t size = kWrapperLineSize) {
  char text[kWrapperLineSize];
  size_t length = FormatWrapperLine(line, text, size);
  // A length that counted the zero, or the text before it was cut, would fail here.
  EXPECT_EQ(length, std::string(text).size());
  return std::string(text, length);
}

TEST(WrapperLines, EachBoundaryHasItsWordsAfterTheMarker) {
  using K = WrapperLineKind;
  // A hook's line carries the row of its value.
  constexpr uint32_t kPreStart = static_cast<uint32_t>(ServiceValueId::kPreStartCommand);
  constexpr uint32_t kPreStop = static_cast<uint32_t>(ServiceValueId::kPreStopCommand);
  constexpr uint32_t kPostStop = static_cast<uint32_t>(ServiceValueId::kPostStopCommand);
  // After the kind, the values stand for processId, code, count and ms in that order; those left
  // out are zero.
  struct Case {
    WrapperLine line;
    const char* words;
  } cases[] = {
      {{K::kLauncherStarted, 1234, 0, 3}, "launcher started: process id 1234, run 3"},
      {{K::kStartEventSeen, 1234}, "start event seen: process id 1234, the service runs"},
      {{K::kLauncherEnded, 1234, 1, 0, 12345}, "launcher ended: process id 1234, exit code 1, ran 12.345 s"},
      {{K::kLauncherEnded, 9, 727727, 0, 7}, "launcher ended: process id 9, exit code 727727, ran 0.007 s"},
      {{K::kRestartDelayed, 0, 0, 3, 4000}, "restart delayed: 4 s after 3 short runs in a row"},
      {{K::kGaveUp, 0, 2, 4}, "gave up restarting: 4 short runs in a row, last exit code 2"},
      {{K::kHungServerStopped, 77}, "hung server stopped: process id 77 failed its liveness probes"},
      {{K::kStopAskedFor, 1234}, "stop asked for: process id 1234"},
      {{K::kStopAskedFor, 0}, "stop asked for: no launcher runs"},
      {{K::kStopCommandEnded, 0, 0}, "stop command ended: exit code 0"},
      {{K::kStopCommandEnded, 0, 259}, "stop command ended: it did not end within the stop time-out"},
      {{K::kTerminated, 1234, 727727}, "terminated: process id 1234 with exit code 727727"},
      {{K::kLeftoversEnded, 1234, 0, 2}, "leftovers ended: 2 processes left by process id 1234"},
      {{K::kExitAction, 0, 42, 3}, "exit action: exit code 42, ExitActions says fail"},
      {{K::kExitAction, 0, 0, 2}, "exit action: exit code 0, ExitActions says stop"},
      {{K::kHookStarted, 88, 0, kPreStart}, "hook PreStartCommand started: process id 88"},
      {{K::kHookEnded, 0, 3, kPostStop}, "hook PostStopCommand ended: exit code 3"},
      {{K::kHookEnded, 0, 1, kPreStop, 1},
       "hook PreStopCommand ended: its time-out ran out, its processes were ended"},
      {{K::kHookStarted, 5, 0, 100000}, "hook ? started: process id 5"},
      {{K::kLauncherEnded, 4294967295u, 4294967295u, 0, 18446744073709551615ull},
       "launcher ended: process id 4294967295, exit code 4294967295, ran 18446744073709551.615 s"},
  };
  // The table also holds the edges: 7 ms must be padded to 0.007, row 100000 has no name, and the
  // largest 64-bit time must print in full.
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(kWrapperLineMarker) + c.words + "\r\n", Text(c.line));
  }
}

TEST(WrapperLines, ATooSmallRoomCutsTheWordsButKeepsTheLineEnd) {
  WrapperLine line{WrapperLineKind::kStopAskedFor, 1234};
  EXPECT_EQ("[zandrelsvc] stop\r\n", Text(line, 20));
  // Only 5 bytes are left for text here, fewer than the marker's 13, so no word is written.
  EXPECT_EQ("[zand\r\n", Text(line, 8));
  EXPECT_EQ("\r\n", Text(line, 3));
  // Two bytes cannot hold the line end and the zero, so the result is an empty string; the 'x'
  // filling proves that the zero was written.
  char tiny[2] = {'x', 'x'};
  EXPECT_EQ(0u, FormatWrapperLine(line, tiny, sizeof tiny));
  EXPECT_EQ('\0', tiny[0]);
}

}  // namespace
