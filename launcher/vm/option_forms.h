// The launcher options that take the next word as their value ("--add-opens X", "-p X",
// "-cp X") and the one VM option each becomes. The option walk and the VM-selection scan
// both skip these values, so a value is never taken for a VM name or a class name.
#ifndef ZANDREL_LAUNCHER_VM_OPTION_FORMS_H_
#define ZANDREL_LAUNCHER_VM_OPTION_FORMS_H_

struct ValueOption {
  const char* name;      // as written: "--add-opens", "-p", "-classpath"
  const char* vmPrefix;  // the VM option before the value: "--add-opens=", "--module-path="
  const char* missing;   // what follows the name when the value is missing
};

// The row for |word|, or null when |word| takes no separate value ("--add-opens=X" takes
// none: it reaches the VM unchanged).
const ValueOption* FindValueOption(const char* word);

#endif  // ZANDREL_LAUNCHER_VM_OPTION_FORMS_H_
