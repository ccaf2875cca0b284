// The launcher options that take the next word as their value ("--add-opens X", "-p X",
// "-cp X") and the one VM option each becomes. The option walk and the VM-selection scan
// both skip these values, so a value is never taken for a VM name or a class name.
#ifndef ZANDREL_LAUNCHER_VM_OPTION_FORMS_H_
#define ZANDREL_LAUNCHER_VM_OPTION_FORMS_H_

struct ValueOption {
  const char* name;      // as written: "--add-opens", "-p", "-classpath"
  const char* vmPrefix;  // the VM option before the value: "--add-opens=", "--module-path="
  const char* missing;   // what follows the name when the value is missing
  // Java 9 and later: "name=" with nothing after it is refused ("--add-opens=" and
  // "--class-path=" are not).
  bool emptyJoinedRefused;
};

// The row for |word|, or null when |word| takes no separate value ("--add-opens=X" takes
// none: it reaches the VM unchanged).
const ValueOption* FindValueOption(const char* word);

// The row of a "--name=value" word, with *value set to the text after the '='; null when
// |word| is no such form of a row whose name starts with "--".
const ValueOption* FindJoinedValueOption(const char* word, const char** value);

// The options of the java tool of Java 9 and later that take the next word as their value
// and are the launcher's own, not the VM's: "-d"/"--describe-module" (describe a module and
// stop) and "-m"/"--module" (the module, and maybe its class, to run). |vmPrefix| is "".
// Null for any other word.
const ValueOption* FindLauncherValueOption(const char* word);
const ValueOption* FindJoinedLauncherValueOption(const char* word, const char** value);

#endif  // ZANDREL_LAUNCHER_VM_OPTION_FORMS_H_
