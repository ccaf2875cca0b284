// The cases, by option family, drawn from the java manual of JDK 17 and 25. Paths are
// relative to the installation's bin directory, where both programs run: ../lib holds the
// probe's classes (the launcher's class path), ../apps/probe.jar runs probe.Other,
// ../apps/nomain.jar has no Main-Class, ../apps/classpath.jar finds probe.Other through its
// Class-Path, ../apps/corrupt.jar is no jar, ../apps/Hello.java is a source program,
// ../apps/mods holds the module probe.mod (main class probe.mod.Main); bin/ holds the
// argument files of java_diff_run.cpp. Words hold no blank or quote: java.args is the
// words joined by blanks.
#include "tests/launcher_java_diff/java_diff_run.h"

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// One variable makes the whole environment of the case. The text is copied into a std::string, so
// the argument may be a temporary's c_str(), as in AppendMixes, but it must not be null. A blank
// value such as "  " still sets the variable, which differs from a case with an empty environment.
Env Options(const char* value) { return {{"JDK_JAVA_OPTIONS", value}}; }

// Options that mix, for command lines made of several: none of them gives a deliberate
// difference on its own, so any difference of a mix is one to look at.
const std::vector<std::vector<std::string>> kMixableOptions = {
    {"-Xmx64m"},
    {"-Xss512k"},
    {"-Dmix.a=1"},
    {"-Dmix.b=x=y"},
    {"-ea"},
    {"-da:probe..."},
    {"-esa"},
    {"-XshowSettings:vm"},
    {"-XshowSettings:properties"},
    {"--add-modules", "java.sql"},
    {"--add-modules=java.naming"},
    {"--limit-modules", "java.base,java.management"},
    {"--add-opens", "java.base/java.lang=ALL-UNNAMED"},
    {"--add-exports=java.base/jdk.internal.misc=ALL-UNNAMED"},
    {"-cp", "../lib"},
    {"--class-path=../apps/probe.jar"},
    {"-p", "../apps/mods"},
    {"--module-path=../apps/mods"},
    {"--show-version"},
    {"-showversion"},
    {"-version"},
    {"-Xint"},
    {"-Xshare:off"},
    {"-verbose:gc"},
    {"-Xlog:disable"},
    {"@props.args"},
    {"@quoted.args"},
    {"-XX:+UseSerialGC"},
    {"--enable-preview"},
    {"-Xcheck:jni"},
    {"-Xdiag"},
    {"--dry-run"},
    {"-nosuch"},
    {"-Xverify:none"},
    {"--illegal-access=permit"},
    {"-verbosegc"},
    {"--disable-@files"},
    {"-Dsun.java.command=mixed"},
};

// A fixed sequence, the same on every machine and library: a linear congruential
// generator, its upper bits taken.
class Sequence {
 public:
  // Draws a number from 0 to bound - 1 and moves the state on by one step whatever the bound is.
  // The bound must not be 0, since it is the divisor; AppendMixes passes 3, 4, 8 and the size of
  // kMixableOptions.
  unsigned Next(unsigned bound) {
    // The product passes 64 bits on nearly each step and wraps modulo 2^64, which is defined for
    // unsigned types and is the modulus of the generator. A signed state would overflow here with
    // undefined behaviour.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of such a generator repeat quickly: with an odd factor and an odd increment the
    // lowest bit just alternates between 0 and 1. The shift by 33 drops them and leaves 31 bits.
    // The first draw from the starting state is 896508278, so Next(3) gives 896508278 % 3 = 2.
    return static_cast<unsigned>((state_ >> 33) % bound);
  }

 private:
  // The start value fixes the whole sequence. Another value here, or a draw added or removed in
  // AppendMixes, gives different mixes from that point on, and a difference seen in an earlier run
  // may then no longer be among the cases.
  unsigned long long state_ = 20270104;
};

