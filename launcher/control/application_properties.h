// Reader of the server's application.properties: the ports, the address texts and the
// shutdown word that the stop and status commands need.
#ifndef ZANDREL_LAUNCHER_CONTROL_APPLICATION_PROPERTIES_H_
#define ZANDREL_LAUNCHER_CONTROL_APPLICATION_PROPERTIES_H_

#include <string>

#include "rules/properties_text.h"

// The word that makes the server shut down when the file sets none (or an empty one).
extern const char kDefaultShutdownWord[];

// The file beside |launcherDirectory|: |launcherDirectory| +
// "\..\config\application.properties".
std::string ApplicationPropertiesPath(const std::string& launcherDirectory);

// Reads the file into |properties| (ports 0 mean not configured; only their low 16 bits
// go on the wire), whose shutdown word is then the file's "zandrel.shutdownCommand" or
// the default; it is never printed. On failure writes "Unable to open config file (%s),
// reason: %s\n" to standard error and returns false, leaving |properties| alone.
bool ReadApplicationProperties(const std::string& launcherDirectory,
                               ApplicationProperties* properties);

#endif  // ZANDREL_LAUNCHER_CONTROL_APPLICATION_PROPERTIES_H_
