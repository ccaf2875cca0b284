// Reads the main section of a jar manifest: "Name: value" lines up to the first empty
// line, a line starting with a blank continuing the previous value, CRLF, LF or CR line
// ends.
#ifndef ZANDREL_TESTSUPPORT_JVM_MANIFEST_H_
#define ZANDREL_TESTSUPPORT_JVM_MANIFEST_H_

#include <string>
#include <utility>
#include <vector>

using ManifestAttributes = std::vector<std::pair<std::string, std::string>>;

// The main attributes in file order. Lines without ": " are skipped.
ManifestAttributes ParseMainAttributes(const std::string& manifest);

// The value of |name| (attribute names compare without regard to ASCII case); false when
// absent.
bool FindAttribute(const ManifestAttributes& attributes, const std::string& name,
                   std::string* value);

#endif  // ZANDREL_TESTSUPPORT_JVM_MANIFEST_H_
