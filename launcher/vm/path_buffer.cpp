/*
 * Tests the length first, so a path too long never reaches the file-status query.
 */
#include "launcher/vm/path_buffer.h"

#include "launcher/platform/platform.h"

bool FitsPathBuffer(const std::string& path) { return path.size() < kPathBufferSize; }

bool PathFoundWithinLimit(const std::string& path) {
  return FitsPathBuffer(path) && FileStatusExists(path);
}
