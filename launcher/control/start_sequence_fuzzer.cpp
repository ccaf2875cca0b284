// Feeds arbitrary "java.args" values to the tokenizer and its tokens, as the start sequence
// hands them on, to the VM option translation. Tokens are pieces of the value that
// together are no longer than it; the translation either stops or ends at the main class,
// and every VM option it makes is bounded by the argument it came from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/control/start_sequence.h"
#include "launcher/vm/launcher_options.h"

namespace {

size_t CheckTokens(const std::string& text, const std::vector<std::string>& tokens) {
  size_t total = 0, longest = 0;
  for (const std::string& token : tokens) {
    if (text.find(token) == std::string::npos) __builtin_trap();
    total += token.size();
    longest = std::max(longest, token.size());
  }
  if (total > text.size()) __builtin_trap();
  return longest;
}

void CheckTranslation(std::vector<std::string> tokens, size_t longest) {
  tokens.push_back("-Djava.class.path=lib");
  tokens.push_back(kServerMainClass);
  std::vector<char*> vector;
  for (std::string& token : tokens) vector.push_back(&token[0]);
  vector.push_back(nullptr);
  int argc = static_cast<int>(tokens.size());
  char** argv = vector.data();
  char* jarFile = nullptr;
  char* className = nullptr;
  int status = -1;
  LauncherOptions options;
  options.programName = "zandrel";
  if (ParseLauncherOptions(&options, &argc, &argv, &jarFile, &className, &status)) {
    if (argc < 0 || argv + argc != vector.data() + tokens.size()) __builtin_trap();
    if (jarFile != nullptr && className != nullptr) __builtin_trap();
  } else if (status != 0 && status != 1) {
    __builtin_trap();
  }
  // "-prof<file>" grows most: into "-Xrunhprof:cpu=old,file=<file>".
  for (int i = 0; i < options.vmOptionCount; ++i) {
    if (std::strlen(options.vmOptions[i].optionString) > longest + 40) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> tokens = SplitVmArguments(text);
  size_t longest = CheckTokens(text, tokens);
  CheckTranslation(tokens, std::max(longest, std::strlen(kServerMainClass)));
  return 0;
}
