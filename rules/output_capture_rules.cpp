/*
 * Decides where the captured output goes, how much is read and written at a time and when and
 * under which number a log is rotated; reading, writing and renaming are left to the caller. Log
 * paths come from the module path or a configured directory, and rotated names are built from a
 * log path and parsed back to their numbers. Those numbers form the sorted set in which a free
 * slot is sought. For the data itself, the batch size, the kind of chunk and the size of an append
 * are computed so that rotation still falls on a chunk boundary.
 */
#include "rules/output_capture_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "rules/module_names.h"
#include "rules/setting_rules.h"

namespace {

// snprintf's result as "it all fitted".
bool Fitted(int length, size_t size) { return length >= 0 && static_cast<size_t>(length) < size; }

// Folds A to Z only, independent of the locale.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when |text| starts with the |length| characters of |prefix|, without regard to case.
bool StartsWithFolded(const char* text, const char* prefix, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    // The terminator check ends the comparison before it can read past a shorter |text|.
    if (text[i] == '\0' || LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
  }
  return true;
}

// Reads the decimal number at |*text| as "%lu" writes a 32-bit one and moves past it.
bool ParseCanonicalNumber(const char** text, uint32_t* number) {
  const char* at = *text;
  // Refuses leading zeros, so that "7" and "07" cannot both stand for slot 7; a single "0" is
  // accepted.
  if (*at < '0' || *at > '9' || (at[0] == '0' && at[1] >= '0' && at[1] <= '9')) return false;
  uint64_t value = 0;
  for (; *at >= '0' && *at <= '9'; ++at) {
    value = value * 10 + static_cast<uint64_t>(*at - '0');
    // Checked after each digit, so |value| is at most UINT32_MAX before the next multiplication
    // and cannot overflow 64 bits. 4294967295 passes, 4294967296 does not.
    if (value > UINT32_MAX) return false;
  }
  *number = static_cast<uint32_t>(value);
  *text = at;
  return true;
}

}  // namespace

// Goes one directory above the module's own: "C:\app\bin\zandrelsvc.exe" gives "C:\app\bin" and
// then "C:\app". A module directly in "C:\" leaves no backslash to cut at, which gives an empty
// root and still true. On false the root is empty too, unless |size| is 0.
bool LogRootFromModulePath(const char* modulePath, char* root, size_t size) {
  if (size == 0) return false;
  root[0] = '\0';
  PathPieces pieces = SplitWindowsPath(modulePath);
  size_t directoryLength = pieces.directoryLength;
  if (directoryLength > 0 && pieces.directory[directoryLength - 1] == '\\') --directoryLength;
  size_t length = pieces.driveLength + directoryLength;
  if (length >= size) return false;
  memcpy(root, pieces.drive, pieces.driveLength);
  memcpy(root + pieces.driveLength, pieces.directory, directoryLength);
  root[length] = '\0';
  char* lastBackslash = strrchr(root, '\\');
  if (lastBackslash == nullptr) {
    root[0] = '\0';
  } else {
    *lastBackslash = '\0';
  }
  return true;
}

bool FormatLogPath(const char* root, const char* baseName, CaptureStream stream, char* path,
                   size_t size) {
  const char* suffix = stream == CaptureStream::kOutput ? "out" : "err";
  int length = snprintf(path, size, "%s\\logs\\%s-%s.log", root, baseName, suffix);
  return Fitted(length, size);
}

bool FormatLogPathIn(const char* directory, const char* baseName, CaptureStream stream,
                     char* path, size_t size) {
  const char* suffix = stream == CaptureStream::kOutput ? "out" : "err";
  size_t length = strlen(directory);
  // The format adds the separator itself, so one trailing backslash is left out: "D:\" becomes
  // "D:" and then "D:\zandrel-out.log".
  if (length > 0 && directory[length - 1] == '\\') --length;
  int written = snprintf(path, size, "%.*s\\%s-%s.log", static_cast<int>(length), directory,
                         baseName, suffix);
  return Fitted(written, size);
}

// The conditions run left to right and stop at the first mismatch, so a short or empty path is not
// read past its terminator.
bool IsAbsoluteDirectory(const char* path) {
  bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
               path[1] == ':' && path[2] == '\\';
  bool unc = path[0] == '\\' && path[1] == '\\' && path[2] != '\0' && path[2] != '\\';
  return drive || unc;
}

// Anything that is not absolute, the empty text included, falls back to the "logs" directory under
// |root|.
std::string ServiceLogDirectory(const std::string& configured, const std::string& root) {
  if (!IsAbsoluteDirectory(configured.c_str())) return root + "\\logs";
  std::string directory = configured;
  // "D:\" has three characters and keeps its backslash, because "D:" alone means the current
  // directory of that drive.
  if (directory.size() > 3 && directory.back() == '\\') directory.pop_back();
  return directory;
}

