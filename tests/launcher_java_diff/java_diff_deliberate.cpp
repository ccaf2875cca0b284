// The differences from java that stay, each with its reason. The operator guide's Java
// options section lists the same ones ("Deliberate differences from java" and
// "Differences from java"). A reason that begins "not yet handled" marks a difference the
// launcher is still to lose; the test passes with it and counts it apart.
#include "tests/launcher_java_diff/java_diff_run.h"

namespace {

const char kSpecifiedMissingValue[] =
    "a value option that ends java.args (or an argument file) gets the launcher's own text, "
    "\"<option> requires ...\" without \"Error: \", and its usage on standard output, as "
    "specified for a missing value; the exit code is java's, 1";

const char kOwnWordsDropped[] =
    "with -jar or -m in java.args the program is the jar or module, and the launcher's own "
    "class path word and server class are not handed on to it as arguments (java, given the "
    "same words, would pass them to main and name them in sun.java.command)";

// The record lines the dropped words change: the argument count, the arguments themselves
// and sun.java.command, which ends with them.
const char kOwnWordsLines[] =
    "args [0-9]+|arg -Djava\\.class\\.path=.*|arg com\\.quorbel\\.kvd\\.ZandrelServer|"
    "property sun\\.java\\.command=.*";

const char kOwnName[] =
    "the launcher names itself: its usage, help and full version say zandrel where java's "
    "say java or openjdk";

const char kNoSourceFiles[] =
    "a single source file is not compiled and run (source-file mode, --source): the server is "
    "delivered compiled, so such words reach the VM or are taken for a class, and the start "
    "stops with exit code 1";

}  // namespace

const std::vector<DeliberateDifference>& DeliberateDifferences() {
  static const std::vector<DeliberateDifference> kRows = {
      {0, "missing value", nullptr, kStandardOutput | kFirstErrorLine, kSpecifiedMissingValue},
      {0, "argument files", "@dangling.args", kStandardOutput | kFirstErrorLine,
       kSpecifiedMissingValue},

      {0, "jar", nullptr, kProgramView, kOwnWordsDropped, kOwnWordsLines},
      {0, "module main", nullptr, kProgramView, kOwnWordsDropped, kOwnWordsLines},
      {0, "argument files", "@jar.args", kProgramView, kOwnWordsDropped, kOwnWordsLines},
      {0, "after main class", "-jar ../apps/probe.jar -version", kProgramView, kOwnWordsDropped,
       kOwnWordsLines},
      {0, "after main class", "-p ../apps/mods -m probe.mod -cp", kProgramView, kOwnWordsDropped,
       kOwnWordsLines},

      {0, "help", "-help", kFirstErrorLine, kOwnName},
      {0, "help", "-h", kFirstErrorLine, kOwnName},
      {0, "help", "-?", kFirstErrorLine, kOwnName},
      {0, "help", "-help -version", kFirstErrorLine, kOwnName},
      {0, "help", "--help", kStandardOutput, kOwnName},

      {0, "class path", "-cp ../apps/* probe.Other", kProgramView,
       "a class path wildcard gives the jars in name order, the same on every machine; java "
       "gives them in the directory's order, which its manual leaves unspecified",
       "property java\\.class\\.path=.*"},
      {0, "class path", "-cp ../apps/*:../lib probe.Other", kProgramView,
       "a class path wildcard gives the jars in name order (see above)",
       "property java\\.class\\.path=.*"},

      {0, "environment", "probe.Other {CLASSPATH=../apps/probe.jar}",
       kExitCode | kStandardOutput | kFirstErrorLine | kProgramView,
       "the launcher does not read CLASSPATH: the server's class path comes from jvm.config "
       "alone, whatever the service's environment holds"},

      {0, "version", "-fullversion", kFirstErrorLine, kOwnName},
      {0, "version", "--full-version", kStandardOutput, kOwnName},

      {0, "module options", "--source 17", kFirstErrorLine, kNoSourceFiles},
      {0, "module options", "--source=17", kFirstErrorLine, kNoSourceFiles},
      {0, "missing value", "--source", kFirstErrorLine, kNoSourceFiles},
      {0, "source file", nullptr, kExitCode | kStandardOutput | kFirstErrorLine, kNoSourceFiles},
  };
  return kRows;
}
