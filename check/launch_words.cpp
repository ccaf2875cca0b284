/*
 * Works out from java.args which program the launcher will run. ReadLaunchWords repeats the
 * start's steps: it splits the text, adds the class path option and the server's class, and
 * expands the whole. Where the operand then lies tells whether java.args itself named a program.
 * The helpers walk the words before the operand for a module, an option that ends the launcher,
 * and the class path. DescribeProgramOfArgs turns the finished result into a sentence for the
 * operator.
 */
#include "check/launch_words.h"

#include <algorithm>

#include "launcher/control/start_sequence.h"
#include "launcher/vm/option_forms.h"

namespace {

// The "=" belongs to it: the text is joined to a value, matched as a prefix, and cut off by its
// length of 18.
const char kClassPathProperty[] = "-Djava.class.path=";

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The value of the last class path option among |words|, as the VM gets it.
std::optional<std::string> LastClassPathOption(const std::vector<std::string>& words) {
  // Stays unset when no option is found, which differs from an option with an empty value.
  std::optional<std::string> value;
  for (size_t i = 0; i < words.size(); ++i) {
    const ValueOption* option = FindValueOption(words[i].c_str());
    if (option != nullptr) {
      // The VM prefix tells that an option such as -cp sets the class path. An option that is the
      // last word has no value to take.
      if (i + 1 < words.size() && option->vmPrefix == std::string(kClassPathProperty)) {
        value = words[i + 1];
      }
      // Skips the value, so it is not read as an option itself: "-cp -Djava.class.path=x" gives
      // the whole second word, not "x".
      ++i;
    } else if (StartsWith(words[i], kClassPathProperty)) {
      value = words[i].substr(sizeof kClassPathProperty - 1);
    }
  }
  return value;
}

// The options that end the launcher before the server's main runs: it prints, or checks,
// and exits.
bool EndsBeforeMain(const std::string& word) {
  // Compared as whole words, so "-X" does not match "-Xmx1g".
  static const char* const kExact[] = {
      "-version",
      "--version",
      "-fullversion",
      "--full-version",
      "-help",
      "-h",
      "-?",
      "--help",
      "--help-extra",
      "-X",
      "--list-modules",
      "-d",
      "--describe-module",
      "--dry-run",
      "--validate-modules",
  };
  for (const char* name : kExact) {
    if (word == name) return true;
  }
  return StartsWith(word, "--describe-module=");
}

// The module and the first ending option among the words before the operand.
void ReadLauncherOptions(const std::vector<std::string>& words, size_t operand,
                         LaunchWords* result) {
  // Words from the operand on belong to the program and are not looked at.
  for (size_t i = 0; i < operand && i < words.size(); ++i) {
    const std::string& word = words[i];
    if (result->printAndExit.empty() && EndsBeforeMain(word)) result->printAndExit = word;
    // Returns at once, so the "-m" test below cannot replace the module; 9 is the length of
    // "--module=".
    if (StartsWith(word, "--module=")) {
      result->module = word.substr(9);
      return;
    }
    // A value is no option: in "-cp --list-modules" nothing ends the launcher.
    if (FindValueOption(word.c_str()) != nullptr) ++i;
  }
  // With "-m" the module is the operand: in "-p ../mods -m M" the operand is word 3 and "-m" word
  // 2. The test for 0 keeps operand - 1 from wrapping.
  if (operand > 0 && operand < words.size() &&
      (words[operand - 1] == "-m" || words[operand - 1] == "--module"))
    result->module = words[operand];
}

}  // namespace

std::string DescribeProgramOfArgs(const LaunchWords& words, const std::string& serverClass,
                                  bool modernRuntime) {
  // Tested before the jar, so a module decides the text when both are set.
  if (!words.module.empty()) {
    if (!modernRuntime)
      return "java.args: -m names the module \"" + words.module +
             "\", which a runtime before Java 9 does not know: the VM refuses the option";
    return "java.args: -m runs the module \"" + words.module +
           "\" from the module path (its main class, or the class after /), with the words "
           "after it as its arguments; java.class.path and " +
           serverClass + " are not used";
  }
  if (!words.jarFile) return std::string();
  if (!modernRuntime)
    return "java.args: -jar makes \"" + words.operand +
           "\" the jar file whose Main-Class is run, from the class path of java.args alone "
           "(a runtime before Java 9), so " +
           serverClass + " is not run as the main class";
  return "java.args: -jar runs the Main-Class of \"" + words.operand +
         "\" with that jar (and its Class-Path entries) as the class path and the words after "
         "it as its arguments; java.class.path and " +
         serverClass + " are not used";
}

LaunchWords ReadLaunchWords(const std::string& javaArgs, const std::string& expandedClassPath,
                            const std::string& serverClass, const ArgumentFileReader& readFile) {
  // Kept unexpanded for the comparison with the expanded words further down.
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
  // Comes before the return below, so module and printAndExit are filled even when no word ends
  // the options.
  ReadLauncherOptions(words, operand, &result);
  if (operand >= words.size()) return result;
  result.operand = words[operand];
  result.jarFile = expansion.jarFile;
  // After the operand nothing is expanded, so the start's two words end the list.
  result.namedInArgs = operand + 1 != words.size();
  // For "-Xmx1g" the operand is word 2 of 3, the server's class. For "-Xmx1g Main" it is word 1 of
  // 4, so java.args named it. The fields below keep their defaults in the first case.
  if (!result.namedInArgs) return result;
  // Compares the words up to and including the operand with the unexpanded tokens. The size test
  // must come first, since std::equal reads as many tokens as words without a bound of its own.
  result.fromArgumentFile =
      operand >= tokens.size() || !std::equal(words.begin(), words.begin() + operand + 1,
                                              tokens.begin());
  if (operand > 0) result.wordBefore = words[operand - 1];
  // Stops before the operand: the class path option the start adds lies behind it and reaches the
  // program, not the VM.
  result.vmClassPath =
      LastClassPathOption(std::vector<std::string>(words.begin(), words.begin() + operand));
  return result;
}
