// Feeds arbitrary texts to the argument file reader and to the JDK_JAVA_OPTIONS splitter,
// and the input's first half as a command line whose "@" words name files holding the
// second half, to the expansion. Words are never longer than the text they came from,
// none holds a NUL, the expansion fails only with an error message, and without the
// variable and "@" words it changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/vm/argument_expansion.h"
#include "launcher/vm/argument_file.h"

namespace {

// A reader whose every file holds |fileText|, except the names it refuses.
ArgumentFileReader FuzzFileReader(std::string fileText) {
  return [fileText](const std::string& name, std::string* text) {
    if (name.empty() || name[0] == 'x') return false;
    *text = fileText;
    return true;
  };
}

void CheckWords(const std::string& text, const std::vector<std::string>& words) {
  size_t total = 0;
  for (const std::string& word : words) {
    if (word.find('\0') != std::string::npos) __builtin_trap();
    total += word.size();
  }
  if (total > text.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  CheckWords(text, ParseArgumentFile(text));
  // An environment value ends at its first NUL.
  std::string value = text.substr(0, text.find('\0'));
  std::vector<std::string> split;
  if (SplitJavaOptionsVariable(value, &split)) CheckWords(value, split);

  size_t half = size / 2;
  ArgumentFileReader readFile = FuzzFileReader(text.substr(half));
  std::vector<std::string> arguments = ParseArgumentFile(text.substr(0, half));
  std::string variable = value.substr(0, half / 2);
  ArgumentExpansion expansion =
      ExpandLauncherArguments(arguments, half % 2 == 0 ? &variable : nullptr, readFile);
  if (!expansion.ok && expansion.standardError.find("Error: ") == std::string::npos)
    __builtin_trap();
  // Without the variable and "@" words nothing changes.
  bool atWords = false;
  for (const std::string& argument : arguments) atWords = atWords || argument[0] == '@';
  if (half % 2 != 0 && !atWords && (!expansion.ok || expansion.words != arguments))
    __builtin_trap();
  return 0;
}
