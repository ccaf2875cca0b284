/*
 * Scans backwards for the archive's end record, walks the central directory it points to, and
 * reads the first entry whose name matches. Sizes, method and checksum come from the central
 * directory; the local header only serves to locate the data. Offsets and lengths are checked
 * against the archive before the bytes they lead to are read, because the byte readers check
 * nothing themselves. Failures return a status and, if the caller passed a string for it, a
 * reason.
 */
#include "testsupport/jvm/zip_reader.h"

#include "testsupport/jvm/inflate.h"

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
// Jars read here hold manifests and small test files; the bound keeps a corrupt size
// field from asking for gigabytes.
constexpr size_t kMaxEntrySize = 256u * 1024 * 1024;

// The caller must ensure that at + 1 lies inside the string. The casts stop a signed char of 0x80
// or more from spreading its sign bits over the result.
uint32_t Read16(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8);
}

uint32_t Read32(const std::string& s, size_t at) {
  // Little-endian: the bytes 50 4B 05 06 give 0x4B50 and 0x0605, hence 0x06054B50.
  return Read16(s, at) | (Read16(s, at + 2) << 16);
}

ZipStatus Bad(std::string* error, const char* why) {
  if (error) *error = why;
  return ZipStatus::kBadArchive;
}

// The end record is the last 22 bytes unless a comment (up to 65535 bytes) follows it.
bool FindEndRecord(const std::string& archive, size_t* at) {
  if (archive.size() < kEndSize) return false;
  size_t lowest = archive.size() > kEndSize + 65535 ? archive.size() - kEndSize - 65535 : 0;
  // The decrement follows the comparison, so the first position tried is size - 22 and the last is
  // lowest itself, even when that is 0.
  for (size_t pos = archive.size() - kEndSize + 1; pos-- > lowest;) {
    // The comment length must also reach exactly to the end of the archive; signature bytes inside
    // a comment are not enough.
    if (Read32(archive, pos) == kEndSignature &&
        pos + kEndSize + Read16(archive, pos + 20) == archive.size()) {
      *at = pos;
      return true;
    }
  }
  return false;
}

struct Entry {
  uint32_t method;
  uint32_t crc;
  size_t compressedSize;
  size_t size;
  size_t localHeader;
};

ZipStatus ReadData(const std::string& archive, const Entry& e, std::string* contents,
                   std::string* error) {
  if (e.localHeader > archive.size() || archive.size() - e.localHeader < kLocalSize ||
      Read32(archive, e.localHeader) != kLocalSignature) {
    return Bad(error, "invalid LOC header (bad signature)");
  }
  // The name and extra lengths are read again here, since the local extra field may differ in
  // length from the central one.
  size_t data = e.localHeader + kLocalSize + Read16(archive, e.localHeader + 26) +
                Read16(archive, e.localHeader + 28);
  if (data > archive.size() || archive.size() - data < e.compressedSize) {
    return Bad(error, "invalid entry compressed size");
  }
  if (e.size > kMaxEntrySize) return Bad(error, "invalid entry size");
  contents->clear();
  if (e.method == 0) {
    if (e.compressedSize != e.size) return Bad(error, "invalid stored entry size");
    contents->assign(archive, data, e.size);
  } else if (e.method == 8) {
    std::string why;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(archive.data()) + data;
    if (!Inflate(bytes, e.compressedSize, e.size, contents, &why)) {
      if (error) *error = "invalid compressed data: " + why;
      return ZipStatus::kBadArchive;
    }
    if (contents->size() != e.size) return Bad(error, "invalid entry size");
  } else {
    return Bad(error, "invalid compression method");
  }
  // Checked last, so on a mismatch contents already holds the bytes that were read.
  if (Crc32(*contents) != e.crc) return Bad(error, "invalid entry CRC");
  return ZipStatus::kOk;
}

}  // namespace

uint32_t Crc32(const std::string& bytes) {
  static uint32_t table[256];
  static bool built = false;
  if (!built) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      // For i = 128, seven shifts leave 1 and the eighth yields 0xEDB88320.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    built = true;
  }
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

ZipStatus ReadZipEntry(const std::string& archive, const std::string& name,
                       std::string* contents, std::string* error) {
  size_t end;
  if (!FindEndRecord(archive, &end)) return Bad(error, "zip END header not found");
  size_t entries = Read16(archive, end + 10);
  size_t pos = Read32(archive, end + 16);
  if (pos > end) return Bad(error, "invalid END header (bad central directory offset)");
  for (size_t i = 0; i < entries; ++i) {
    if (end - pos < kCentralSize || Read32(archive, pos) != kCentralSignature) {
      return Bad(error, "invalid CEN header (bad signature)");
    }
    size_t nameLength = Read16(archive, pos + 28);
    size_t next = pos + kCentralSize + nameLength + Read16(archive, pos + 30) +
                  Read16(archive, pos + 32);
    // Keeps pos at or below end, so end - pos cannot wrap in the next round.
    if (next > end) return Bad(error, "invalid CEN header (bad header size)");
    if (archive.compare(pos + kCentralSize, nameLength, name) == 0 && nameLength == name.size()) {
      Entry e{Read16(archive, pos + 10), Read32(archive, pos + 16), Read32(archive, pos + 20),
              Read32(archive, pos + 24), Read32(archive, pos + 42)};
      return ReadData(archive, e, contents, error);
    }
    pos = next;
  }
  return ZipStatus::kNotFound;
}
