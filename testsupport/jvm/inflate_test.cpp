/*
 * Runs Inflate over small raw DEFLATE streams, some written byte by byte and some made with zlib,
 * and checks either the decoded text or the failure. The zlib streams are kept as hex text, which
 * FromHex turns into bytes before InflateAll passes them on. Since Inflate appends to its output
 * string, the tests start from a fresh or cleared string unless appending is the point.
 */
#include "testsupport/jvm/inflate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes two digits per byte, so an odd last digit is dropped. Writing the bound as i + 1 < size
// also keeps an empty string from wrapping around.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// The default limit of 1 MiB is far above the longest text here, about 3 KB, so it matters just
// where a test passes its own.
bool InflateAll(const std::vector<uint8_t>& stream, std::string* out, std::string* error,
         size_t limit = 1 << 20) {
  return Inflate(stream.data(), stream.size(), limit, out, error);
}

// Made with zlib, raw deflate, level 9.
const char kFixedHello[] = "cb48cdc9c957c8402701";  // "hello hello hello hello", fixed codes
const char kDynamicLines[] =
    "9dd6c711c2400c40d13b55a8049448dd101630182f184caa9e810ef867cd3fe9cdaedaa62b325ec86d5fe4"
    "3234eba3acfafae8645b9f72184ee7abd47be97fe376f97ec9a6ee46edb751d018681c34019a04cd043453"
    "d0cc4033273b45108804251494585082418906251c9478500242890823220cbd0d4484111146441811614"
    "484111146441811e1448413118ebe0b22c2890827229c887022c2890827228288082222888840170411114"
    "444101141440411114444121149442411914444a2a3928848222289882422f24f111f";

TEST(InflateTest, StoredBlock) {
  std::string out = "kept ";
  std::string error;
  // 0x01 marks a final stored block; then come the length 5, low byte first, and its complement
  // 0xfffa.
  ASSERT_TRUE(InflateAll({0x01, 0x05, 0x00, 0xfa, 0xff, 'a', 'b', 'c', 'd', 'e'}, &out, &error))
      << error;
  EXPECT_EQ("kept abcde", out);  // appended, not replaced
}

TEST(InflateTest, FixedHuffmanWithBackReference) {
  std::string out, error;
  ASSERT_TRUE(InflateAll(FromHex(kFixedHello), &out, &error)) << error;
  EXPECT_EQ("hello hello hello hello", out);
}

TEST(InflateTest, DynamicHuffman) {
  std::string expected;
  for (int i = 0; i < 60; ++i) {
    expected += "line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog\n";
  }
  std::string out, error;
  ASSERT_TRUE(InflateAll(FromHex(kDynamicLines), &out, &error)) << error;
  EXPECT_EQ(expected, out);
}

TEST(InflateTest, StoredThenFixedBlocks) {
  // A non-final stored block followed by the fixed-code stream.
  std::vector<uint8_t> stream = {0x00, 0x02, 0x00, 0xfd, 0xff, 'o', 'k'};
  // Stored data ends on a byte boundary, so the next block's header can start with the very next
  // byte.
  for (uint8_t b : FromHex(kFixedHello)) stream.push_back(b);
  std::string out, error;
  ASSERT_TRUE(InflateAll(stream, &out, &error)) << error;
  EXPECT_EQ("okhello hello hello hello", out);
}

TEST(InflateTest, RejectsMalformedStreams) {
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
  };
  std::vector<uint8_t> cut = FromHex(kDynamicLines);
  cut.resize(cut.size() / 2);
  // In the distance case, 0x03 gives the final bit, the fixed type and five zero bits; 0x02 adds 0
  // and 1, making the 7-bit code 0000001, symbol 257, a copy of length 3.
  const Case cases[] = {
      {"empty", {}},
      {"reserved block type", {0x07}},
      {"stored length check", {0x01, 0x05, 0x00, 0x00, 0x00, 'a'}},
      {"stored block cut off", {0x01, 0x05, 0x00, 0xfa, 0xff, 'a', 'b'}},
      {"dynamic stream cut off", cut},
      // Fixed block whose first code is a length: nothing to copy from yet.
      {"distance before any output", {0x03, 0x02}},
      {"non-final block, nothing after", {0x00, 0x01, 0x00, 0xfe, 0xff, 'x'}},
  };
  for (const Case& c : cases) {
    std::string out, error;
    EXPECT_FALSE(InflateAll(c.stream, &out, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(InflateTest, StopsAtTheOutputLimit) {
  std::string out, error;
  EXPECT_FALSE(InflateAll(FromHex(kFixedHello), &out, &error, 10));
  // The failed call may have left partial output behind. The second limit, 23, is exactly the
  // length of the text, so reaching the limit must still succeed.
  out.clear();
  EXPECT_TRUE(InflateAll(FromHex(kFixedHello), &out, &error, 23)) << error;
}

}  // namespace
