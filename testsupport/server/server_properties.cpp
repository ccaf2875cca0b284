/*
 * Reads server settings from properties text, line by line. Each line is tested for four keys, and
 * the text after its equals sign becomes the value, so a later line overrides an earlier one.
 * Numbers that cannot be read leave the setting as it was.
 */
#include "testsupport/server/server_properties.h"

#include <cctype>
#include <cstdint>

const char kDefaultShutdownWord[] = "HMMMUHZFIQL";

namespace {

std::string ValueText(const std::string& line) {
  size_t equals = line.find('=');
  // Splits at the first equals sign: "a=b=c" gives "b=c". Without one the whole line is the value.
  return equals == std::string::npos ? line : line.substr(equals + 1);
}

// strtol's reading, limited to the 32-bit range; false when no number can be read.
bool ReadInteger(const std::string& text, int* value) {
  size_t i = 0;
  while (i < text.size() && isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t number = 0;
  size_t digits = 0;
  for (; i < text.size() && isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
    number = number * 10 + (text[i] - '0');
    // Stops long before int64_t could overflow, however many digits follow.
    if (number > INT64_C(0x100000000)) return false;
  }
  if (negative) number = -number;
  // Text after the digits is ignored, so "8080x" reads as 8080.
  if (digits == 0 || number > INT32_MAX || number < INT32_MIN) return false;
  *value = static_cast<int>(number);
  return true;
}

}  // namespace

ServerProperties ParseServerProperties(const std::string& text) {
  ServerProperties properties;
  std::string word;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // A carriage return is dropped only before a newline; at the very end of the text it stays.
    if (!line.empty() && line.back() == '\r' && end < text.size()) line.pop_back();
    if (line.find("zandrel.httpPort") != std::string::npos) ReadInteger(ValueText(line), &properties.httpPort);
    if (line.find("zandrel.shutdownPort") != std::string::npos) ReadInteger(ValueText(line), &properties.shutdownPort);
    if (line.find("zandrel.ip") != std::string::npos) properties.ip = ValueText(line);
    if (line.find("zandrel.shutdownCommand") != std::string::npos) word = ValueText(line);
  }
  // An empty word keeps the default.
  if (!word.empty()) properties.shutdownWord = word;
  return properties;
}
