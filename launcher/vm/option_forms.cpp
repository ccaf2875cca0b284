/*
 * Matches command-line words against two fixed tables and hands back pointers to their rows: one
 * table for options that turn into a VM option, one for options the launcher handles itself. Each
 * table is searched in two ways, for a word equal to a name and for a word of the form name=value.
 * The rows are static constants, so a returned pointer stays valid for the whole run and must not
 * be freed.
 */
#include "launcher/vm/option_forms.h"

#include <cstring>

namespace {

const char kModules[] = "requires modules to be specified";
const char kModulePath[] = "requires module path specification";
const char kClassPath[] = "requires class path specification";
const char kModuleName[] = "requires module name";

// The texts after the names are the java tool's own, so the messages read alike.
const ValueOption kValueOptions[] = {
    {"-classpath", "-Djava.class.path=", kClassPath, false},
    {"-cp", "-Djava.class.path=", kClassPath, false},
    {"--class-path", "-Djava.class.path=", kClassPath, false},
    {"--add-opens", "--add-opens=", kModules, false},
    {"--add-exports", "--add-exports=", kModules, true},
    {"--add-reads", "--add-reads=", kModules, true},
    {"--add-modules", "--add-modules=", kModules, true},
    {"--limit-modules", "--limit-modules=", kModules, true},
    {"--module-path", "--module-path=", kModulePath, true},
    {"-p", "--module-path=", kModulePath, true},
    {"--upgrade-module-path", "--upgrade-module-path=", kModulePath, true},
    {"--patch-module", "--patch-module=", kModules, true},
    {"--enable-native-access", "--enable-native-access=", kModules, true},
};

const ValueOption kLauncherValueOptions[] = {
    {"-d", "", kModuleName, true},
    {"--describe-module", "", kModuleName, true},
    {"-m", "", kModuleName, true},
    {"--module", "", kModuleName, true},
};

template <size_t N>
const ValueOption* FindIn(const ValueOption (&rows)[N], const char* word) {
  for (const ValueOption& row : rows) {
    if (std::strcmp(word, row.name) == 0) return &row;
  }
  return nullptr;
}

template <size_t N>
const ValueOption* FindJoinedIn(const ValueOption (&rows)[N], const char* word,
                                const char** value) {
  for (const ValueOption& row : rows) {
    size_t length = std::strlen(row.name);
    // Names with a single dash have no joined form, so "-p=x" matches no row. The test for '='
    // keeps "--module-path=x" from matching the row "--module", since the character at index 8 is
    // '-'. For "--module=a/b" that character is '=' and the value starts at index 9. The prefix
    // has matched by then, so word[length] is at worst the terminator.
    if (std::strncmp(row.name, "--", 2) == 0 && std::strncmp(word, row.name, length) == 0 &&
        word[length] == '=') {
      *value = word + length + 1;
      return &row;
    }
  }
  return nullptr;
}

}  // namespace

const ValueOption* FindValueOption(const char* word) { return FindIn(kValueOptions, word); }

const ValueOption* FindJoinedValueOption(const char* word, const char** value) {
  return FindJoinedIn(kValueOptions, word, value);
}

const ValueOption* FindLauncherValueOption(const char* word) {
  return FindIn(kLauncherValueOptions, word);
}

const ValueOption* FindJoinedLauncherValueOption(const char* word, const char** value) {
  return FindJoinedIn(kLauncherValueOptions, word, value);
}
