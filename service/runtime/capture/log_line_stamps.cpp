/*
 * Writes a time as fixed-width text and copies stream bytes with that text before each line. The
 * caller formats a stamp once and passes it to StampLines with the stream's state. That state
 * carries over whether a line is open, so input and output may be cut anywhere.
 */
#include "service/runtime/capture/log_line_stamps.h"

#include <cstring>

namespace {

// |value| in |width| decimal digits, leading zeros kept, higher digits dropped.
void PutDigits(uint32_t value, int width, char* at) {
  for (int i = width - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

void FormatLineStamp(const StampTime& time, char stamp[kLineStampSize]) {
  // 0123456789012345678901234567890
  // 2026-12-21T14:03:07.123+01:00_
  memcpy(stamp, "0000-00-00T00:00:00.000+00:00 ", kLineStampSize);
  PutDigits(time.clock.year, 4, stamp);
  PutDigits(time.clock.month, 2, stamp + 5);
  PutDigits(time.clock.day, 2, stamp + 8);
  PutDigits(time.clock.hour, 2, stamp + 11);
  PutDigits(time.clock.minute, 2, stamp + 14);
  PutDigits(time.clock.second, 2, stamp + 17);
  PutDigits(time.millisecond, 3, stamp + 20);
  int32_t offset = time.offsetMinutes;
  stamp[23] = offset < 0 ? '-' : '+';
  // Negated as unsigned, since negating the lowest int32_t would overflow; -570 gives 570, written
  // as 09:30 after the minus.
  uint32_t magnitude = offset < 0 ? 0u - static_cast<uint32_t>(offset) : static_cast<uint32_t>(offset);
  PutDigits(magnitude / 60, 2, stamp + 24);
  PutDigits(magnitude % 60, 2, stamp + 27);
}

StampedCopy StampLines(const char* data, size_t length, const char* stamp,
                       LineStampState* state, char* out, size_t room) {
  StampedCopy copy;
  while (copy.consumed < length) {
    if (state->atLineStart) {
      // Room for the stamp and one byte, so a stamp is never written without the first byte of its
      // line; |produced| never exceeds |room|, so the subtraction cannot wrap.
      if (room - copy.produced < kLineStampSize + 1) break;
      memcpy(out + copy.produced, stamp, kLineStampSize);
      copy.produced += kLineStampSize;
      state->atLineStart = false;
    }
    // The rest of this line, its line end included, as far as it fits.
    const char* from = data + copy.consumed;
    size_t left = length - copy.consumed;
    const void* lineEnd = memchr(from, '\n', left);
    size_t piece = lineEnd == nullptr ? left : static_cast<size_t>(static_cast<const char*>(lineEnd) - from) + 1;
    size_t fits = room - copy.produced;
    if (piece > fits) piece = fits;
    // Reached when the output is full in mid-line; the state stays false, so the next call goes on
    // without a stamp.
    if (piece == 0) break;
    memcpy(out + copy.produced, from, piece);
    copy.produced += piece;
    copy.consumed += piece;
    state->atLineStart = from[piece - 1] == '\n';
  }
  return copy;
}
