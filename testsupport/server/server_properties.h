// What the test server takes from application.properties, read the way the launcher reads
// it, which is how a Java server's properties reader sees the keys: "#" and "!" lines are
// comments, a key is the whole text before the line's first "=" without the blanks around
// it, and the value is everything after that "=" (the whole line when it has none). A UTF-8
// byte order mark at the start is skipped.
#ifndef ZANDREL_TESTSUPPORT_SERVER_SERVER_PROPERTIES_H_
#define ZANDREL_TESTSUPPORT_SERVER_SERVER_PROPERTIES_H_

#include <string>

// The word the launcher's stop command sends.
extern const char kDefaultShutdownWord[];

struct ServerProperties {
  int httpPort = 0;      // "zandrel.httpPort"
  int shutdownPort = 0;  // "zandrel.shutdownPort"
  std::string ip;        // "zandrel.ip"
  // "zandrel.shutdownCommand", unchanged; an empty or missing value gives the default.
  std::string shutdownWord = kDefaultShutdownWord;
};

// Lines end at "\n"; a "\r" before it is dropped. A port takes the number at the start of
// its value (after white space, with an optional sign); a value without a number, or out
// of the 32-bit range, leaves the port as it was. The last line for a key wins.
ServerProperties ParseServerProperties(const std::string& text);

#endif  // ZANDREL_TESTSUPPORT_SERVER_SERVER_PROPERTIES_H_
