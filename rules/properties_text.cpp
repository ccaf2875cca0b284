#include "rules/properties_text.h"

#include <cstdint>

namespace {

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Everything after the first "=", or the whole line when it has none.
std::string ValueText(const std::string& line) {
  size_t equals = line.find('=');
  return equals == std::string::npos ? line : line.substr(equals + 1);
}

void ReadPort(const std::string& line, int* port) {
  int value;
  if (ParseInteger(ValueText(line), &value)) *port = value;
}

// Blanks as a Java properties reader skips them around a key.
bool IsKeyBlank(char c) { return c == ' ' || c == '\t' || c == '\f'; }

// The line's key as the server reads it: the text before the first "=" (the whole line
// when it has none) without the blanks around it; empty for a comment line, whose first
// non-blank character is "#" or "!".
std::string KeyText(const std::string& line) {
  size_t equals = line.find('=');
  size_t begin = 0;
  size_t end = equals == std::string::npos ? line.size() : equals;
  while (begin < end && IsKeyBlank(line[begin])) ++begin;
  if (begin < line.size() && (line[begin] == '#' || line[begin] == '!')) return std::string();
  while (end > begin && IsKeyBlank(line[end - 1])) --end;
  return line.substr(begin, end - begin);
}

// The UTF-8 byte order mark an editor may put at the start of the file.
const char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

}  // namespace

bool ParseInteger(const std::string& text, int* value) {
  size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  size_t digits = i;
  int64_t magnitude = 0;
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > limit) return false;
  }
  if (i == digits) return false;
  *value = static_cast<int>(negative ? -magnitude : magnitude);
  return true;
}

void ApplyPropertiesLine(const std::string& line, ApplicationProperties* properties) {
  std::string key = KeyText(line);
  if (key == "zandrel.httpPort") ReadPort(line, &properties->httpPort);
  if (key == "zandrel.shutdownPort") ReadPort(line, &properties->shutdownPort);
  if (key == "zandrel.host") properties->serverHost = ValueText(line);
  if (key == "zandrel.ip") properties->serverIp = ValueText(line);
  if (key == "zandrel.shutdownCommand") properties->shutdownWord = ValueText(line);
}

size_t ByteOrderMarkLength(const std::string& text) {
  return text.compare(0, 3, kUtf8ByteOrderMark) == 0 ? 3 : 0;
}

void ApplyPropertiesText(const std::string& text, ApplicationProperties* properties) {
  size_t start = ByteOrderMarkLength(text);
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    size_t length = end - start;
    if (end < text.size() && length > 0 && text[end - 1] == '\r') --length;
    ApplyPropertiesLine(text.substr(start, length), properties);
    start = next;
  }
}
