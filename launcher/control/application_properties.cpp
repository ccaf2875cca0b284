/*
 * Locates and loads the server's properties file for the launcher; parsing is left to
 * ApplyPropertiesText, and a failed read is reported on standard error.
 */
#include "launcher/control/application_properties.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "launcher/platform/platform.h"

const char kDefaultShutdownWord[] = "HMMMUHZFIQL";

std::string ApplicationPropertiesPath(const std::string& launcherDirectory) {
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
  // fread returns 0 both at the end of the file and on an error, so ferror decides; errno is saved
  // before fclose can change it.
  bool failed = std::ferror(file) != 0;
  *error = errno;
  std::fclose(file);
  return !failed;
}

}  // namespace

bool ReadApplicationProperties(const std::string& launcherDirectory,
                               ApplicationProperties* properties) {
  std::string raw = ApplicationPropertiesPath(launcherDirectory);
  std::string path;
  std::string text;
  int error = 0;
  bool read = false;
  // If the path cannot be canonicalized, the raw path is kept for the message and ENAMETOOLONG
  // serves as the reason.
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
  ApplyPropertiesText(text, properties);
  // The default is filled in here, not by the parser, so callers of ApplyPropertiesText still see
  // an empty word.
  if (properties->shutdownWord.empty()) properties->shutdownWord = kDefaultShutdownWord;
  return true;
}
