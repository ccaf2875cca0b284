/*
 * Judges a jar by searching its tail for the zip end record, after reading the whole file into
 * memory.
 */
#include "launcher/vm/jar_file_check.h"

#include "launcher/platform/platform.h"

bool EndsWithZipDirectory(const std::string& bytes) {
  // The end record is 22 bytes plus a comment of at most 65535.
  const size_t kRecord = 22;
  if (bytes.size() < kRecord) return false;
  size_t lowest = bytes.size() > kRecord + 65535 ? bytes.size() - kRecord - 65535 : 0;
  // The decrement happens in the test, so the first offset compared is size - 22 and the last is
  // lowest, without the unsigned counter wrapping at 0.
  for (size_t at = bytes.size() - kRecord + 1; at-- > lowest;) {
    if (bytes.compare(at, 4, "PK\x05\x06", 4) == 0) return true;
  }
  return false;
}

std::string CheckJarFile(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) {
    if (PathExists(path)) return "Error: Invalid or corrupt jarfile " + path + "\n";
    return "Error: Unable to access jarfile " + path + "\n";
  }
  if (!EndsWithZipDirectory(bytes)) return "Error: Invalid or corrupt jarfile " + path + "\n";
  return std::string();
}