// |count| command lines of two to four mixable options; one in four then names probe.Other
// and passes one more option to it, one in eight also sets JDK_JAVA_OPTIONS to one.
void AppendMixes(int count, std::vector<DiffCase>* cases) {
  // The generator is local, so each call starts the sequence anew and gives the same lines again.
  // A larger count keeps the earlier lines and adds more behind them, because line i depends on
  // nothing but the draws before it.
  Sequence sequence;
  // One round takes between five and nine draws: one for the number of options, two to four for
  // the options, one for each of the two chances below, and one more for each chance that comes
  // true. The bounds do not affect how far the state moves, so a longer kMixableOptions changes
  // which options are picked but not the shape of the lines.
  for (int i = 0; i < count; ++i) {
    // DeliberateDifferences has no row of the family "mixes", so FindDeliberate returns null for
    // any difference of a mix. That is why an option with an accepted difference of its own does
    // not belong in kMixableOptions. The environment starts empty and stays so unless the last
    // chance below fills it.
    DiffCase mix{"mixes", {}};
    // Next(3) gives 0, 1 or 2, hence two, three or four options. The first mix draws 2 and so has
    // four.
    unsigned options = 2 + sequence.Next(3);
    for (unsigned j = 0; j < options; ++j) {
      // Options are drawn with replacement: the same one can come twice in a line, and so can two
      // that set the same thing, such as "-cp" and "--class-path=". Which of them wins is part of
      // what is compared. The reference stays good because the table is constant and lives as long
      // as the program.
      const auto& option = kMixableOptions[sequence.Next(kMixableOptions.size())];
      // An entry is inserted whole, since it can be an option and its value in two words:
      // {"--add-modules", "java.sql"} must stay together and in this order. Four options can
      // therefore make up to eight words.
      mix.words.insert(mix.words.end(), option.begin(), option.end());
    }
    // The draw is made for every mix, whether or not it succeeds. It comes after the options
    // above, so that those still stand before the main class and are read as options of java.
    if (sequence.Next(4) == 0) {
      // This option is meant as plain text for the program. It comes from the same table on
      // purpose of the comparison: "-version" here has to reach main as an argument, while the
      // same word earlier in the line makes java print its version and exit.
      const auto& option = kMixableOptions[sequence.Next(kMixableOptions.size())];
      // The class path has to be named here. Words behind a main class are the program's
      // arguments, and that includes the "-Djava.class.path=" word which DiffInstallation::RunJava
      // adds at the end. An earlier class path from the mixed options is replaced by this one, as
      // the last one given counts.
      mix.words.insert(mix.words.end(), {"-cp", "../lib", "probe.Other"});
      // With {"--add-modules", "java.sql"} drawn, the line ends in "probe.Other --add-modules
      // java.sql", and the program should see two arguments from the mix ahead of the appended
      // ones.
      mix.words.insert(mix.words.end(), option.begin(), option.end());
    }
    // This chance does not depend on the one before: a mix can name probe.Other and set the
    // variable too. About one mix in 32 does both.
    if (sequence.Next(8) == 0) {
      // The option in the variable can repeat or contradict one in the words, so such a mix also
      // compares the order in which the two sources are applied.
      const auto& option = kMixableOptions[sequence.Next(kMixableOptions.size())];
      std::string value;
      // The variable is a single string that java splits at blanks again, which works because no
      // word of the table holds a blank. {"-cp", "../lib"} becomes "-cp ../lib". The parentheses
      // matter: without them the first word would be the empty branch of the conditional, nothing
      // would be added, and the value would stay empty through the whole loop.
      for (const std::string& word : option) value += (value.empty() ? "" : " ") + word;
      // Options copies the text, so the case does not depend on the local string, which ends with
      // this block.
      mix.environment = Options(value.c_str());
    }
    // Mixes are appended in the order they are drawn, behind whatever the vector already holds.
    // Its elements may move when it grows, so no pointer to a case may be kept until all of them
    // are in.
    cases->push_back(mix);
  }
}

}  // namespace

