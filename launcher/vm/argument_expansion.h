// The launcher's words as the option walk and the VM selection read them: the words of
// JDK_JAVA_OPTIONS first, then the given ones, with each "@file" before the class name
// replaced by the words of that argument file ("@@x" stands for the word "@x"). After the
// class name (or the jar file) every word is an application argument and stays as it is.
#ifndef ZANDREL_LAUNCHER_VM_ARGUMENT_EXPANSION_H_
#define ZANDREL_LAUNCHER_VM_ARGUMENT_EXPANSION_H_

#include <functional>
#include <string>
#include <vector>

// Reads the argument file |name| whole; false when it cannot.
using ArgumentFileReader = std::function<bool(const std::string& name, std::string* text)>;

struct ArgumentExpansion {
  bool ok = true;             // false: stop with status 1 before any VM is created
  std::string standardError;  // the JDK_JAVA_OPTIONS note, then the error when !ok
  std::vector<std::string> words;
  // The index in |words| of the word that ends the options: the class name, or the jar
  // file when "-jar" came before it (|jarFile|). words.size() when no word does.
  size_t operand = 0;
  bool jarFile = false;
  // The index in |words| of the first of the launcher's own words; words.size() when none.
  size_t launcherWordsAt = 0;
};

// |arguments| are the words after the program path. |javaOptions| is the value of
// JDK_JAVA_OPTIONS, or null when it is unset or the runtime does not read it. Its words
// may not name the class, nor hold -jar or an option that ends the launcher, as the java
// tool refuses them there. Pure but for |readFile|.
// |launcherWordsFrom| is the index in |arguments| of the first word the launcher appended
// itself (arguments.size() when none).
ArgumentExpansion ExpandLauncherArguments(const std::vector<std::string>& arguments,
                                          const std::string* javaOptions,
                                          ArgumentFileReader readFile,
                                          size_t launcherWordsFrom = static_cast<size_t>(-1));

// The words of a JDK_JAVA_OPTIONS value: white space separates, '"' or '\'' group (the
// quotes removed), nothing else is special. False on a quote left open. Pure.
bool SplitJavaOptionsVariable(const std::string& text, std::vector<std::string>* words);

#endif  // ZANDREL_LAUNCHER_VM_ARGUMENT_EXPANSION_H_
