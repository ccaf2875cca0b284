/*
 * Turns manifest text into name/value pairs and looks names up in them. The text is cut into lines
 * first, then the parser folds each continuation line into the value before it and stops at the
 * first empty line. The lookup walks the pairs in file order, so the first of several equal names
 * wins.
 */
#include "testsupport/jvm/manifest.h"

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      // CRLF is one line end; counted as two it would give an empty line after the first attribute
      // and end the main section there.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  // Keeps a last line that has no line end.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

ManifestAttributes ParseMainAttributes(const std::string& manifest) {
  ManifestAttributes attributes;
  bool lastWasAttribute = false;
  for (const std::string& line : SplitLines(manifest)) {
    if (line.empty()) break;  // the main section ends here
    if (line[0] == ' ') {
      // A continuation of a skipped line is dropped with it. The flag also keeps back() from being
      // called while there are no attributes yet.
      if (lastWasAttribute) attributes.back().second += line.substr(1);
      continue;
    }
    size_t colon = line.find(": ");
    lastWasAttribute = colon != std::string::npos;
    if (lastWasAttribute) attributes.emplace_back(line.substr(0, colon), line.substr(colon + 2));
  }
  return attributes;
}

bool FindAttribute(const ManifestAttributes& attributes, const std::string& name,
                   std::string* value) {
  for (const auto& attribute : attributes) {
    if (SameIgnoringCase(attribute.first, name)) {
      *value = attribute.second;
      return true;
    }
  }
  return false;
}