// Returns the same vector on each call, built on the first one and unchanged after that.
// CompareWithJava relies on this: it keeps the addresses of the cases in its results and sorts by
// them, so the order of this list is the order of the report. A list built anew for each call
// would leave those pointers dangling.
const std::vector<DiffCase>& DiffCases() {
  // An entry is the family, the words, the environment and the one JDK it is for; without the last
  // it runs on each. Family and words are also keys: DeliberateDifferences finds a case by its
  // family and by CaseKey, such as "probe.Other {CLASSPATH=../apps/probe.jar}". Rewording or
  // reordering a case here needs the same change in its row there. Rows without a key, as for
  // "jar" or "missing value", apply to new cases of that family too.
  static const std::vector<DiffCase> kCases = {
      // The launcher's own main class and one named in the words.
      {"main class", {}},
      {"main class", {"-Xmx64m"}},
      {"main class", {"probe.Other"}},
      {"main class", {"-cp", "../lib", "probe.Other", "a", "b"}},
      {"main class", {"probe/Other"}},
      {"main class", {"probe.NoMain"}},
      {"main class", {"no.such.Main"}},
      {"main class", {"-cp", "../apps/probe.jar", "probe.Other", "x"}},
      {"main class", {"-cp", "../lib", "probe.NotStatic"}},
      {"main class", {"-cp", "../lib", "probe.ReturnsInt"}},
      {"main class", {"-cp", "../lib", "probe.PrivateMain"}},
      {"main class", {"-cp", "../lib", "probe.NoArguments"}},
      {"main class", {"-cp", "../lib", "probe.BadInit"}},
      {"main class", {"-cp", "../lib", "probe.Throws"}},
      {"main class", {"-cp", "../lib", "probe.Exits"}},
      {"main class", {"-cp", "../lib", "probe.ThreadAfterMain"}},
      {"main class", {"-cp", "../lib", "probe.NoMain"}},
      {"main class", {"-cp", "../lib", "probe.MainForms"}},

      {"system property", {"-Dzandrel.x=1"}},
      {"system property", {"-Dempty="}},
      {"system property", {"-Dbare"}},
      {"system property", {"-D"}},
      {"system property", {"-Dx=a=b"}},
      {"system property", {"-Djava.class.path=../apps/probe.jar"}},
      {"system property", {"-Dsun.java.command=other"}},
      {"system property", {"-Dsun.java.launcher=other"}},
      {"system property", {"-Dx=1", "-Dx=2"}},

      // Every form of the class path option, with its value, without, with a dash value.
      {"class path", {"-cp", "../apps/probe.jar"}},
      {"class path", {"-classpath", "../apps/probe.jar"}},
      {"class path", {"--class-path", "../apps/probe.jar"}},
      {"class path", {"--class-path=../apps/probe.jar"}},
      {"class path", {"--class-path="}},
      {"class path", {"-cp=../apps/probe.jar"}},
      {"class path", {"-classpath=../apps/probe.jar"}},
      {"class path", {"-cp", "../apps/probe.jar", "-cp", "../lib"}},
      {"class path", {"-cp", "../apps/probe.jar:../lib"}},
      {"class path", {"-cp", "../apps/*", "probe.Other"}},
      {"class path", {"-cp", "../apps/*:../lib", "probe.Other"}},

      {"module path", {"-p", "../apps/mods"}},
      {"module path", {"--module-path", "../apps/mods"}},
      {"module path", {"--module-path=../apps/mods"}},
      {"module path", {"--upgrade-module-path", "../apps/mods"}},
      {"module path", {"--upgrade-module-path=../apps/mods"}},
      {"module path", {"-p", "../apps/mods", "--add-modules", "probe.mod"}},
      {"module path", {"--module-path=../apps/mods", "--add-modules=ALL-MODULE-PATH"}},

      {"module options", {"--add-modules", "java.sql"}},
      {"module options", {"--add-modules=java.sql,java.naming"}},
      {"module options", {"--add-modules", "no.such.module"}},
      {"module options", {"--limit-modules", "java.base"}},
      {"module options", {"--limit-modules=java.base,java.management"}},
      {"module options", {"--add-reads", "java.base=java.sql"}},
      {"module options", {"--add-reads=java.sql=ALL-UNNAMED"}},
      {"module options", {"--add-exports", "java.base/jdk.internal.misc=ALL-UNNAMED"}},
      {"module options", {"--add-exports=java.base/jdk.internal.misc=ALL-UNNAMED"}},
      {"module options", {"--add-opens", "java.base/java.lang=ALL-UNNAMED"}},
      {"module options", {"--add-opens=java.base/java.lang=ALL-UNNAMED"}},
      {"module options", {"--patch-module", "java.sql=../apps/probe.jar"}},
      {"module options", {"--patch-module=java.sql=../apps/probe.jar"}},
      {"module options", {"--illegal-access=permit"}},
      {"module options", {"--enable-native-access=ALL-UNNAMED"}},
      {"module options", {"--enable-native-access", "ALL-UNNAMED"}},
      {"module options", {"--enable-preview"}},
      {"module options", {"--finalization=disabled"}},
      {"module options", {"--illegal-native-access=warn"}},
      {"module options", {"--add-modules", "java.sql", "--add-modules", "java.naming"}},
      {"module options", {"--sun-misc-unsafe-memory-access=allow"}, {}, 25},
      {"module options", {"--source", "17"}},
      {"module options", {"--source=17"}},

      // The program as a module.
      {"module main", {"-p", "../apps/mods", "-m", "probe.mod/probe.mod.Main"}},
      {"module main", {"-p", "../apps/mods", "-m", "probe.mod"}},
      {"module main", {"--module-path=../apps/mods", "--module=probe.mod"}},
      {"module main", {"-p", "../apps/mods", "--module", "probe.mod/probe.mod.Main", "a", "b"}},
      {"module main", {"-p", "../apps/mods", "-m", "probe.mod/probe.Nothing"}},
      {"module main", {"-m", "no.such.module"}},
      {"module main", {"-m", "java.base"}},

      // The program as a jar.
      {"jar", {"-jar", "../apps/probe.jar"}},
      {"jar", {"-jar", "../apps/probe.jar", "a", "b"}},
      {"jar", {"-cp", "../lib", "-jar", "../apps/probe.jar"}},
      {"jar", {"-jar", "../apps/none.jar"}},
      {"jar", {"-jar", "../apps/corrupt.jar"}},
      {"jar", {"-jar", "../apps/nomain.jar"}},
      {"jar", {"-jar", "../apps/classpath.jar"}},
      {"jar", {"-jar", "../apps/classpath.jar", "x"}},

      // A program in a source file (java compiles it in memory).
      {"source file", {"../apps/Hello.java"}},
      {"source file", {"../apps/Hello.java", "a"}},
      {"source file", {"--source", "17", "../apps/Hello.java"}},
      {"source file", {"../apps/None.java"}},

      {"assertions", {"-ea"}},
      {"assertions", {"-enableassertions"}},
      {"assertions", {"-da"}},
      {"assertions", {"-disableassertions"}},
      {"assertions", {"-ea:probe..."}},
      {"assertions", {"-ea:com.quorbel..."}},
      {"assertions", {"-ea:com.quorbel.kvd.ZandrelServer"}},
      {"assertions", {"-enableassertions:probe.Probe"}},
      {"assertions", {"-ea", "-da:probe..."}},
      {"assertions", {"-disableassertions:com.quorbel..."}},
      {"assertions", {"-ea:..."}},
      {"assertions", {"-esa"}},
      {"assertions", {"-enablesystemassertions"}},
      {"assertions", {"-dsa"}},
      {"assertions", {"-esa", "-disablesystemassertions"}},

      {"verbose", {"-verbose:gc"}},
      {"verbose", {"-verbose:module", "--limit-modules", "java.base"}},
      {"verbose", {"-verbose:nosuch"}},

      // Options after which java prints and exits, or prints and runs.
      {"version", {"-version"}},
      {"version", {"--version"}},
      {"version", {"-showversion"}},
      {"version", {"--show-version"}},
      {"version", {"-fullversion"}},
      {"version", {"--full-version"}},
      {"version", {"-Xinternalversion"}},
      {"version", {"-version", "-Dx=1"}},
      {"version", {"-version", "probe.Other"}},

      {"help", {"-help"}},
      {"help", {"-h"}},
      {"help", {"-?"}},
      {"help", {"--help"}},
      {"help", {"-X"}},
      {"help", {"--help-extra"}},
      {"help", {"-help", "-version"}},

      {"settings", {"-XshowSettings"}},
      {"settings", {"-XshowSettings:all"}},
      {"settings", {"-XshowSettings:vm"}},
      {"settings", {"-XshowSettings:properties"}},
      {"settings", {"-XshowSettings:locale"}},
      {"settings", {"-XshowSettings:system"}},
      {"settings", {"-XshowSettings:security"}},
      {"settings", {"-XshowSettings:security:properties"}},
      {"settings", {"-XshowSettings:security:tls"}},
      {"settings", {"-XshowSettings:locale", "-XshowSettings:vm"}},
      {"settings", {"-XshowSettings:nosuch"}},
      {"settings", {"-XshowSettings:vm", "-version"}},

      {"module info", {"--list-modules"}},
      {"module info", {"-d", "java.logging"}},
      {"module info", {"--describe-module", "java.logging"}},
      {"module info", {"--describe-module=java.logging"}},
      {"module info", {"-p", "../apps/mods", "-d", "probe.mod"}},
      {"module info", {"-d", "no.such.module"}},
      {"module info", {"--validate-modules"}},
      {"module info", {"--dry-run"}},
      {"module info", {"--dry-run", "probe.NoMain"}},
      {"module info", {"--dry-run", "-jar", "../apps/probe.jar"}},
      {"module info", {"--show-module-resolution", "--limit-modules", "java.base"}},

      // Extra options (-X) from the manual.
      {"extra", {"-Xint"}},
      {"extra", {"-Xmixed"}},
      {"extra", {"-Xcomp", "-XX:TieredStopAtLevel=1"}},
      {"extra", {"-Xbatch"}},
      {"extra", {"-Xrs"}},
      {"extra", {"-Xss512k"}},
      {"extra", {"-Xms32m"}},
      {"extra", {"-Xmn16m"}},
      {"extra", {"-Xnoclassgc"}},
      {"extra", {"-Xdiag"}},
      {"extra", {"-Xcheck:jni"}},
      {"extra", {"-Xlog:disable"}},
      {"extra", {"-Xshare:off"}},
      {"extra", {"-Xshare:auto"}},
      {"extra", {"-Xbootclasspath/a:../apps/probe.jar"}},
      {"extra", {"-Xdebug"}},
      {"extra", {"-Xverify:none"}},
      {"extra", {"-XX:+UseSerialGC"}},
      {"extra", {"-XX:ActiveProcessorCount=1"}},
      {"extra", {"-XX:+UnlockDiagnosticVMOptions"}},
      {"extra", {"-XX:-UseCompressedOops"}},
      {"extra", {"-XX:VMOptionsFile=vm.options"}},
      {"extra", {"-XX:Flags=vm.options"}},
      {"extra", {"-Xlog:all=warning:stderr"}},
      {"extra", {"-Xlog:gc:stdout"}},
      {"extra", {"-XX:+PrintCommandLineFlags"}},
      {"extra", {"-XX:AOTMode=off"}, {}, 25},
      {"extra", {"-Xss"}},
      {"extra", {"-Xmx"}},
      {"extra", {"-splash:../apps/none.png"}},
      {"extra", {"-XstartOnFirstThread"}},
      {"extra", {"-Xdock:name=zandrel"}},
      {"extra", {"-javaagent:../apps/none.jar"}},
      {"extra", {"-agentlib:nosuch"}},
      {"extra", {"-agentpath:/nonexistent/libagent.so"}},

      // Options the manual lists as removed or obsolete, and older launchers' options.
      {"removed", {"-verbosegc"}},
      {"removed", {"-ms32m"}},
      {"removed", {"-mx64m"}},
      {"removed", {"-ss512k"}},
      {"removed", {"-oss512k"}},
      {"removed", {"-debug"}},
      {"removed", {"-noclassgc"}},
      {"removed", {"-verify"}},
      {"removed", {"-verifyremote"}},
      {"removed", {"-noverify"}},
      {"removed", {"-checksource"}},
      {"removed", {"-cs"}},
      {"removed", {"-noasyncgc"}},
      {"removed", {"-t"}},
      {"removed", {"-tm"}},
      {"removed", {"-prof"}},
      {"removed", {"-Xfuture"}},
      {"removed", {"-client"}},
      {"removed", {"-server"}},
      {"removed", {"-d32"}},
      {"removed", {"-d64"}},
      {"removed", {"-green"}},
      {"removed", {"-native"}},
      {"removed", {"-hotspot"}},
      {"removed", {"-classic"}},
      {"removed", {"-jre-restrict-search"}},
      {"removed", {"-no-jre-restrict-search"}},
      {"removed", {"-version:1.8"}},
      {"removed", {"-XXaltjvm=server"}},
      {"removed", {"-J-Dx=1"}},
      {"removed", {"-XX:+UseBiasedLocking"}},
      {"removed", {"-XX:MaxPermSize=64m"}},
      {"removed", {"-Xverify:remote"}},

      {"unknown", {"-nosuch"}},
      {"unknown", {"--nosuch"}},
      {"unknown", {"--nosuch=1"}},
      {"unknown", {"-Xnosuch"}},
      {"unknown", {"-XXnosuch"}},
      {"unknown", {"-XX:NoSuchFlag"}},
      {"unknown", {"-XX:+NoSuchFlag"}},
      {"unknown", {"-Xmxlots"}},
      {"unknown", {"-"}},
      {"unknown", {"--"}},
      {"unknown", {"-Dx=1", "-nosuch"}},

      // A value option without its value: the launcher's appended words come next.
      {"missing value", {"-cp"}},
      {"missing value", {"-classpath"}},
      {"missing value", {"--class-path"}},
      {"missing value", {"-p"}},
      {"missing value", {"--module-path"}},
      {"missing value", {"--upgrade-module-path"}},
      {"missing value", {"--add-modules"}},
      {"missing value", {"--limit-modules"}},
      {"missing value", {"--add-reads"}},
      {"missing value", {"--add-exports"}},
      {"missing value", {"--add-opens"}},
      {"missing value", {"--patch-module"}},
      {"missing value", {"-d"}},
      {"missing value", {"--describe-module"}},
      {"missing value", {"-m"}},
      {"missing value", {"--module"}},
      {"missing value", {"-jar"}},
      {"missing value", {"--source"}},
      {"missing value", {"--enable-native-access"}},
      {"missing value", {"--add-modules="}},
      {"missing value", {"--module-path="}},
      {"missing value", {"--add-opens="}},

      // A value that starts with "-".
      {"dash value", {"-cp", "-Dx=1"}},
      {"dash value", {"--class-path", "-Dx=1"}},
      {"dash value", {"-p", "-Dzandrel.data=/srv/data"}},
      {"dash value", {"--module-path", "-Dx=1"}},
      {"dash value", {"--add-modules", "-Dx=1"}},
      {"dash value", {"--add-opens", "-Dx=1"}},
      {"dash value", {"--add-exports", "-Dx=1"}},
      {"dash value", {"--limit-modules", "-Dx=1"}},
      {"dash value", {"-d", "-Dx=1"}},
      {"dash value", {"-m", "-Dx=1"}},
      {"dash value", {"-jar", "-Dx=1"}},
      {"dash value", {"--class-path=-Dx=1"}},
      {"dash value", {"--add-modules=-Dx=1"}},

      // Options after the main class are the program's arguments.
      {"after main class", {"-cp", "../lib", "probe.Other", "-version"}},
      {"after main class", {"-cp", "../lib", "probe.Other", "-cp"}},
      {"after main class", {"-cp", "../lib", "probe.Other", "--add-opens"}},
      {"after main class", {"-cp", "../lib", "probe.Other", "@props.args"}},
      {"after main class", {"-cp", "../lib", "probe.Other", "-Dafter=1"}},
      {"after main class", {"-Dx=1", "-cp", "../lib", "probe.Other", "--help"}},
      {"after main class", {"-jar", "../apps/probe.jar", "-version"}},
      {"after main class", {"-p", "../apps/mods", "-m", "probe.mod", "-cp"}},

      {"argument files", {"@props.args"}},
      {"argument files", {"@quoted.args"}},
      {"argument files", {"@continued.args"}},
      {"argument files", {"@classpath.args"}},
      {"argument files", {"@main.args"}},
      {"argument files", {"@nested.args"}},
      {"argument files", {"@empty.args"}},
      {"argument files", {"@dangling.args"}},
      {"argument files", {"@jar.args"}},
      {"argument files", {"@version.args"}},
      {"argument files", {"@missing.args"}},
      {"argument files", {"@"}},
      {"argument files", {"@@props.args"}},
      {"argument files", {"-Dx=1", "@props.args", "-Dy=1"}},
      {"argument files", {"--disable-@files", "@props.args"}},
      {"argument files", {"@props.args", "--disable-@files"}},
      {"argument files", {"--disable-@files"}},

      {"JDK_JAVA_OPTIONS", {}, Options("-Dfrom.env=1")},
      {"JDK_JAVA_OPTIONS", {}, Options("-Da=1 -Db=2")},
      {"JDK_JAVA_OPTIONS", {}, Options("-Dq=\"a b\" '-Dr=c d'")},
      {"JDK_JAVA_OPTIONS", {}, Options("  ")},
      {"JDK_JAVA_OPTIONS", {}, Options("@props.args")},
      {"JDK_JAVA_OPTIONS", {}, Options("-cp ../apps/probe.jar")},
      {"JDK_JAVA_OPTIONS", {}, Options("-XshowSettings:vm")},
      {"JDK_JAVA_OPTIONS", {}, Options("-version")},
      {"JDK_JAVA_OPTIONS", {}, Options("probe.Other")},
      {"JDK_JAVA_OPTIONS", {}, Options("-jar ../apps/probe.jar")},
      {"JDK_JAVA_OPTIONS", {}, Options("--add-opens")},
      {"JDK_JAVA_OPTIONS", {}, Options("-p")},
      {"JDK_JAVA_OPTIONS", {}, Options("-cp")},
      {"JDK_JAVA_OPTIONS", {}, Options("--disable-@files")},
      {"JDK_JAVA_OPTIONS", {}, Options("-Dunclosed=\"a")},
      {"JDK_JAVA_OPTIONS", {"-Dx=1"}, Options("-Dx=2")},
      {"JDK_JAVA_OPTIONS", {"--disable-@files"}, Options("@props.args")},

      {"environment", {}, {{"JAVA_TOOL_OPTIONS", "-Dtool=1"}}},
      {"environment", {}, {{"_JAVA_OPTIONS", "-Dunder=1"}}},
      {"environment", {}, {{"CLASSPATH", "../apps/probe.jar"}}},
      {"environment", {"probe.Other"}, {{"CLASSPATH", "../apps/probe.jar"}}},
  };
  // The lambda runs once, when the static is first reached, and lets the full list be constant
  // although it is put together in steps. It uses kCases without a capture, which a static allows,
  // and kCases has to be declared first so that it is filled by then.
  static const std::vector<DiffCase> kAll = [] {
    // A copy, because kCases is constant and the mixes go into the same vector as the written
    // cases.
    std::vector<DiffCase> all = kCases;
    // The mixes come last and so appear last in a report sorted by CompareWithJava. Each one costs
    // two program starts, one of java and one of the launcher, so 120 mixes add 240 starts for
    // each JDK compared.
    AppendMixes(120, &all);
    return all;
  }();
  // Callers may keep this reference and pointers into it, since the vector is not changed again
  // and lives until the program ends.
  return kAll;
}
