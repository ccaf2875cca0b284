// Translation of java-launcher options into the VM option list, the launcher's own
// options (help, version requests, non-standard help) and the usage text.
#ifndef ZANDREL_LAUNCHER_VM_LAUNCHER_OPTIONS_H_
#define ZANDREL_LAUNCHER_VM_LAUNCHER_OPTIONS_H_

#include <jni.h>

#include <string>

struct VmTableEntry;

// Program name shown by the usage text and "-fullversion"; set before parsing.
extern const char* programName;

// Set by "-version" and "-showversion".
extern bool printVersion;
extern bool showVersion;

// The VM options in command-line order. Texts are constants, argument texts or heap texts
// made here that live until the process ends.
extern JavaVMOption* vmOptions;
extern int vmOptionCount;

// Walks the options before the class name (the vector starts after the program path).
// Returns true to go on: then exactly one of *jarFile (after "-jar") and *className is
// set and *argc/*argv are the application arguments, or neither is set when no class
// was named (or "-version" ended the walk). Returns false to stop, with the status to
// return in *status (0 after help or "-fullversion", 1 after a usage error, the result
// of PrintNonStandardHelp after "-X").
bool ParseLauncherOptions(int* argc, char*** argv, char** jarFile, char** className, int* status);

// Appends one VM option (|text| is kept, not copied).
void AppendVmOption(const char* text);

// Frees the option array once the VM has taken the options; the texts stay.
void FreeVmOptionArray();

// Frees the array and every heap text, and clears the flags; for tests.
void ResetLauncherOptions();

// The usage text for |programName| and the VM table; pure.
std::string FormatLauncherUsage(const char* program, const VmTableEntry* table, int count);

// Writes the usage text for programName and the VM table to standard output.
void PrintLauncherUsage();

// Copies Xusage.txt from beside the loaded jvm.dll to standard output and returns 0;
// returns 1 after "Can't open <file>\n" on standard error.
int PrintNonStandardHelp();

#endif  // ZANDREL_LAUNCHER_VM_LAUNCHER_OPTIONS_H_
