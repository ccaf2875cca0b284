#include "testsupport/server/server_properties.h"

#include <algorithm>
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

bool IsKeyBlank(char c) { return c == ' ' || c == '\t' || c == '\f'; }

// The key as java.util.Properties finds it in a line without escapes: the text before the
// first "=", blanks around it left out; empty for a "#" or "!" comment line.
std::string KeyText(const std::string& line) {
  size_t end = std::min(line.find('='), line.size());
  size_t begin = 0;
  while (begin < end && IsKeyBlank(line[begin])) ++begin;
  if (begin < line.size() && (line[begin] == '#' || line[begin] == '!')) return std::string();
  while (end > begin && IsKeyBlank(line[end - 1])) --end;
  return line.substr(begin, end - begin);
}

}  // namespace

ServerProperties ParseServerProperties(const std::string& text) {
  ServerProperties properties;
  std::string word;
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r' && end < text.size()) line.pop_back();
    std::string key = KeyText(line);
    if (key == "zandrel.httpPort") ReadInteger(ValueText(line), &properties.httpPort);
    if (key == "zandrel.shutdownPort") ReadInteger(ValueText(line), &properties.shutdownPort);
    if (key == "zandrel.ip") properties.ip = ValueText(line);
    if (key == "zandrel.shutdownCommand") word = ValueText(line);
  }
  if (!word.empty()) properties.shutdownWord = word;
  return properties;
}
