/*
 * Turns environment blocks and registry string lists into vectors, changes the variables and
 * writes them back as a block. The path runs from EnvironmentFromBlock and MultiStringsFrom into
 * ApplyServerEnvironment, which expands each value against the result built so far, and on to
 * EnvironmentBlockOf. The functions share no state. The order of the strings matters, since a
 * change is visible only to the strings after it.
 */
#include "service/common/server_environment.h"

#include <algorithm>
#include <cstring>

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperText(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) c = Upper(c);
  return upper;
}

// Where a "NAME=value" string's name ends: its first '=', not counting a leading one.
size_t NameEnd(const std::string& entry) {
  // The search starts at index 1, so "=C:=C:\svc" is cut at index 3 and its name is "=C:".
  size_t equals = entry.find('=', entry.empty() ? 0 : 1);
  return equals == std::string::npos ? entry.size() : equals;
}

// The iterator lets the caller overwrite or erase the entry; it must not be used after the vector
// grows or shrinks.
Environment::iterator Find(Environment* environment, const std::string& name) {
  return std::find_if(environment->begin(), environment->end(),
                      [&name](const EnvironmentVariable& v) { return SameVariableName(v.name, name); });
}

const EnvironmentVariable* FindConst(const Environment& environment, const std::string& name) {
  for (const EnvironmentVariable& v : environment) {
    if (SameVariableName(v.name, name)) return &v;
  }
  return nullptr;
}

}  // namespace

Environment EnvironmentFromBlock(const char* block) {
  Environment environment;
  if (block == nullptr) return environment;
  for (const char* at = block; *at != '\0'; at += strlen(at) + 1) {
    std::string entry(at);
    size_t end = NameEnd(entry);
    // A string with no '=' after its first character becomes a name with an empty value.
    environment.push_back(
        {entry.substr(0, end), end < entry.size() ? entry.substr(end + 1) : std::string()});
  }
  return environment;
}

bool SameVariableName(const std::string& a, const std::string& b) {
  // With equal sizes, the loop can index b by a's positions.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Goes through the text once, left to right. An inserted value goes straight to the output and is
// not scanned again, so a %B% inside A's value stays as it is.
std::string ExpandVariables(const std::string& text, const Environment& environment) {
  std::string expanded;
  size_t at = 0;
  while (at < text.size()) {
    size_t open = text.find('%', at);
    if (open == std::string::npos) break;
    expanded.append(text, at, open - at);
    size_t close = text.find('%', open + 1);
    if (close == std::string::npos) {
      // The text before this unpaired '%' is already copied; the append after the loop adds the
      // '%' and the rest.
      at = open;
      break;
    }
    const EnvironmentVariable* variable =
        close > open + 1 ? FindConst(environment, text.substr(open + 1, close - open - 1)) : nullptr;
    if (variable != nullptr) {
      expanded += variable->value;
      at = close + 1;
    } else {
      // Kept as written; the closing '%' may open the next name.
      expanded += '%';
      at = open + 1;
    }
  }
  expanded.append(text, at, std::string::npos);
  return expanded;
}

ServerEnvironmentResult ApplyServerEnvironment(const Environment& base,
                                               const std::vector<std::string>& strings) {
  ServerEnvironmentResult result;
  result.environment = base;
  for (const std::string& entry : strings) {
    size_t equals = entry.find('=');
    if (equals == std::string::npos || equals == 0) {
      result.refused.push_back(entry);
      continue;
    }
    std::string name = entry.substr(0, equals);
    // Expanded before the old value is replaced: with Path set to C:\Windows, "PATH=C:\x;%PATH%"
    // gives C:\x;C:\Windows.
    std::string value = ExpandVariables(entry.substr(equals + 1), result.environment);
    auto found = Find(&result.environment, name);
    // Tested after expansion, so a value that expands to nothing removes the variable too.
    if (value.empty()) {
      if (found != result.environment.end()) result.environment.erase(found);
    } else if (found != result.environment.end()) {
      // The entry keeps its place and the spelling of its name.
      found->value = value;
    } else {
      result.environment.push_back({name, value});
    }
  }
  return result;
}

std::string EnvironmentBlockOf(const Environment& environment) {
  std::vector<const EnvironmentVariable*> sorted;
  for (const EnvironmentVariable& v : environment) sorted.push_back(&v);
  // Comparing in upper case puts '_' after the letters, so AB comes before A_B. Names equal
  // without case keep their given order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const EnvironmentVariable* a, const EnvironmentVariable* b) {
                     return UpperText(a->name) < UpperText(b->name);
                   });
  std::string block;
  for (const EnvironmentVariable* v : sorted) {
    block += v->name;
    block += '=';
    block += v->value;
    block += '\0';
  }
  if (block.empty()) block += '\0';
  block += '\0';
  return block;
}

std::vector<std::string> MultiStringsFrom(const char* data, size_t size) {
  std::vector<std::string> strings;
  size_t at = 0;
  while (data != nullptr && at < size) {
    const void* zero = memchr(data + at, '\0', size - at);
    // Without a further zero the string runs to size; at then passes size and the loop ends.
    size_t end = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - data) : size;
    if (end == at) break;
    strings.emplace_back(data + at, end - at);
    at = end + 1;
  }
  return strings;
}

// A word counts anywhere in the name, so KEYBOARD is held back too.
bool IsSecretVariable(const std::string& name) {
  std::string upper = UpperText(name);
  for (const char* word : {"PASSWORD", "SECRET", "TOKEN", "KEY"}) {
    if (upper.find(word) != std::string::npos) return true;
  }
  return false;
}