// The length counts from the start of the path, directory included. The dot is sought in the file
// name only, so "C:\a.b\z" gives its full 8.
size_t LogStemLength(const char* logPath) {
  const char* lastBackslash = strrchr(logPath, '\\');
  const char* fileName = lastBackslash == nullptr ? logPath : lastBackslash + 1;
  const char* dot = strrchr(fileName, '.');
  return dot == nullptr ? strlen(logPath) : static_cast<size_t>(dot - logPath);
}

// The number goes between stem and extension: "C:\logs\z-out.log" with 3 gives
// "C:\logs\z-out3.log".
bool FormatRotatedName(const char* logPath, uint32_t number, char* name, size_t size) {
  int length = snprintf(name, size, "%.*s%lu.log", static_cast<int>(LogStemLength(logPath)),
                        logPath, static_cast<unsigned long>(number));
  return Fitted(length, size);
}

// Reverses FormatRotatedName for a bare file name: stem, number, ".log", then nothing or one of
// the two suffixes. "Z-OUT12.LOG" is number 12 of "z-out.log", while "z-out012.log" and
// "z-out.log" are none. |number| is written only on a match.
RotatedEntry RotatedEntryOf(const char* logPath, const char* fileName, uint32_t* number) {
  const char* lastBackslash = strrchr(logPath, '\\');
  const char* stemName = lastBackslash == nullptr ? logPath : lastBackslash + 1;
  size_t stemNameLength = LogStemLength(logPath) - static_cast<size_t>(stemName - logPath);
  if (!StartsWithFolded(fileName, stemName, stemNameLength)) return RotatedEntry::kNone;
  const char* rest = fileName + stemNameLength;
  uint32_t parsed = 0;
  if (!ParseCanonicalNumber(&rest, &parsed) || !StartsWithFolded(rest, ".log", 4)) {
    return RotatedEntry::kNone;
  }
  rest += 4;
  struct Suffix {
    const char* text;
    RotatedEntry entry;
  };
  const Suffix suffixes[] = {{"", RotatedEntry::kLog},
                             {kCompressedSuffix, RotatedEntry::kCompressed},
                             {kUnfinishedSuffix, RotatedEntry::kUnfinished}};
  for (const Suffix& suffix : suffixes) {
    size_t length = strlen(suffix.text);
    // Equal lengths make this a match of the whole rest, so the empty suffix does not accept every
    // name.
    if (strlen(rest) == length && StartsWithFolded(rest, suffix.text, length)) {
      *number = parsed;
      return suffix.entry;
    }
  }
  return RotatedEntry::kNone;
}

// A compressed log holds its number like a plain one; an unfinished one does not.
bool RotatedNumberOfEntry(const char* logPath, const char* fileName, uint32_t* number) {
  uint32_t parsed = 0;
  RotatedEntry entry = RotatedEntryOf(logPath, fileName, &parsed);
  if (entry != RotatedEntry::kLog && entry != RotatedEntry::kCompressed) return false;
  *number = parsed;
  return true;
}

// Both paths must lie in the same directory as written, apart from case, and only a plain rotated
// log counts, not a compressed one.
bool RotatedNumberOfPath(const char* logPath, const char* rotatedPath, uint32_t* number) {
  const char* logName = strrchr(logPath, '\\');
  const char* rotatedName = strrchr(rotatedPath, '\\');
  size_t directory = logName == nullptr ? 0 : static_cast<size_t>(logName - logPath) + 1;
  size_t rotatedDirectory =
      rotatedName == nullptr ? 0 : static_cast<size_t>(rotatedName - rotatedPath) + 1;
  if (directory != rotatedDirectory) return false;
  if (!StartsWithFolded(rotatedPath, logPath, directory)) return false;
  uint32_t parsed = 0;
  if (RotatedEntryOf(logPath, rotatedPath + directory, &parsed) != RotatedEntry::kLog) return false;
  *number = parsed;
  return true;
}

// Sorts and drops duplicates: 3, 1, 3 becomes 1, 3. The functions below search by halves and rely
// on this order, so numbers must enter the set here or through AddTakenSlot.
TakenSlots TakenSlotsOf(std::vector<uint32_t> listed) {
  std::sort(listed.begin(), listed.end());
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
  return TakenSlots{std::move(listed)};
}

void AddTakenSlot(TakenSlots* taken, uint32_t number) {
  std::vector<uint32_t>& numbers = taken->numbers;
  auto at = std::lower_bound(numbers.begin(), numbers.end(), number);
  // Inserting at the lower bound keeps the order; a number already there changes nothing.
  if (at == numbers.end() || *at != number) numbers.insert(at, number);
}

void RemoveTakenSlot(TakenSlots* taken, uint32_t number) {
  std::vector<uint32_t>& numbers = taken->numbers;
  auto at = std::lower_bound(numbers.begin(), numbers.end(), number);
  if (at != numbers.end() && *at == number) numbers.erase(at);
}

