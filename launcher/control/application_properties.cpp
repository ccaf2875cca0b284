#include "launcher/control/application_properties.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "launcher/control/launcher_state.h"
#include "launcher/platform/platform.h"

int httpPort = 0;
int shutdownPort = 0;
std::string serverHost;
std::string serverIp;
const char kDefaultShutdownWord[] = "HMMMUHZFIQL";
std::string shutdownWord = kDefaultShutdownWord;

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

bool Contains(const std::string& line, const char* key) {
  return line.find(key) != std::string::npos;
}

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
    if (end < text.size() && length > 0 && text[end - 1] == '\r') --length;
    ApplyPropertiesLine(text.substr(start, length), properties);
    start = next;
  }
}

std::string ApplicationPropertiesPath() {
  return launcherDirectory + "\\..\\config\\application.properties";
}

namespace {

// Reads a whole file in binary mode, so that a stray Ctrl+Z or NUL cannot end it early.
bool ReadWholeFile(const std::string& path, std::string* text, int* error) {
  FILE* file = std::fopen(NativeFilePath(path).c_str(), "rb");
  if (file == nullptr) {
    *error = errno;
    return false;
  }
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, got);
  bool failed = std::ferror(file) != 0;
  *error = errno;
  std::fclose(file);
  return !failed;
}

}  // namespace

bool ReadApplicationProperties() {
  std::string raw = ApplicationPropertiesPath();
  std::string path;
  std::string text;
  int error = 0;
  bool read = false;
  if (!CanonicalizePath(raw, &path)) {
    path = raw;
    error = ENAMETOOLONG;
  } else {
    read = ReadWholeFile(path, &text, &error);
  }
  if (!read) {
    std::fprintf(stderr, "Unable to open config file (%s), reason: %s\n", path.c_str(),
                 std::strerror(error));
    return false;
  }
  ApplicationProperties properties;
  properties.httpPort = httpPort;
  properties.shutdownPort = shutdownPort;
  properties.serverHost = serverHost;
  properties.serverIp = serverIp;
  ApplyPropertiesText(text, &properties);
  httpPort = properties.httpPort;
  shutdownPort = properties.shutdownPort;
  serverHost = properties.serverHost;
  serverIp = properties.serverIp;
  shutdownWord = properties.shutdownWord.empty() ? kDefaultShutdownWord : properties.shutdownWord;
  return true;
}
