#include "check/jar_directory.h"

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kEntrySignature = 0x02014b50;
// The digital signature record that may end a central directory.
constexpr uint32_t kDirectorySignatureSignature = 0x05054b50;
// The end record's entry count has 16 bits: writers keep its low bits, or all ones.
constexpr uint64_t kShortCountMask = 0xffff;
constexpr size_t kEndSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kEntrySize = 46;

const char kNoEndRecord[] = "not a jar or zip file (no end record)";
const char kTruncated[] = "a truncated central directory";
const char kDamagedEnd[] = "a damaged end record";

// Little-endian fields of |bytes|; the caller has checked that they lie within it.
uint64_t Field(const std::string& bytes, size_t offset, size_t width) {
  uint64_t value = 0;
  for (size_t i = width; i > 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[offset + i - 1]);
  }
  return value;
}

// Where the central directory lies and how many entries it says it holds.
struct DirectoryPlace {
  uint64_t end = 0;     // where it ends: the end record, or the zip64 end record
  uint64_t size = 0;    // its size in bytes
  uint64_t offset = 0;  // its offset as recorded, from the start of the archive
  uint64_t entries = 0;  // as recorded: 16 bits in an end record, 64 in a zip64 one
  bool zip64 = false;
};

// The end record's offset in |tail|: the last signature whose comment ends the file.
bool FindEndRecord(const std::string& tail, size_t* at) {
  if (tail.size() < kEndSize) return false;
  for (size_t i = tail.size() - kEndSize + 1; i-- > 0;) {
    if (Field(tail, i, 4) == kEndSignature &&
        i + kEndSize + Field(tail, i + 20, 2) == tail.size()) {
      *at = i;
      return true;
    }
  }
  return false;
}

// The zip64 end record named by the locator before the end record at |endAt|: at the
// locator's offset, else (an archive behind a stub) just before the locator.
std::string ReadZip64End(const JarBytesReader& read, uint64_t locatorAt, uint64_t recordOffset,
                         DirectoryPlace* place) {
  std::string record;
  uint64_t candidates[] = {recordOffset, locatorAt >= kZip64EndSize ? locatorAt - kZip64EndSize
                                                                    : locatorAt + 1};
  for (uint64_t at : candidates) {
    if (at > locatorAt || locatorAt - at < kZip64EndSize) continue;
    if (!read(at, kZip64EndSize, &record) || record.size() != kZip64EndSize) {
      return "cannot be read";
    }
    if (Field(record, 0, 4) != kZip64EndSignature) continue;
    place->end = at;
    place->entries = Field(record, 32, 8);
    place->size = Field(record, 40, 8);
    place->offset = Field(record, 48, 8);
    place->zip64 = true;
    return "";
  }
  return "a damaged zip64 end record";
}

std::string FindDirectory(uint64_t fileSize, const JarBytesReader& read, DirectoryPlace* place) {
  if (fileSize == 0) return "an empty file";
  size_t tailSize = fileSize < kJarTailSize ? static_cast<size_t>(fileSize) : kJarTailSize;
  uint64_t tailStart = fileSize - tailSize;
  std::string tail;
  if (!read(tailStart, tailSize, &tail) || tail.size() != tailSize) return "cannot be read";
  size_t at;
  if (!FindEndRecord(tail, &at)) return kNoEndRecord;
  place->end = tailStart + at;
  place->entries = Field(tail, at + 10, 2);
  place->size = Field(tail, at + 12, 4);
  place->offset = Field(tail, at + 16, 4);
  if (at >= kZip64LocatorSize && Field(tail, at - kZip64LocatorSize, 4) == kZip64LocatorSignature) {
    std::string problem = ReadZip64End(read, place->end - kZip64LocatorSize,
                                       Field(tail, at - kZip64LocatorSize + 8, 8), place);
    if (!problem.empty()) return problem;
  }
  if (place->size > place->end) return kTruncated;
  // The archive may follow a stub: its offsets count from the archive's start.
  if (place->offset > place->end - place->size) return kDamagedEnd;
  if (place->size > kLargestJarDirectory) {
    return "a central directory of more than " + std::to_string(kLargestJarDirectory >> 20) +
           " MB";
  }
  if (place->entries > kMostJarEntries) return kDamagedEnd;
  return "";
}

// Whether |found| entries agree with the count the end record gives.
bool CountAgrees(const DirectoryPlace& place, uint64_t found) {
  if (place.zip64) return found == place.entries;
  return (found & kShortCountMask) == place.entries ||
         (place.entries == kShortCountMask && found >= kShortCountMask);
}

// The names of the entries of |directory|, walked by their signatures to its end: a jar of
// more than 65535 entries without a zip64 end record keeps only the low 16 bits of its
// count, so the count is only checked against what was found.
std::string ReadEntries(const std::string& directory, const DirectoryPlace& place,
                        std::vector<std::string>* names) {
  size_t at = 0;
  while (at < directory.size()) {
    if (directory.size() - at < 4) return kTruncated;
    uint64_t signature = Field(directory, at, 4);
    if (signature == kDirectorySignatureSignature) break;
    if (signature != kEntrySignature) return "a damaged central directory";
    if (directory.size() - at < kEntrySize) return kTruncated;
    uint64_t nameLength = Field(directory, at + 28, 2);
    uint64_t rest = nameLength + Field(directory, at + 30, 2) + Field(directory, at + 32, 2);
    if (directory.size() - at - kEntrySize < rest) return kTruncated;
    names->push_back(directory.substr(at + kEntrySize, static_cast<size_t>(nameLength)));
    at += kEntrySize + static_cast<size_t>(rest);
  }
  return CountAgrees(place, names->size()) ? "" : kTruncated;
}

}  // namespace

std::string ReadJarEntryNames(uint64_t fileSize, const JarBytesReader& read,
                              std::vector<std::string>* names) {
  names->clear();
  DirectoryPlace place;
  std::string problem = FindDirectory(fileSize, read, &place);
  if (!problem.empty()) return problem;
  std::string directory;
  size_t size = static_cast<size_t>(place.size);
  if (!read(place.end - place.size, size, &directory) || directory.size() != size) {
    return "cannot be read";
  }
  problem = ReadEntries(directory, place, names);
  if (!problem.empty()) names->clear();
  return problem;
}

std::string ReadJarEntryNames(const std::string& file, std::vector<std::string>* names) {
  JarBytesReader read = [&file](uint64_t offset, size_t length, std::string* bytes) {
    if (offset > file.size() || file.size() - offset < length) return false;
    bytes->assign(file, static_cast<size_t>(offset), length);
    return true;
  };
  return ReadJarEntryNames(file.size(), read, names);
}

std::string ClassEntryName(const std::string& className) {
  std::string name = className;
  for (char& c : name) {
    if (c == '.') c = '/';
  }
  return name + ".class";
}
