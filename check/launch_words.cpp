/*
 * Finds the word that ends the launcher's options by adding the start's two words to those of
 * java.args, expanding the list and looking at where the operand falls. An operand in the last
 * place is the server's class; one further forward was named in java.args or an argument file.
 * Only then are the word before it and the class path worked out.
 */
#include "check/launch_words.h"

#include <algorithm>

#include "launcher/control/start_sequence.h"
#include "launcher/vm/option_forms.h"

namespace {

const char kClassPathProperty[] = "-Djava.class.path=";

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The value of the last class path option among |words|, as the VM gets it.
std::optional<std::string> LastClassPathOption(const std::vector<std::string>& words) {
  std::optional<std::string> value;
  for (size_t i = 0; i < words.size(); ++i) {
    const ValueOption* option = FindValueOption(words[i].c_str());
    if (option != nullptr) {
      if (i + 1 < words.size() && option->vmPrefix == std::string(kClassPathProperty)) {
        value = words[i + 1];
      }
      // The next word is this option's value, so it is skipped even when it looks like a class
      // path option itself.
      ++i;
    } else if (StartsWith(words[i], kClassPathProperty)) {
      value = words[i].substr(sizeof kClassPathProperty - 1);
    }
  }
  return value;
}

}  // namespace

LaunchWords ReadLaunchWords(const std::string& javaArgs, const std::string& expandedClassPath,
                            const std::string& serverClass, const ArgumentFileReader& readFile) {
  std::vector<std::string> tokens = SplitVmArguments(javaArgs);
  std::vector<std::string> arguments = tokens;
  arguments.push_back(kClassPathProperty + expandedClassPath);
  arguments.push_back(serverClass);
  ArgumentExpansion expansion = ExpandLauncherArguments(arguments, nullptr, readFile);
  LaunchWords result;
  if (!expansion.ok) {
    result.ok = false;
    result.error = expansion.standardError;
    while (!result.error.empty() && result.error.back() == '\n') result.error.pop_back();
    return result;
  }
  const std::vector<std::string>& words = expansion.words;
  size_t operand = expansion.operand;
  if (operand >= words.size()) return result;
  result.operand = words[operand];
  result.jarFile = expansion.jarFile;
  // After the operand nothing is expanded, so the start's two words end the list.
  result.namedInArgs = operand + 1 != words.size();
  // With "-Xmx256m Main" the operand is word 1 of four, and 2 != 4; without Main it is word 2 of
  // three, and 3 == 3.
  if (!result.namedInArgs) return result;
  // The size test comes first because std::equal would otherwise read past the end of tokens. Any
  // difference up to the operand means that expansion changed the words.
  result.fromArgumentFile =
      operand >= tokens.size() || !std::equal(words.begin(), words.begin() + operand + 1,
                                              tokens.begin());
  if (operand > 0) result.wordBefore = words[operand - 1];
  result.vmClassPath =
      LastClassPathOption(std::vector<std::string>(words.begin(), words.begin() + operand));
  return result;
}
