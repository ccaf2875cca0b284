/*
 * Copies a file into the caller's string in pieces of up to 64 KiB.
 */
#include "launcher/control/file_text.h"

#include <cerrno>
#include <cstdio>

#include "launcher/platform/platform.h"

FileTextRead ReadFileText(const std::string& path, size_t limit, std::string* text,
                          int* error) {
  FILE* file = std::fopen(NativeFilePath(path).c_str(), "rb");
  if (file == nullptr) {
    *error = errno;
    return FileTextRead::kNotOpened;
  }
  char buffer[65536];
  size_t got;
  bool tooLarge = false;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    // Tested before the append, so a file of exactly |limit| bytes passes; what |text| held on
    // entry counts too.
    if (text->size() + got > limit) {
      tooLarge = true;
      break;
    }
    text->append(buffer, got);
  }
  // Taken before fclose, which ends the use of |file| and may change errno.
  bool failed = std::ferror(file) != 0;
  *error = errno;
  std::fclose(file);
  if (tooLarge) return FileTextRead::kTooLarge;
  return failed ? FileTextRead::kNotRead : FileTextRead::kRead;
}
