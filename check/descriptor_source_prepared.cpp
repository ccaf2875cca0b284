// The test build of zandrelcheck: prepared descriptors where the system under test cannot
// store them (Wine keeps none for services and makes file descriptors from the Unix
// mode), the system's for every object they do not name.
#include <string>

#include "check/security_descriptors.h"
#include "launcher/platform/platform.h"

DescriptorSource MakeDescriptorSource(const std::string& binDirectory) {
  std::string text;
  int error = 0;
  FileRead read = ReadWholeFile(binDirectory + "\\zandrelcheck.descriptors", 1u << 20, &text,
                                &error);
  if (read == FileRead::kNotOpened) return SystemDescriptorSource();
  return PreparedDescriptorSource(text, SystemDescriptorSource());
}
