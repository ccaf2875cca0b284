/*
 * Checks the stamp's text and the stamping of streams cut at different places. Stamp and StampFor
 * make the expected stamps with FormatLineStamp itself, whose text the first test compares with
 * literals. StampReads plays the caller: it calls StampLines until a read is used up and joins the
 * outputs into one log. The state is handed in by the test, so that it can be changed between
 * reads.
 */
#include "service/runtime/capture/log_line_stamps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Stamp(const StampTime& time) {
  char text[kLineStampSize];
  FormatLineStamp(time, text);
  // The length is given because the text has no terminating zero.
  return std::string(text, kLineStampSize);
}

TEST(LogLineStamps, StampsAreIsoLocalTimeToTheMillisecondWithTheOffset) {
  struct Case {
    StampTime time;
    const char* expected;
  } cases[] = {
      {{2026, 12, 21, 14, 3, 7, 123, 60}, "2026-12-21T14:03:07.123+01:00 "},
      {{2026, 1, 2, 0, 0, 0, 0, 0}, "2026-01-02T00:00:00.000+00:00 "},
      {{2027, 7, 31, 23, 59, 59, 999, -300}, "2027-07-31T23:59:59.999-05:00 "},
      {{2026, 3, 29, 2, 30, 0, 5, 345}, "2026-03-29T02:30:00.005+05:45 "},
      {{2026, 6, 1, 12, 0, 0, 0, -570}, "2026-06-01T12:00:00.000-09:30 "},
      // Nonsense keeps the size: a stamp is never longer or shorter.
      {{12345, 13, 99, 25, 61, 61, 1999, 6000}, "2345-13-99T25:61:61.999+00:00 "},
  };
  // In the last case 12345 keeps its low four digits, 2345, and 6000 minutes are 100 hours, of
  // which two digits leave 00.
  for (const Case& c : cases) EXPECT_EQ(c.expected, Stamp(c.time));
}

// One read of a stream: its bytes and the millisecond its stamp shows.
struct Read {
  std::string bytes;
  uint16_t millisecond;
};

std::string StampFor(uint16_t millisecond) {
  // The first six numbers fill the nested |clock|; then come the millisecond and the offset, 60
  // for +01:00.
  StampTime time{2026, 12, 21, 14, 3, 7, millisecond, 60};
  return Stamp(time);
}

// The reads stamped in turn through an output of |room| bytes, as a copy thread does.
std::string StampReads(const std::vector<Read>& reads, size_t room, LineStampState* state) {
  std::string log;
  std::vector<char> out(room);
  for (const Read& read : reads) {
    std::string stamp = StampFor(read.millisecond);
    size_t at = 0;
    // The body runs once even for an empty read, so StampLines is tested with a length of 0 too.
    do {
      StampedCopy copy = StampLines(read.bytes.data() + at, read.bytes.size() - at, stamp.data(),
                                    state, out.data(), room);
      log.append(out.data(), copy.produced);
      at += copy.consumed;
      // No progress with bytes left would loop forever; the marker makes the comparison fail
      // instead.
      if (copy.consumed == 0 && at < read.bytes.size()) return log + "<stuck>";
    } while (at < read.bytes.size());
  }
  return log;
}

TEST(LogLineStamps, EveryLineIsStampedOnceWithTheTimeItsFirstByteWasRead) {
  const std::string s1 = StampFor(1), s2 = StampFor(2), s3 = StampFor(3);
  struct Case {
    const char* rule;
    std::vector<Read> reads;
    std::string expected;
  } cases[] = {
      {"one read, two lines", {{"a\nb\n", 1}}, s1 + "a\n" + s1 + "b\n"},
      {"CRLF line ends stay", {{"a\r\nb\r\n", 1}}, s1 + "a\r\n" + s1 + "b\r\n"},
      {"a line split across reads gets one stamp", {{"ab", 1}, {"cd\n", 2}, {"e\n", 3}},
       s1 + "abcd\n" + s3 + "e\n"},
      {"a line end at the end of a read stamps the next read's line", {{"a\n", 1}, {"b", 2}},
       s1 + "a\n" + s2 + "b"},
      {"a line without an end is stamped once, when it starts", {{"....", 1}, {"..", 2}},
       s1 + "......"},
      {"empty lines are lines", {{"\n\n", 1}}, s1 + "\n" + s1 + "\n"},
      {"a line end alone ends the line of an earlier read", {{"x", 1}, {"\n", 2}, {"y\n", 3}},
       s1 + "x\n" + s3 + "y\n"},
      {"nothing read, nothing written", {{"", 1}}, ""},
      {"bytes otherwise unchanged", {{std::string("\0\x01\xff\r", 4), 1}},
       s1 + std::string("\0\x01\xff\r", 4)},
  };
  for (const Case& c : cases) {
    // However small the output, the result is the same.
    for (size_t room : {size_t{4096}, kLineStampSize + 1, kLineStampSize + 3}) {
      // Fresh for each room, since the last run may have ended inside a line.
      LineStampState state;
      EXPECT_EQ(c.expected, StampReads(c.reads, room, &state)) << c.rule << ", room " << room;
    }
  }
}

TEST(LogLineStamps, AWrapperLineMakesTheContinuationALineOfItsOwn) {
  LineStampState state;
  std::string log = StampReads({{"....", 1}}, 4096, &state);
  // What a wrapper line leaves: the next byte starts a line.
  state.atLineStart = true;
  log += StampReads({{"..done\n", 2}}, 4096, &state);
  EXPECT_EQ(StampFor(1) + "...." + StampFor(2) + "..done\n", log);
}

TEST(LogLineStamps, ATooSmallOutputTakesNothingAndKeepsTheState) {
  LineStampState state;
  char out[kLineStampSize];
  std::string stamp = StampFor(1);
  // The 30 bytes would hold the stamp but not the "a" after it, so nothing is written.
  StampedCopy copy = StampLines("a\n", 2, stamp.data(), &state, out, sizeof out);
  EXPECT_EQ(0u, copy.consumed);
  EXPECT_EQ(0u, copy.produced);
  // Were this false, the retry with more room would copy the line without its stamp.
  EXPECT_TRUE(state.atLineStart);
}

}  // namespace
