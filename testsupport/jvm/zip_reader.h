// Reads one entry of a zip archive (a jar) held in memory, through the central directory,
// so archives whose local headers defer sizes to a data descriptor are read too. Stored
// and deflated entries; the CRC-32 of what was read is checked.
#ifndef ZANDREL_TESTSUPPORT_JVM_ZIP_READER_H_
#define ZANDREL_TESTSUPPORT_JVM_ZIP_READER_H_

#include <cstdint>
#include <string>

enum class ZipStatus {
  kOk,
  kNotFound,   // a readable archive without that entry
  kBadArchive  // not a zip, cut off, unsupported method or a CRC mismatch; see |error|
};

// Looks up |name| (exact, case-sensitive) and stores its contents in |contents|.
ZipStatus ReadZipEntry(const std::string& archive, const std::string& name,
                       std::string* contents, std::string* error);

// CRC-32 as zip uses it (polynomial 0xEDB88320).
uint32_t Crc32(const std::string& bytes);

#endif  // ZANDREL_TESTSUPPORT_JVM_ZIP_READER_H_