bool SlotTaken(const TakenSlots& taken, uint32_t number) {
  return std::binary_search(taken.numbers.begin(), taken.numbers.end(), number);
}

// Returns 0 when every slot from |from| to |limit| is taken: with 1, 2 and 4 taken and a limit of
// 9 the result is 3, with a limit of 2 it is 0. The test for 0 also ends the loop when |slot|
// wraps after UINT32_MAX.
uint32_t LowestFreeSlot(const TakenSlots& taken, uint32_t from, uint32_t limit) {
  // Stops at the first gap: at most one step more than there are taken numbers.
  for (uint32_t slot = from; slot != 0 && slot <= limit; ++slot) {
    if (!SlotTaken(taken, slot)) return slot;
  }
  return 0;
}

// Goes round from 1 to |limit|; a slot at or above the limit, as after the limit was lowered,
// leads back to 1.
uint32_t NextOverwriteSlot(uint32_t slot, uint32_t limit) { return slot < limit ? slot + 1 : 1; }

bool LogNeedsRotation(bool sizeRemembered, uint64_t size, uint32_t limitKilobytes) {
  // A log of exactly the limit stays: at 1 KB, 1024 bytes do not rotate and 1025 do. Widening
  // before the multiplication keeps limits from 4194304 KB on from wrapping in 32 bits.
  return sizeRemembered && size > static_cast<uint64_t>(limitKilobytes) * 1024u;
}

// False means that no limit of kSmallestLogFileSize or more calls for a rotation, so the caller
// can know this without the configured limit.
bool LogMayNeedRotation(bool sizeRemembered, uint64_t size) {
  return LogNeedsRotation(sizeRemembered, size, kSmallestLogFileSize);
}

ChunkAction ClassifyChunk(bool readSucceeded, size_t length, const char* data, bool stopping) {
  if (!readSucceeded || length == 0) return ChunkAction::kNothing;
  // A lone blank may also be real output, and the byte itself does not tell, hence only "maybe".
  if (stopping && length == 1 && data[0] == ' ') return ChunkAction::kMaybeWakeUp;
  return ChunkAction::kWrite;
}

// Returns how many bytes to add to the batch, 0 to end it. A part of a chunk closes the batch,
// since the next call finds |gathered| off a chunk boundary. With two and a half chunks waiting
// and room for them, two are read, then the half, then 0.
size_t NextBatchRead(size_t gathered, uint64_t available, bool stopping) {
  if (gathered % kCaptureChunkSize != 0 || gathered >= kCaptureBatchSize || available == 0) {
    return 0;
  }
  // A single byte while stopping may be the wake-up blank. It stays out of the batch, because
  // ClassifyChunk recognises it only when it comes alone.
  if (stopping && available == 1) return 0;
  if (available < kCaptureChunkSize) return static_cast<size_t>(available);
  uint64_t wholeChunks = available - available % kCaptureChunkSize;
  size_t room = kCaptureBatchSize - gathered;
  return wholeChunks < room ? static_cast<size_t>(wholeChunks) : room;
}

// Gives the bytes to write before rotation is checked again. A batch that ends at or below the
// limit goes in whole. Otherwise the append stops where writing chunk by chunk would first pass
// the limit: room for two and a half chunks gives three, and room for exactly two also gives
// three, as a log at its limit does not rotate yet.
size_t BytesForOneAppend(uint64_t logSize, size_t batchBytes, uint32_t limitKilobytes) {
  uint64_t limit = static_cast<uint64_t>(limitKilobytes) * 1024u;
  if (logSize + batchBytes <= limit) return batchBytes;
  // The first boundary past the limit; a log already past it takes one chunk.
  uint64_t room = logSize < limit ? limit - logSize : 0;
  uint64_t upToBoundary = (room / kCaptureChunkSize + 1) * kCaptureChunkSize;
  return upToBoundary < batchBytes ? static_cast<size_t>(upToBoundary) : batchBytes;
}

// Gives the offset of the first directory that can be created: 3 for "C:\logs\x", 12 for
// "\\nas\share\z". A path that ends with its server or share gives its full length, so nothing is
// left to create.
size_t FirstCreatableDirectoryOffset(const char* path) {
  size_t length = strlen(path);
  if (length >= 2 && path[0] == '\\' && path[1] == '\\') {
    // Past the server's name and the share's name.
    const char* serverEnd = strchr(path + 2, '\\');
    if (serverEnd == nullptr) return length;
    const char* shareEnd = strchr(serverEnd + 1, '\\');
    if (shareEnd == nullptr) return length;
    return static_cast<size_t>(shareEnd - path) + 1;
  }
  // Keeps the offset inside the path when it is shorter than a drive root.
  return length < 3 ? length : 3;
}
