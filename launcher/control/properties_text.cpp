/*
 * Reads application.properties text into an ApplicationProperties. ApplyPropertiesText cuts the
 * text into lines and hands each to ApplyPropertiesLine, which looks for the known keys and stores
 * what ValueText or ParseInteger yields. Fields are overwritten as lines arrive, so the last
 * usable value wins, unlike in jvm.config.
 */
#include "launcher/control/properties_text.h"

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
  // A value that does not parse leaves the port as it was.
  if (ParseInteger(ValueText(line), &value)) *port = value;
}

bool Contains(const std::string& line, const char* key) {
  return line.find(key) != std::string::npos;
}

}  // namespace

bool ParseInteger(const std::string& text, int* value) {
  size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  // Steps past either sign; "+" leaves negative false.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  size_t digits = i;
  int64_t magnitude = 0;
  // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not.
  // Checking after each digit also keeps the 64-bit magnitude from overflowing on long input.
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > limit) return false;
  }
  if (i == digits) return false;
  *value = static_cast<int>(negative ? -magnitude : magnitude);
  return true;
}

// The tests are independent and match the key anywhere in the line, so one line can set several
// fields.
void ApplyPropertiesLine(const std::string& line, ApplicationProperties* properties) {
  if (Contains(line, "zandrel.httpPort")) ReadPort(line, &properties->httpPort);
  if (Contains(line, "zandrel.shutdownPort")) ReadPort(line, &properties->shutdownPort);
  if (Contains(line, "zandrel.host")) properties->serverHost = ValueText(line);
  if (Contains(line, "zandrel.ip")) properties->serverIp = ValueText(line);
  if (Contains(line, "zandrel.shutdownCommand")) properties->shutdownWord = ValueText(line);
}

void ApplyPropertiesText(const std::string& text, ApplicationProperties* properties) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    size_t length = end - start;
    // A carriage return is dropped only when a line feed follows; at the end of the text it stays
    // in the value.
    if (end < text.size() && length > 0 && text[end - 1] == '\r') --length;
    ApplyPropertiesLine(text.substr(start, length), properties);
    start = next;
  }
}
