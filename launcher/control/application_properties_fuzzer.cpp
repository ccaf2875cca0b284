// Feeds arbitrary application.properties texts to the reader: every text it takes is a
// piece of the file, and the integer reader agrees with the C library's on the whole text.
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "launcher/control/application_properties.h"

namespace {

void CheckIntegerReader(const std::string& text) {
  int value = 0;
  bool read = ParseInteger(text, &value);
  char* end = nullptr;
  errno = 0;
  long long expected = std::strtoll(text.c_str(), &end, 10);
  bool fits = end != text.c_str() && errno == 0 && expected >= INT_MIN && expected <= INT_MAX;
  if (read != fits || (read && value != expected)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  ApplicationProperties properties;
  ApplyPropertiesText(text, &properties);
  for (const std::string* value :
       {&properties.serverHost, &properties.serverIp, &properties.shutdownWord}) {
    if (text.find(*value) == std::string::npos) __builtin_trap();
  }
  CheckIntegerReader(text);
  return 0;
}
