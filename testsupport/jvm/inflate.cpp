/*
 * Decodes a raw DEFLATE stream, without a zlib or gzip wrapper, and appends the result to a
 * string. Run reads each block header and hands over to Stored, Fixed or Dynamic; the last two
 * prepare Huffman tables and share Codes for the data. One BitReader carries the position from
 * block to block, so the order of the Take calls is the stream format itself. The first failing
 * step records a message and returns false up the chain, and output appended before that stays in
 * the string.
 */
#include "testsupport/jvm/inflate.h"

#include <cstring>

namespace {

// The longest code DEFLATE permits, in bits.
constexpr int kMaxBits = 15;

// Between calls the buffer holds at most 7 bits, because Take loads a byte only when it runs
// short. At most 23 bits are buffered for a 16-bit request, so 32 bits are enough.
struct BitReader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;     // next byte
  uint32_t bits = 0;  // bit buffer, least significant first
  int count = 0;      // bits in the buffer
  bool overrun = false;

  // Returns |n| (0..16) bits; past the end it returns zeros and marks the overrun, so the
  // caller checks once per block instead of at every symbol.
  uint32_t Take(int n) {
    // With 3 bits buffered, Take(5) loads one byte, returns 5 bits and keeps 6. Take(0) reads
    // nothing and returns 0, which the table entries without extra bits rely on.
    while (count < n) {
      uint32_t byte = 0;
      if (pos < size) {
        byte = data[pos++];
      } else {
        // Set only when bits beyond the end are really needed, and not reset afterwards, so a late
        // check still catches it.
        overrun = true;
      }
      bits |= byte << count;
      count += 8;
    }
    uint32_t value = bits & ((1u << n) - 1);
    bits >>= n;
    count -= n;
    return value;
  }

  // Drops only the rest of the current byte, since the buffer never keeps a whole one.
  void AlignToByte() {
    bits = 0;
    count = 0;
  }
};

// Canonical Huffman code: symbol counts per length and symbols sorted by code.
struct Huffman {
  uint16_t counts[kMaxBits + 1];
  uint16_t symbols[288];
};

// Builds the code from code lengths. Returns false for an over-subscribed set of lengths;
// an incomplete set is allowed (a single distance code is legal).
bool BuildHuffman(Huffman* h, const uint8_t* lengths, int n) {
  std::memset(h->counts, 0, sizeof(h->counts));
  for (int i = 0; i < n; ++i) h->counts[lengths[i]]++;
  // Length 0 means the symbol is unused, so it must not take up code space.
  h->counts[0] = 0;
  // Counts the codes still free at each length. Lengths {1, 2, 2} give 1 and then 0, a complete
  // code; {1, 1, 1} gives 2 - 3 = -1 and is rejected.
  int left = 1;
  for (int len = 1; len <= kMaxBits; ++len) {
    left <<= 1;
    left -= h->counts[len];
    if (left < 0) return false;
  }
  // Each length gets its own run in |symbols|, in symbol order. Lengths {2, 1, 2} give offsets 0
  // and 1 for lengths 1 and 2, and symbols {1, 0, 2}. The extra slot takes the write to
  // offsets[kMaxBits + 1].
  uint16_t offsets[kMaxBits + 2];
  offsets[1] = 0;
  for (int len = 1; len <= kMaxBits; ++len) offsets[len + 1] = offsets[len] + h->counts[len];
  for (int i = 0; i < n; ++i) {
    if (lengths[i] != 0) h->symbols[offsets[lengths[i]]++] = static_cast<uint16_t>(i);
  }
  return true;
}

