// POSIX implementation of the VM launcher's extra platform functions, for native builds
// and tests. Only POSIX code belongs here.
#include <algorithm>

#include "launcher/vm/platform_extra.h"

std::FILE* OpenTextFile(const std::string& path) {
  std::string native = path;
  std::replace(native.begin(), native.end(), '\\', '/');
  return std::fopen(native.c_str(), "r");
}
