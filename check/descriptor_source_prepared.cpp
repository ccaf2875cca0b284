// The test build of zandrelcheck: prepared descriptors where the system under test cannot
// store them (Wine keeps none for services and makes file descriptors from the Unix
// mode), the system's for every object they do not name.
#include <cstdio>

#include "check/security_descriptors.h"

DescriptorSource MakeDescriptorSource(const std::string& binDirectory) {
  std::string path = binDirectory + "\\zandrelcheck.descriptors";
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return SystemDescriptorSource();
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < (1u << 20)) {
    text.append(buffer, got);
  }
  std::fclose(file);
  return PreparedDescriptorSource(text, SystemDescriptorSource());
}