// Decodes one symbol bit by bit (codes are stored most significant bit first). -1 when no
// code matches.
int Decode(BitReader* in, const Huffman& h) {
  // |first| is the lowest code of the current length and |index| the position of its symbol. With
  // symbols {1, 0, 2} from lengths {2, 1, 2}, the bits 1, 1 miss at length 1, then give code 3,
  // first 2, index 1, and so symbols[2] = 2.
  int code = 0;
  int first = 0;
  int index = 0;
  for (int len = 1; len <= kMaxBits; ++len) {
    code |= static_cast<int>(in->Take(1));
    int count = h.counts[len];
    if (code - first < count) return h.symbols[index + (code - first)];
    index += count;
    first += count;
    first <<= 1;
    code <<= 1;
    // Reached only without a match. Zeros supplied past the end can also complete a code, so
    // callers must check |overrun| as well.
    if (in->overrun) return -1;
  }
  return -1;
}

// Indexed by symbol - 257: the length is the base plus the value of the extra bits. Symbol 266 has
// base 13 and one extra bit, so it means 13 or 14.
const uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distances work the same way; the largest is 24577 + 8191 = 32768.
const uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct Inflater {
  BitReader in;
  size_t maxOutput;
  size_t start;  // where this stream's output begins in |out|
  std::string* out;
  std::string error;

  bool Fail(const char* why) {
    error = why;
    return false;
  }

  bool Stored() {
    in.AlignToByte();
    // |pos| never passes |size|, so this subtraction cannot wrap, whereas adding to |pos| first
    // could.
    if (in.size - in.pos < 4) return Fail("stored block header cut off");
    unsigned len = in.data[in.pos] | (in.data[in.pos + 1] << 8);
    unsigned nlen = in.data[in.pos + 2] | (in.data[in.pos + 3] << 8);
    in.pos += 4;
    // The second field is the ones' complement of the first: length 0x0005 must come with 0xfffa.
    if ((len ^ 0xffffu) != nlen) return Fail("stored block length check failed");
    if (in.size - in.pos < len) return Fail("stored block cut off");
    if (out->size() - start + len > maxOutput) return Fail("output too large");
    out->append(reinterpret_cast<const char*>(in.data + in.pos), len);
    in.pos += len;
    return true;
  }

  // Decodes literals and matches until end-of-block symbol 256. Both kinds check the limit before
  // appending, so output may reach maxOutput exactly but not exceed it.
  bool Codes(const Huffman& lengths, const Huffman& distances) {
    for (;;) {
      int symbol = Decode(&in, lengths);
      if (symbol < 0 || in.overrun) return Fail("bad literal/length code");
      if (symbol < 256) {
        if (out->size() - start >= maxOutput) return Fail("output too large");
        out->push_back(static_cast<char>(symbol));
        continue;
      }
      if (symbol == 256) return true;
      symbol -= 257;
      // The fixed code also assigns codes to symbols 286 and 287, which have no length and would
      // index past the tables.
      if (symbol >= 29) return Fail("bad length symbol");
      size_t len = kLengthBase[symbol] + in.Take(kLengthExtra[symbol]);
      int dsym = Decode(&in, distances);
      if (dsym < 0 || dsym >= 30 || in.overrun) return Fail("bad distance code");
      size_t dist = kDistBase[dsym] + in.Take(kDistExtra[dsym]);
      if (in.overrun) return Fail("stream cut off");
      size_t produced = out->size() - start;
      // Measured from |start|, so a match cannot reach text that was in |out| before this stream.
      if (dist > produced) return Fail("distance too far back");
      if (produced + len > maxOutput) return Fail("output too large");
      // Byte by byte: the copy may overlap its own output.
      size_t from = out->size() - dist;
      // With "ab" written, distance 2 and length 5 append "ababa". |from| is an index because
      // push_back may move the buffer.
      for (size_t i = 0; i < len; ++i) out->push_back((*out)[from + i]);
    }
  }

  // The format fixes these lengths, so the tables are built once and reused. Thirty 5-bit distance
  // codes leave two of the 32 patterns unassigned; Decode returns -1 for those.
  bool Fixed() {
    static Huffman lengths;
    static Huffman distances;
    static bool built = false;
    if (!built) {
      uint8_t l[288];
      int i = 0;
      for (; i < 144; ++i) l[i] = 8;
      for (; i < 256; ++i) l[i] = 9;
      for (; i < 280; ++i) l[i] = 7;
      for (; i < 288; ++i) l[i] = 8;
      BuildHuffman(&lengths, l, 288);
      for (i = 0; i < 30; ++i) l[i] = 5;
      BuildHuffman(&distances, l, 30);
      built = true;
    }
    return Codes(lengths, distances);
  }

  bool Dynamic() {
    // The stream sends code length lengths in this order and may stop early; those left out stay
    // zero.
    static const uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                       11, 4,  12, 3, 13, 2, 14, 1, 15};
    int nlen = static_cast<int>(in.Take(5)) + 257;
    int ndist = static_cast<int>(in.Take(5)) + 1;
    int ncode = static_cast<int>(in.Take(4)) + 4;
    if (nlen > 286 || ndist > 30) return Fail("bad code counts");
    // Holds at most 286 + 30 = 316 lengths. The first 19 entries serve the code length code first,
    // then the loop below overwrites them, as nlen is at least 257.
    uint8_t lengths[320] = {};
    for (int i = 0; i < ncode; ++i) lengths[kOrder[i]] = static_cast<uint8_t>(in.Take(3));
    Huffman codeCode;
    if (!BuildHuffman(&codeCode, lengths, 19)) return Fail("bad code length code");
    int index = 0;
    // Literal and distance lengths form one sequence, so a repeat may run across the boundary
    // between them.
    while (index < nlen + ndist) {
      int symbol = Decode(&in, codeCode);
      if (symbol < 0 || in.overrun) return Fail("bad code length symbol");
      if (symbol < 16) {
        lengths[index++] = static_cast<uint8_t>(symbol);
        continue;
      }
      uint8_t value = 0;
      int repeat;
      // 16 repeats the previous length 3 to 6 times; 17 and 18 write runs of 3 to 10 and 11 to 138
      // zeros.
      if (symbol == 16) {
        if (index == 0) return Fail("repeat with no previous length");
        value = lengths[index - 1];
        repeat = 3 + static_cast<int>(in.Take(2));
      } else if (symbol == 17) {
        repeat = 3 + static_cast<int>(in.Take(3));
      } else {
        repeat = 11 + static_cast<int>(in.Take(7));
      }
      if (index + repeat > nlen + ndist) return Fail("too many code lengths");
      while (repeat-- > 0) lengths[index++] = value;
    }
    // Without a code for symbol 256, Codes could leave the block only through an error.
    if (lengths[256] == 0) return Fail("no end-of-block code");
    Huffman literal;
    Huffman distance;
    if (!BuildHuffman(&literal, lengths, nlen)) return Fail("bad literal/length lengths");
    if (!BuildHuffman(&distance, lengths + nlen, ndist)) return Fail("bad distance lengths");
    return Codes(literal, distance);
  }

  // The last-block flag comes before the block but takes effect after it is decoded. Each pass
  // uses at least 3 bits, so a finite input ends the loop.
  bool Run() {
    for (;;) {
      uint32_t last = in.Take(1);
      uint32_t type = in.Take(2);
      if (in.overrun) return Fail("stream cut off");
      bool ok;
      switch (type) {
        case 0: ok = Stored(); break;
        case 1: ok = Fixed(); break;
        case 2: ok = Dynamic(); break;
        default: return Fail("bad block type");
      }
      if (!ok) return false;
      if (last) return true;
    }
  }
};

}  // namespace

// The current size of |out| becomes |start|, so maxOutput limits only what this call adds. |error|
// may be null and is written only on failure.
bool Inflate(const uint8_t* data, size_t size, size_t maxOutput, std::string* out,
             std::string* error) {
  Inflater inflater{BitReader{data, size}, maxOutput, out->size(), out, {}};
  if (inflater.Run()) return true;
  if (error) *error = inflater.error;
  return false;
}
