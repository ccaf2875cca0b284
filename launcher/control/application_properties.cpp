/*
 * Finds application.properties from the launcher's directory, reads it whole and lets
 * ApplyPropertiesText fill the caller's properties, adding the default shutdown word last.
 */
#include "launcher/control/application_properties.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "launcher/platform/platform.h"

const char kDefaultShutdownWord[] = "HMMMUHZFIQL";

std::string ApplicationPropertiesPath(const std::string& launcherDirectory) {
  return launcherDirectory + "\\..\\config\\application.properties";
}

bool ReadApplicationProperties(const std::string& launcherDirectory,
                               ApplicationProperties* properties) {
  std::string raw = ApplicationPropertiesPath(launcherDirectory);
  std::string path;
  std::string text;
  int error = 0;
  bool read = false;
  // A path that cannot be made canonical is never opened; the raw path and ENAMETOOLONG then serve
  // the message below.
  if (!CanonicalizePath(raw, &path)) {
    path = raw;
    error = ENAMETOOLONG;
  } else {
    read = ReadWholeFile(path, SIZE_MAX, &text, &error) == FileRead::kRead;
  }
  if (!read) {
    std::fprintf(stderr, "Unable to open config file (%s), reason: %s\n", path.c_str(),
                 std::strerror(error));
    return false;
  }
  ApplyPropertiesText(text, properties);
  // Must follow the parsing, so that a word set in the file wins and an empty one counts as not
  // set.
  if (properties->shutdownWord.empty()) properties->shutdownWord = kDefaultShutdownWord;
  return true;
}
