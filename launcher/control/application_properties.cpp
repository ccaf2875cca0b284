#include "launcher/control/application_properties.h"

#include <cerrno>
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
