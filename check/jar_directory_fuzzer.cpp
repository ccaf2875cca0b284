// Feeds arbitrary bytes to the jar reader, as a whole file and as the tail of a far larger
// one. It never asks for more than the file holds, for more than the tail before it has
// checked the directory's size, nor gives names when it reports a problem; the names
// together are never longer than the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check/jar_directory.h"

namespace {

void CheckNames(const std::string& problem, const std::vector<std::string>& names, size_t size) {
  if (!problem.empty() && !names.empty()) __builtin_trap();
  size_t total = 0;
  for (const std::string& name : names) total += name.size();
  if (total > size) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> names;
  CheckNames(ReadJarEntryNames(file, &names), names, size);

  // The same bytes as the end of a file of a terabyte: the reads before them see zeros.
  const uint64_t fileSize = (1ull << 40) + size;
  const uint64_t start = fileSize - size;
  size_t reads = 0;
  JarBytesReader read = [&](uint64_t offset, size_t length, std::string* bytes) {
    if (offset > fileSize || fileSize - offset < length) __builtin_trap();
    if (++reads == 1 ? length > kJarTailSize : length > kLargestJarDirectory) __builtin_trap();
    // A reader may fail; this one does so rather than make hundreds of megabytes of zeros.
    if (length > (16u << 20)) return false;
    bytes->assign(length, '\0');
    for (size_t i = 0; i < length; ++i) {
      if (offset + i >= start) (*bytes)[i] = file[offset + i - start];
    }
    return true;
  };
  CheckNames(ReadJarEntryNames(fileSize, read, &names), names, kLargestJarDirectory);
  return 0;
}
