/*
 * Maps an option word to its row in a fixed table, which pairs the spelling with the VM option
 * prefix and the text for a missing value. Aliases are rows of their own sharing a prefix, so
 * "-cp" and "--class-path" both lead to "-Djava.class.path=".
 */
#include "launcher/vm/option_forms.h"

#include <cstring>

namespace {

const char kModules[] = "requires modules to be specified";
const char kModulePath[] = "requires module path specification";
const char kClassPath[] = "requires class path specification";

// The texts after the names are the java tool's own, so the messages read alike.
const ValueOption kValueOptions[] = {
    {"-classpath", "-Djava.class.path=", kClassPath},
    {"-cp", "-Djava.class.path=", kClassPath},
    {"--class-path", "-Djava.class.path=", kClassPath},
    {"--add-opens", "--add-opens=", kModules},
    {"--add-exports", "--add-exports=", kModules},
    {"--add-reads", "--add-reads=", kModules},
    {"--add-modules", "--add-modules=", kModules},
    {"--limit-modules", "--limit-modules=", kModules},
    {"--module-path", "--module-path=", kModulePath},
    {"-p", "--module-path=", kModulePath},
    {"--upgrade-module-path", "--upgrade-module-path=", kModulePath},
    {"--patch-module", "--patch-module=", kModules},
    {"--enable-native-access", "--enable-native-access=", kModules},
};

}  // namespace

const ValueOption* FindValueOption(const char* word) {
  for (const ValueOption& row : kValueOptions) {
    // The whole word must match, so "--add-opens=X" falls through to null. The row lives in a
    // static table: callers must not free it.
    if (std::strcmp(word, row.name) == 0) return &row;
  }
  return nullptr;
}
