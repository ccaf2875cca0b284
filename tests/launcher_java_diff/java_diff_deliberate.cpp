// The differences from java that stay, each with its reason. The operator guide lists
// the same ones ("Differences from java"). A reason that begins "not yet handled" marks a
// difference the launcher is still to lose.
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
    "the usage names the program the operator runs, zandrel, where java's names java";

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

      // Still to go.
      {0, "version", "-fullversion", kFirstErrorLine,
       "not yet handled: java names the runtime's launcher (openjdk), the launcher itself"},
      {0, "version", "--full-version", kStandardOutput,
       "not yet handled: java names the runtime's launcher (openjdk), the launcher itself"},
      {0, "settings", "-XshowSettings:vm -version", kFirstErrorLine,
       "not yet handled: java shows the settings before the version"},
      {0, "system property", "-Dsun.java.command=other", kProgramView,
       "not yet handled: java's own sun.java.command wins over the one in the words"},
      {0, "module options", "--source 17", kFirstErrorLine,
       "not yet handled: --source (source-file mode) is refused as an unknown option"},
      {0, "module options", "--source=17", kFirstErrorLine,
       "not yet handled: --source (source-file mode) is refused as an unknown option"},
      {0, "missing value", "--source", kFirstErrorLine,
       "not yet handled: --source (source-file mode) is refused as an unknown option"},
      {0, "source file", nullptr, kExitCode | kStandardOutput | kFirstErrorLine,
       "not yet handled: a source file is not compiled and run (source-file mode)"},
      {25, "argument files", "--disable-@files @props.args",
       kExitCode | kStandardOutput | kFirstErrorLine | kProgramView,
       "not yet handled: on JDK 25 java expands no argument file after --disable-@files"},
      {25, "removed", "-debug", kProgramView,
       "not yet handled: java 25 warns about -debug and passes nothing to the VM; the "
       "launcher passes -Xdebug"},
  };
  return kRows;
}
