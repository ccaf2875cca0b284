/*
 * Compresses texts through GzipStream into a sink that collects the bytes in memory, then unpacks
 * them with Gunzip and compares. The same sink can refuse output from a chosen call on, which
 * shows that a failed stream stays failed. The last test compares the header bytes themselves,
 * since unpacking alone would not show a wrong time or name.
 */
#include "service/runtime/capture/gzip_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "testsupport/fixtures/gzip_text.h"

namespace {

// Collects the stream; refuses the call numbered |refuseAt| (from 1) and every later one.
struct Collected {
  std::string bytes;
  int calls = 0;
  // With 0 the sink accepts everything.
  int refuseAt = 0;
};

bool Collect(void* context, const char* data, size_t length) {
  Collected* collected = static_cast<Collected*>(context);
  // Refused calls are counted too, so a total equal to refuseAt proves that nothing was offered
  // after the first refusal.
  ++collected->calls;
  if (collected->refuseAt != 0 && collected->calls >= collected->refuseAt) return false;
  collected->bytes.append(data, length);
  return true;
}

// Bytes no compressor can shrink much.
std::string NoiseBytes(size_t bytes) {
  std::string text(bytes, '\0');
  uint32_t state = 12345;
  for (char& c : text) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return text;
}

TEST(GzipStreamTest, WhatIsWrittenInPiecesComesBackWhole) {
  struct Case {
    const char* name;
    std::string text;
    size_t piece;
  };
  // The sizes reach different paths: the empty text never calls Write, and 400 KiB of noise
  // overflows the 64 KiB output buffer several times.
  const Case cases[] = {
      {"empty", "", 1},
      {"one byte", "x", 1},
      {"a log line by line", LogLikeText(300 * 1024), 37},
      {"a log in one piece", LogLikeText(1 << 20), 1 << 20},
      {"noise past several output buffers", NoiseBytes(400 * 1024), 4096},
  };
  for (const Case& c : cases) {
    Collected collected;
    GzipStream stream(Collect, &collected);
    for (size_t at = 0; at < c.text.size(); at += c.piece) {
      // The last piece may be shorter: 307200 bytes in pieces of 37 leave 26 at the end.
      ASSERT_TRUE(stream.Write(c.text.data() + at, std::min(c.piece, c.text.size() - at)))
          << c.name;
    }
    ASSERT_TRUE(stream.Finish()) << c.name;
    EXPECT_FALSE(stream.Finish()) << c.name;
    ASSERT_GE(collected.bytes.size(), 18u) << c.name;  // header and trailer at least
    EXPECT_EQ("\x1f\x8b\x08", collected.bytes.substr(0, 3)) << c.name;
    std::string text;
    EXPECT_TRUE(Gunzip(collected.bytes, &text)) << c.name;
    // A plain truth check keeps a failure from printing up to a megabyte of text; the sizes are
    // shown instead.
    EXPECT_TRUE(text == c.text) << c.name << ": " << text.size() << " of " << c.text.size();
  }
}

TEST(GzipStreamTest, ARefusedOutputEndsTheStreamWithoutAnotherCall) {
  const std::string noise = NoiseBytes(300 * 1024);  // several output buffers
  for (int refuseAt : {1, 2, 3}) {
    Collected collected;
    collected.refuseAt = refuseAt;
    GzipStream stream(Collect, &collected);
    bool written = true;
    for (size_t at = 0; written && at < noise.size(); at += 4096) {
      written = stream.Write(noise.data() + at, 4096);
    }
    // The refusal may surface in Write or only in Finish, because zlib holds back output; either
    // way the stream must not report success.
    bool finished = written && stream.Finish();
    EXPECT_FALSE(finished) << refuseAt;
    EXPECT_EQ(refuseAt, collected.calls) << refuseAt;
    EXPECT_FALSE(stream.Write("more", 4));
    EXPECT_FALSE(stream.Finish());
    EXPECT_EQ(refuseAt, collected.calls) << refuseAt;
  }
}

// The header names the file compressed and its time, as gzip -N restores them.
TEST(GzipStreamTest, HeaderCarriesTheOriginalsTimeAndName) {
  struct Case {
    uint32_t modified;
    const char* name;
    std::string header;  // the ten bytes of the fixed header, and the name with its end
  };
  // The time is stored low byte first, so 0x6543A1B2 appears as b2 a1 43 65. The fourth byte is 08
  // when a name follows and 00 otherwise. The explicit length 10 is needed because the literals
  // contain NUL bytes, at which a plain conversion to std::string would stop.
  const Case cases[] = {
      {0x6543A1B2u, "zandrel-err1.log",
       std::string("\x1f\x8b\x08\x08\xb2\xa1\x43\x65\x00\x0b", 10) + "zandrel-err1.log" +
           std::string(1, '\0')},
      {0, "", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x0b", 10)},
  };
  for (const Case& c : cases) {
    GzipOrigin origin;
    origin.modified = c.modified;
    origin.name = c.name;
    Collected collected;
    GzipStream stream(Collect, &collected, origin);
    ASSERT_TRUE(stream.Write("line\n", 5));
    ASSERT_TRUE(stream.Finish());
    // Only the header is compared, as the compressed bytes after it are zlib's own choice.
    EXPECT_EQ(c.header, collected.bytes.substr(0, c.header.size())) << c.name;
    std::string text;
    EXPECT_TRUE(Gunzip(collected.bytes, &text));
    EXPECT_EQ("line\n", text);
  }
}

}  // namespace
