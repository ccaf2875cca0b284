// Reader of the server's application.properties: the ports, the address texts and the
// shutdown word that the stop and status commands need.
#ifndef ZANDREL_LAUNCHER_CONTROL_APPLICATION_PROPERTIES_H_
#define ZANDREL_LAUNCHER_CONTROL_APPLICATION_PROPERTIES_H_

#include <string>

#include "launcher/control/properties_text.h"

// 0 means not configured; only the low 16 bits go on the wire.
extern int httpPort;
extern int shutdownPort;
extern std::string serverHost;
extern std::string serverIp;

// The word that makes the server shut down: the value of a "zandrel.shutdownCommand" line,
// or "HMMMUHZFIQL" when the file has none (or an empty one). Never printed.
extern std::string shutdownWord;
extern const char kDefaultShutdownWord[];

// The file beside the launcher directory: launcherDirectory + "\..\config\application.properties".
std::string ApplicationPropertiesPath();

// Reads the file into the globals above. On failure writes "Unable to open config file
// (%s), reason: %s\n" to standard error and returns false, leaving the globals alone.
bool ReadApplicationProperties();

#endif  // ZANDREL_LAUNCHER_CONTROL_APPLICATION_PROPERTIES_H_
