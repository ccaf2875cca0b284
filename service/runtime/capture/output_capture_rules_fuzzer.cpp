// Feeds arbitrary module paths, base names and numbers to the log path and rotation
// arithmetic, with buffers of every size up to one path: nothing is written past a buffer,
// a path that fits is whole, a rotated name reads back as its stem and number, and the
// ring never leaves 1 to its limit; the stamped copy of any bytes, read in any pieces
// through any room, is the bytes with one stamp before each line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rules/output_capture_rules.h"
#include "service/runtime/capture/log_line_stamps.h"

namespace {

constexpr char kGuard = '\x7f';

// A buffer of |size| bytes with guard bytes after it.
struct GuardedBuffer {
  explicit GuardedBuffer(size_t size) : size(size), bytes(size + 8, kGuard) {}
  char* data() { return bytes.data(); }
  void CheckGuard() const {
    for (size_t i = size; i < bytes.size(); ++i) {
      if (bytes[i] != kGuard) __builtin_trap();
    }
  }
  size_t size;
  std::vector<char> bytes;
};

uint32_t ReadNumber(const uint8_t* data) {
  uint32_t number;
  std::memcpy(&number, data, sizeof number);
  return number;
}

void CheckLogPaths(const char* modulePath, const char* baseName, size_t size) {
  GuardedBuffer root(size);
  if (LogRootFromModulePath(modulePath, root.data(), size)) {
    if (std::strlen(root.data()) >= size ||
        std::strncmp(root.data(), modulePath, std::strlen(root.data())) != 0)
      __builtin_trap();
  }
  root.CheckGuard();
  GuardedBuffer path(size);
  bool fitted = FormatLogPath(modulePath, baseName, CaptureStream::kError, path.data(), size);
  std::string whole = std::string(modulePath) + "\\logs\\" + baseName + "-err.log";
  if (fitted != (whole.size() < size) || (fitted && whole != path.data())) __builtin_trap();
  path.CheckGuard();
}

void CheckRotatedName(const std::string& logPath, uint32_t number, size_t size) {
  GuardedBuffer name(size);
  size_t stem = LogStemLength(logPath.c_str());
  if (stem > logPath.size()) __builtin_trap();
  if (FormatRotatedName(logPath.c_str(), number, name.data(), size)) {
    std::string expected = logPath.substr(0, stem) + std::to_string(number) + ".log";
    if (expected != name.data()) __builtin_trap();
    // The listing reads the number back from the file-name part of the name.
    const char* lastBackslash = strrchr(name.data(), '\\');
    const char* fileName = lastBackslash == nullptr ? name.data() : lastBackslash + 1;
    uint32_t parsed = 0;
    if (!RotatedNumberOfEntry(logPath.c_str(), fileName, &parsed) || parsed != number) {
      __builtin_trap();
    }
    // Its compressed and unfinished names carry the same number.
    for (const char* suffix : {kCompressedSuffix, kUnfinishedSuffix}) {
      std::string named = std::string(fileName) + suffix;
      RotatedEntry entry = RotatedEntryOf(logPath.c_str(), named.c_str(), &parsed);
      RotatedEntry expected =
          suffix == kCompressedSuffix ? RotatedEntry::kCompressed : RotatedEntry::kUnfinished;
      if (entry != expected || parsed != number) __builtin_trap();
    }
  }
  name.CheckGuard();
}

// Whatever a listing holds, the lowest free slot is free, within the range, and every
// number below it is taken.
void CheckLowestFree(const std::string& entries, uint32_t from, uint32_t limit) {
  std::vector<uint32_t> listed;
  for (unsigned char c : entries) listed.push_back(c % 64);
  TakenSlots taken = TakenSlotsOf(listed);
  uint32_t free = LowestFreeSlot(taken, from, limit);
  if (free == 0) {
    for (uint32_t n = from; n != 0 && n <= limit && n < 300; ++n) {
      if (!SlotTaken(taken, n)) __builtin_trap();
    }
    return;
  }
  if (free < from || free > limit || SlotTaken(taken, free)) __builtin_trap();
  for (uint32_t n = from; n < free; ++n) {
    if (!SlotTaken(taken, n)) __builtin_trap();
  }
}

void CheckRing(uint32_t slot, uint32_t limit, uint64_t logSize) {
  uint32_t next = NextOverwriteSlot(slot, limit);
  if (next < 1 || (limit >= 1 && next > limit)) __builtin_trap();
  unsigned __int128 limitBytes = static_cast<unsigned __int128>(limit) * 1024;
  if (LogNeedsRotation(true, logSize, limit) != (logSize > limitBytes)) __builtin_trap();
  if (LogNeedsRotation(false, logSize, limit)) __builtin_trap();
}

// |text| read in pieces whose sizes come from |shape|, stamped through a room of |room|
// bytes, against the bytes with the stamp before the first byte of every line.
void CheckStampedCopy(const std::string& text, uint32_t shape, size_t room) {
  GuardedBuffer stamp(kLineStampSize);
  StampTime time;
  time.clock.year = static_cast<uint16_t>(shape);
  time.millisecond = static_cast<uint16_t>(shape >> 16);
  time.offsetMinutes = static_cast<int32_t>(static_cast<int64_t>(shape) - 0x80000000LL);
  FormatLineStamp(time, stamp.data());
  stamp.CheckGuard();
  std::string stampText(stamp.data(), kLineStampSize);
  std::string expected;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == 0 || text[i - 1] == '\n') expected += stampText;
    expected += text[i];
  }
  GuardedBuffer out(room);
  LineStampState state;
  std::string copied;
  for (size_t at = 0, piece = 0; at < text.size(); ++piece) {
    size_t length = 1 + ((shape >> (piece % 24)) & 0x3f);
    if (length > text.size() - at) length = text.size() - at;
    for (size_t taken = 0; taken < length;) {
      StampedCopy copy =
          StampLines(text.data() + at + taken, length - taken, stampText.data(), &state,
                     out.data(), room);
      if (copy.produced > room || (copy.consumed == 0 && room > kLineStampSize)) __builtin_trap();
      copied.append(out.data(), copy.produced);
      taken += copy.consumed;
      if (copy.consumed == 0) return;  // a room too small for a stamp takes nothing
    }
    at += length;
  }
  out.CheckGuard();
  if (copied != expected) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  uint32_t first = ReadNumber(data), second = ReadNumber(data + 4);
  uint64_t logSize = (static_cast<uint64_t>(ReadNumber(data + 8)) << 12) ^ first;
  std::string text(reinterpret_cast<const char*>(data + 12), size - 12);
  std::string modulePath = text.substr(0, text.find('\0'));
  std::string baseName =
      text.find('\0') == std::string::npos ? "" : text.substr(text.find('\0') + 1);
  baseName = baseName.substr(0, baseName.find('\0'));
  size_t bufferSize = 1 + first % 300;
  CheckLogPaths(modulePath.c_str(), baseName.c_str(), bufferSize);
  CheckRotatedName(modulePath, second, bufferSize);
  CheckRing(first, second % 4096, logSize);
  CheckLowestFree(baseName, first % 70, second % 80);
  if (FirstCreatableDirectoryOffset(modulePath.c_str()) > modulePath.size()) __builtin_trap();
  CheckStampedCopy(text, first ^ second, 1 + second % 96);
  ChunkAction action = ClassifyChunk(true, text.size(), text.data(), (first & 1) != 0);
  if ((action == ChunkAction::kNothing) != text.empty()) __builtin_trap();
  return 0;
}
