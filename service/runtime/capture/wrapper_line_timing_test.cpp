/*
 * Checks both timing rules from tables of cases set on either side of each limit.
 */
#include "service/runtime/capture/wrapper_line_timing.h"

#include <gtest/gtest.h>

namespace {

// At 499 ms nothing makes the line due; at 500 the wait alone does, and either flag does so at 0
// ms.
TEST(WrapperLineTiming, ALineWaitsHalfASecondForItsPipeUnlessItIsEmptyOrDueNow) {
  struct Case {
    bool pipeEmpty, now;
    uint32_t waitedMs;
    bool due;
  };
  const Case cases[] = {
      {false, false, 0, false},  {false, false, 499, false}, {false, false, 500, true},
      {false, false, 501, true}, {true, false, 0, true},     {false, true, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapperLineDue(c.pipeEmpty, c.now, c.waitedMs), c.due)
        << c.pipeEmpty << c.now << " " << c.waitedMs;
  }
}

// 1999 ms still waits, while 2000 is already over.
TEST(WrapperLineTiming, AWriterWaitsTwoSecondsForItsLine) {
  struct Case {
    uint32_t waitedMs;
    bool over;
  };
  const Case cases[] = {{0, false}, {1000, false}, {1999, false}, {2000, true}, {2001, true}};
  for (const Case& c : cases) EXPECT_EQ(WrapperLineWaitOver(c.waitedMs), c.over) << c.waitedMs;
}

}  // namespace
