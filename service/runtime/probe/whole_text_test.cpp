#include "service/runtime/probe/whole_text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// A reader over |size| bytes of 'x' that fails at |failAt| bytes (never when it is larger).
PieceReader Source(size_t size, size_t failAt, size_t* offset) {
  return [size, failAt, offset](char* buffer, size_t room, size_t* got) {
    if (*offset >= failAt) return false;
    *got = std::min(room, size - *offset);
    std::memset(buffer, 'x', *got);
    *offset += *got;
    return true;
  };
}

TEST(ReadWholeText, ThePropertiesFileIsReadWholeUpToOneMebibyte) {
  constexpr size_t kNoFailure = ~size_t{0};
  struct Case {
    size_t size, failAt;
    bool read;
  };
  const Case cases[] = {
      {0, kNoFailure, true},
      {1, kNoFailure, true},
      {4097, kNoFailure, true},
      {64 << 10, kNoFailure, true},
      {(64 << 10) + 1, kNoFailure, true},
      {1 << 20, kNoFailure, true},
      {(1 << 20) + 1, kNoFailure, false},
      {16 << 20, kNoFailure, false},
      {10000, 8192, false},
      {0, 0, false},
  };
  for (const Case& c : cases) {
    size_t offset = 0;
    std::string text;
    EXPECT_EQ(ReadWholeText(Source(c.size, c.failAt, &offset), kPropertiesLimit, &text), c.read)
        << c.size;
    if (c.read) {
      EXPECT_EQ(text, std::string(c.size, 'x')) << c.size;
    } else {
      // The reading stops at the limit: a larger file never takes more memory.
      EXPECT_LE(text.size(), kPropertiesLimit) << c.size;
      EXPECT_LE(offset, kPropertiesLimit + 4096) << c.size;
    }
  }
}

}  // namespace
