// The rules of application.properties: which lines set the ports, the address texts and
// the shutdown word, and how their numbers read. Pure; the service wrapper's liveness
// probe reads the server's port through the same rules.
#ifndef ZANDREL_RULES_PROPERTIES_TEXT_H_
#define ZANDREL_RULES_PROPERTIES_TEXT_H_

#include <cstddef>
#include <string>

struct ApplicationProperties {
  int httpPort = 0;
  int shutdownPort = 0;
  std::string serverHost;
  std::string serverIp;
  std::string shutdownWord;  // empty: the default word
};

// Reads an integer the way the C library does (leading white space, optional sign,
// digits up to the first other character). False when there are no digits or the value
// does not fit 32 signed bits.
bool ParseInteger(const std::string& text, int* value);

// Applies one line (without its line end) to |properties|, as the server's Java
// properties reader sees its key: a line whose first non-blank character is "#" or "!" is
// a comment, and a key counts only when the text before the first "=" (the whole line
// when it has none), without the blanks around it, is exactly that key. The value is
// everything after the first "=", unchanged (the whole line when it has none).
// Blanks are space, tab and form feed.
void ApplyPropertiesLine(const std::string& line, ApplicationProperties* properties);

// Applies every line of |text|; lines end at "\n", a "\r" before it is dropped. A UTF-8
// byte order mark at the start is not part of the first line.
void ApplyPropertiesText(const std::string& text, ApplicationProperties* properties);

// 3 when |text| starts with the UTF-8 byte order mark, else 0.
size_t ByteOrderMarkLength(const std::string& text);

#endif  // ZANDREL_RULES_PROPERTIES_TEXT_H_
