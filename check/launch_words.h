// java.args as the launcher reads it: its words as the start sequence splits them, then
// the class path option and the server's class that the start adds after them, through
// the launcher's own expansion of argument files and its option walk, which tell the word
// that ends the options. Pure but for the argument files, which come in as a function.
#ifndef ZANDREL_CHECK_LAUNCH_WORDS_H_
#define ZANDREL_CHECK_LAUNCH_WORDS_H_

#include <optional>
#include <string>
#include <vector>

#include "launcher/vm/argument_expansion.h"

struct LaunchWords {
  bool ok = true;     // false: the launcher stops with status 1 before any VM is created
  std::string error;  // the launcher's error when !ok, without its line end
  // The word that ends the options: the class to run, or the jar after "-jar".
  std::string operand;
  bool jarFile = false;
  // A word of java.args or of its argument files ends the options, not the server's class
  // that the start adds: that word is run, and the class path option and the server's
  // class become its arguments.
  bool namedInArgs = false;
  bool fromArgumentFile = false;  // that word came from an argument file
  std::string wordBefore;         // the word before it, "" when none
  // The class path the VM gets when namedInArgs: the value of the last class path option
  // before the operand; unset when there is none.
  std::optional<std::string> vmClassPath;
  // "-m module[/class]" or "--module=..." among the options: the module to run.
  std::string module;
  // The first option before the operand after which the launcher prints and exits
  // without running main ("--version", "--list-modules", "--dry-run" ...); "" when none.
  std::string printAndExit;
};

// What the launcher runs when java.args names a jar ("-jar") or a module ("-m"), as an
// operator reads it; "" when it names neither. |modernRuntime|: the runtime is of Java 9
// or later. Pure.
std::string DescribeProgramOfArgs(const LaunchWords& words, const std::string& serverClass,
                                  bool modernRuntime);

// |javaArgs| is the java.args value, |expandedClassPath| the class path as the start
// expands it; |serverClass| the class the start names.
LaunchWords ReadLaunchWords(const std::string& javaArgs, const std::string& expandedClassPath,
                            const std::string& serverClass, const ArgumentFileReader& readFile);

#endif  // ZANDREL_CHECK_LAUNCH_WORDS_H_
