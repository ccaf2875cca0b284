#include "launcher/vm/launcher_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/vm/vm_table.h"
#include "launcher/vm/vm_test_support.h"

namespace {

// The runtime a walk is for, and where the launcher's own words begin (-1: none).
struct Runtime {
  bool hasModules = false;
  int feature = 0;
  bool hasRelease = false;
  const char* runtimeVersion = "";
  int launcherWordsFrom = -1;
};

struct ParseResult {
  bool goOn = false;
  RuntimeRequest request = RuntimeRequest::kNone;
  int launchMode = 1;
  int status = -1;
  std::vector<std::string> options;
  std::string jarFile;
  std::string className;
  std::vector<std::string> applicationArguments;
  bool printVersion = false;
  bool showVersion = false;
  bool printExtraHelp = false;
  vmtest::Output output;
};

class LauncherOptionsTest : public testing::Test {
 protected:
  // The walk over |arguments| with a fresh record.
  ParseResult Parse(std::vector<std::string> arguments, bool runtimeHasModules = false) {
    Runtime runtime;
    runtime.hasModules = runtimeHasModules;
    return ParseOn(runtime, std::move(arguments));
  }

  ParseResult ParseOn(const Runtime& runtime, std::vector<std::string> arguments) {
    arguments_ = std::move(arguments);
    std::vector<char*> vector;
    for (std::string& argument : arguments_) vector.push_back(&argument[0]);
    vector.push_back(nullptr);
    int argc = static_cast<int>(arguments_.size());
    char** argv = vector.data();
    char* jarFile = nullptr;
    char* className = nullptr;
    ParseResult result;
    LauncherOptions options;
    options.programName = "zandrel.exe";
    options.runtimeHasModules = runtime.hasModules;
    options.runtimeFeature = runtime.feature;
    options.runtimeHasRelease = runtime.hasRelease;
    options.runtimeVersion = runtime.runtimeVersion;
    if (runtime.launcherWordsFrom >= 0)
      options.firstLauncherWord = vector[runtime.launcherWordsFrom];
    result.output = vmtest::Capture([&] {
      result.goOn =
          ParseLauncherOptions(&options, &argc, &argv, &jarFile, &className, &result.status);
    });
    for (int i = 0; i < options.vmOptionCount; ++i) {
      result.options.push_back(options.vmOptions[i].optionString);
      EXPECT_EQ(options.vmOptions[i].extraInfo, nullptr);
    }
    result.printVersion = options.printVersion;
    result.showVersion = options.showVersion;
    result.printExtraHelp = options.printExtraHelp;
    result.request = options.request;
    result.launchMode = options.launchMode;
    if (jarFile != nullptr) result.jarFile = jarFile;
    if (className != nullptr) result.className = className;
    if (result.goOn && (jarFile != nullptr || className != nullptr)) {
      for (int i = 0; i < argc; ++i) result.applicationArguments.push_back(argv[i]);
    }
    return result;
  }

  std::vector<std::string> arguments_;
};

using Options = std::vector<std::string>;

// Covers exact names, prefix forms and near misses. "-verbosegcx" and "-tx" must pass unchanged
// because the table matches whole words, while "-profile" shows the prefix rule cutting six
// characters and keeping "le".
TEST_F(LauncherOptionsTest, TranslatesEveryOldOption) {
  const struct {
    const char* argument;
    const char* vmOption;
  } kCases[] = {
      {"-verbosegc", "-verbose:gc"},
      {"-t", "-Xt"},
      {"-tm", "-Xtm"},
      {"-debug", "-Xdebug"},
      {"-noclassgc", "-Xnoclassgc"},
      {"-Xfuture", "-Xverify:all"},
      {"-verify", "-Xverify:all"},
      {"-verifyremote", "-Xverify:remote"},
      {"-noverify", "-Xverify:none"},
      {"-prof", "-Xrunhprof:cpu=old,file=java.prof"},
      {"-prof:my.prof", "-Xrunhprof:cpu=old,file=my.prof"},
      {"-profile", "-Xrunhprof:cpu=old,file=le"},
      {"-prof:", "-Xrunhprof:cpu=old,file="},
      {"-ss256k", "-Xss256k"},
      {"-oss1m", "-Xoss1m"},
      {"-ms64m", "-Xms64m"},
      {"-mx512m", "-Xmx512m"},
      {"-Dname=value", "-Dname=value"},
      {"-Xmx1g", "-Xmx1g"},
      {"-verbose:class", "-verbose:class"},
      {"-ea", "-ea"},
      {"-J-server", "-J-server"},
      {"-", "-"},
      {"-verbosegcx", "-verbosegcx"},
      {"-tx", "-tx"},
  };
  for (const auto& c : kCases) {
    // The class name after the option proves that the option took just one word.
    ParseResult result = Parse({c.argument, "Main"});
    EXPECT_TRUE(result.goOn) << c.argument;
    EXPECT_EQ(result.options, Options{c.vmOption}) << c.argument;
    EXPECT_EQ(result.className, "Main") << c.argument;
    EXPECT_EQ(result.output.err, "") << c.argument;
  }
}

// The option after the retired one must still arrive, so a warning neither ends the walk nor takes
// the next word.
TEST_F(LauncherOptionsTest, RetiredOptionsWarnAndAddNothing) {
  for (const char* retired : {"-checksource", "-cs", "-noasyncgc"}) {
    ParseResult result = Parse({retired, "-Dx=1", "Main"});
    EXPECT_TRUE(result.goOn);
    EXPECT_EQ(result.options, Options{"-Dx=1"});
    EXPECT_EQ(result.output.err,
              std::string("Warning: ") + retired + " option is no longer supported.\n");
  }
}

// The value begins with a dash on purpose: it must become the class path and not be read as an
// option. The neighbours on both sides show that the joined option keeps its place in the order.
TEST_F(LauncherOptionsTest, ClassPathBecomesOneOptionInPlace) {
  for (const char* option : {"-cp", "-classpath"}) {
    ParseResult result = Parse({"-Da=1", option, "-lib;x.jar", "-Db=2", "Main", "arg"});
    EXPECT_TRUE(result.goOn);
    EXPECT_EQ(result.options, (Options{"-Da=1", "-Djava.class.path=-lib;x.jar", "-Db=2"}));
    EXPECT_EQ(result.className, "Main");
    EXPECT_EQ(result.applicationArguments, Options{"arg"});
  }
}

// The short and alternative spellings come out under the VM's name: "-p" gives "--module-path="
// and "--class-path" gives the class path property.
TEST_F(LauncherOptionsTest, EveryTwoWordOptionBecomesItsOneVmOption) {
  const struct {
    const char* option;
    const char* vmOption;
  } kCases[] = {
      {"--class-path", "-Djava.class.path=-v"},
      {"--add-opens", "--add-opens=-v"},
      {"--add-exports", "--add-exports=-v"},
      {"--add-reads", "--add-reads=-v"},
      {"--add-modules", "--add-modules=-v"},
      {"--limit-modules", "--limit-modules=-v"},
      {"--module-path", "--module-path=-v"},
      {"-p", "--module-path=-v"},
      {"--upgrade-module-path", "--upgrade-module-path=-v"},
      {"--patch-module", "--patch-module=-v"},
      {"--enable-native-access", "--enable-native-access=-v"},
  };
  // A value that looks like an option ("-v") or a class ("Main") is the value all the same.
  for (const auto& c : kCases) {
    ParseResult result = Parse({"-Da=1", c.option, "-v", "-Db=2", "Main", "arg"});
    EXPECT_TRUE(result.goOn) << c.option;
    EXPECT_EQ(result.options, (Options{"-Da=1", c.vmOption, "-Db=2"})) << c.option;
    EXPECT_EQ(result.className, "Main") << c.option;
    EXPECT_EQ(result.applicationArguments, Options{"arg"}) << c.option;
    // "Main" is swallowed as the value, so the class is the word after it.
    result = Parse({c.option, "Main", "Other"});
    EXPECT_EQ(result.className, "Other") << c.option;
  }
}

// A word that already holds its value after "=", or merely begins like a two-word option, must not
// take the next word. If it did, "Main" would vanish into the option and no class would be found.
TEST_F(LauncherOptionsTest, NameValueFormsAndLookAlikesPassUnchanged) {
  for (const char* option : {"--add-opens=java.base/java.lang=ALL-UNNAMED", "--module-path=mods",
                             "--add-modules=ALL-SYSTEM", "-pp", "--add-opensx", "-cpx"}) {
    ParseResult result = Parse({option, "Main"});
    EXPECT_EQ(result.options, Options{option});
    EXPECT_EQ(result.className, "Main") << option;
  }
}

TEST_F(LauncherOptionsTest, TwoWordOptionWithoutValueStopsWithUsage) {
  const struct {
    const char* option;
    const char* err;
  } kCases[] = {
      {"--add-opens", "--add-opens requires modules to be specified\n"},
      {"--enable-native-access", "--enable-native-access requires modules to be specified\n"},
      {"-p", "-p requires module path specification\n"},
      {"--upgrade-module-path", "--upgrade-module-path requires module path specification\n"},
      {"--class-path", "--class-path requires class path specification\n"},
  };
  for (const auto& c : kCases) {
    ParseResult result = Parse({"-Dx=1", c.option});
    EXPECT_FALSE(result.goOn) << c.option;
    EXPECT_EQ(result.status, 1) << c.option;
    EXPECT_EQ(result.output.err, c.err);
    EXPECT_EQ(result.output.out, FormatLauncherUsage("zandrel.exe", nullptr, 0, kWindowsHost));
  }
}

// At 70000 characters the value would show up a fixed-size buffer or a cut-off text; the
// comparison covers the full string.
TEST_F(LauncherOptionsTest, LongClassPathIsKeptWhole) {
  std::string classPath(70000, 'c');
  ParseResult result = Parse({"-cp", classPath, "Main"});
  ASSERT_EQ(result.options.size(), 1u);
  EXPECT_EQ(result.options[0], "-Djava.class.path=" + classPath);
}

TEST_F(LauncherOptionsTest, ClassPathWithoutValueStopsWithUsage) {
  ParseResult result = Parse({"-Dx=1", "-cp"});
  EXPECT_FALSE(result.goOn);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output.err, "-cp requires class path specification\n");
  EXPECT_EQ(result.output.out, FormatLauncherUsage("zandrel.exe", nullptr, 0, kWindowsHost));
}

TEST_F(LauncherOptionsTest, HelpStopsWithUsageAndStatusZero) {
  for (const char* help : {"-help", "-h", "-?"}) {
    ParseResult result = Parse({help, "Main"});
    EXPECT_FALSE(result.goOn);
    EXPECT_EQ(result.status, 0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test on
    // the first usage line.
    EXPECT_EQ(result.output.out.rfind("Usage: zandrel.exe [-options] class [args...]\n", 0), 0u);
  }
}

// "-Db=2" and "Main" follow the request and must leave no trace: only the option before it is
// collected, and no class is set.
TEST_F(LauncherOptionsTest, VersionEndsTheWalkWithoutClass) {
  ParseResult result = Parse({"-Da=1", "-version", "-Db=2", "Main"});
  EXPECT_TRUE(result.goOn);
  EXPECT_TRUE(result.printVersion);
  EXPECT_EQ(result.options, Options{"-Da=1"});
  EXPECT_EQ(result.className, "");
  EXPECT_EQ(result.jarFile, "");
}

// Unlike "-version", this request only sets a flag. The walk goes on to the class, and nothing is
// added to the VM options.
TEST_F(LauncherOptionsTest, ShowVersionGoesOn) {
  ParseResult result = Parse({"-showversion", "Main"});
  EXPECT_TRUE(result.goOn);
  EXPECT_TRUE(result.showVersion);
  EXPECT_FALSE(result.printVersion);
  EXPECT_EQ(result.className, "Main");
  EXPECT_TRUE(result.options.empty());
}

// The line goes to standard error and starts with the program name Parse put in the record.
TEST_F(LauncherOptionsTest, FullVersionStopsWithStatusZero) {
  ParseResult result = Parse({"-fullversion", "Main"});
  EXPECT_FALSE(result.goOn);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output.err, "zandrel.exe full version \"1.4\"\n");
}

// Parse's default is a runtime without modules, so a missing help file is an error here.
TEST_F(LauncherOptionsTest, NonStandardHelpWithoutXusageStopsWithOne) {
  ParseResult result = Parse({"-X"});
  EXPECT_FALSE(result.goOn);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output.err.rfind("Can't open ", 0), 0u);
  // The directory depends on the running process, so only the two ends of the message are checked;
  // "Xusage.txt" and the newline make up the 11 characters.
  EXPECT_EQ(result.output.err.substr(result.output.err.size() - 11), "Xusage.txt\n");
}

// Same missing file, but with the module flag set the walk succeeds and leaves the help to the VM.
// The error output must stay empty, and "Main" after the request is not read.
TEST_F(LauncherOptionsTest, NonStandardHelpWithoutXusageOnAModularRuntimeAsksTheVm) {
  ParseResult result = Parse({"-Dx=1", "-X", "Main"}, true);
  EXPECT_TRUE(result.goOn);
  EXPECT_TRUE(result.printExtraHelp);
  EXPECT_EQ(result.options, Options{"-Dx=1"});
  EXPECT_EQ(result.className, "");
  EXPECT_EQ(result.output.err, "");
}

// "-Dy=2" after "-jar" is still a VM option, whereas "-console" after the jar name belongs to the
// application: the first word without a dash is the dividing line.
TEST_F(LauncherOptionsTest, JarAfterOtherOptionsTakesTheFirstNonOption) {
  ParseResult result = Parse({"-Dx=1", "-jar", "-Dy=2", "server.jar", "-console", "a"});
  EXPECT_TRUE(result.goOn);
  EXPECT_EQ(result.jarFile, "server.jar");
  EXPECT_EQ(result.className, "");
  EXPECT_EQ(result.options, (Options{"-Dx=1", "-Dy=2"}));
  EXPECT_EQ(result.applicationArguments, (Options{"-console", "a"}));
}

// "-version" and "-help" are launcher requests before the class name but plain arguments after it,
// so neither may set a flag or stop the walk.
TEST_F(LauncherOptionsTest, OptionsAfterTheClassAreApplicationArguments) {
  ParseResult result = Parse(
      {"-Djava.class.path=lib", "com.quorbel.kvd.ZandrelServer", "-console", "-version", "-help"});
  EXPECT_TRUE(result.goOn);
  // The status is set to 1 at the start and stays so when the walk succeeds; it has meaning only
  // after a false return.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.className, "com.quorbel.kvd.ZandrelServer");
  EXPECT_EQ(result.options, Options{"-Djava.class.path=lib"});
  EXPECT_EQ(result.applicationArguments, (Options{"-console", "-version", "-help"}));
  EXPECT_FALSE(result.printVersion);
}

// A missing class is not an error of the walk itself: it returns true with both names unset, and
// the caller has to check for that.
TEST_F(LauncherOptionsTest, NoClassGoesOnWithNeither) {
  ParseResult result = Parse({"-Dx=1"});
  EXPECT_TRUE(result.goOn);
  EXPECT_EQ(result.className, "");
  EXPECT_EQ(result.jarFile, "");
  EXPECT_EQ(result.status, 1);
}

// Forty options outgrow capacities of 4, 8, 16 and 32, so the records are copied to a larger array
// four times. A lost or swapped record would change the compared list.
TEST_F(LauncherOptionsTest, ManyOptionsKeepTheirOrder) {
  std::vector<std::string> arguments;
  Options expected;
  for (int i = 0; i < 40; ++i) {
    arguments.push_back("-Dp" + std::to_string(i) + "=v");
    expected.push_back(arguments.back());
  }
  arguments.push_back("Main");
  EXPECT_EQ(Parse(arguments).options, expected);
}

// Written out again instead of shared, so that an accidental change to the real text fails the
// test. The separator appears here as ";", already filled in.
const char kOptionSummary[] =
    "    -cp -classpath <directories and zip/jar files separated by ;>\n"
    "                  set search path for application classes and resources\n"
    "    -D<name>=<value>\n"
    "                  set a system property\n"
    "    -verbose[:class|gc|jni]\n"
    "                  enable verbose output\n"
    "    -version      print product version and exit\n"
    "    -showversion  print product version and continue\n"
    "    -? -help      print this help message\n"
    "    -X            print help on non-standard options\n"
    "    -ea[:<packagename>...|:<classname>]\n"
    "    -enableassertions[:<packagename>...|:<classname>]\n"
    "                  enable assertions\n"
    "    -da[:<packagename>...|:<classname>]\n"
    "    -disableassertions[:<packagename>...|:<classname>]\n"
    "                  disable assertions\n"
    "    -esa | -enablesystemassertions\n"
    "                  enable system assertions\n"
    "    -dsa | -disablesystemassertions\n"
    "                  disable system assertions\n";

// The program name appears twice, because the formatter puts it in both the class form and the jar
// form.
const char kUsageHead[] =
    "Usage: zandrel.exe [-options] class [args...]\n"
    "           (to execute a class)\n"
    "   or  zandrel.exe -jar [-options] jarfile [args...]\n"
    "           (to execute a jar file)\n"
    "\n"
    "where options include:\n";

// The casts are needed because the entry type holds non-const pointers; the formatter only reads
// the texts. Aliased entries need an alias, since the formatter looks at its first character.
VmTableEntry Entry(const char* name, int vmType, const char* alias = nullptr) {
  return VmTableEntry{const_cast<char*>(name), vmType, const_cast<char*>(alias), nullptr};
}

TEST(FormatLauncherUsageTest, ListsKnownVmsThenSynonymsThenTheDefault) {
  VmTableEntry table[] = {
      Entry("-server", VM_KNOWN),
      Entry("-client", VM_KNOWN),
      Entry("-hotspot", VM_ALIASED_TO, "-client"),
      Entry("-classic", VM_WARN),
      Entry("-native", VM_ERROR),
      Entry("-green", VM_IGNORE),
      Entry("-ifs", VM_IF_SERVER_CLASS),
      Entry("-jdk", VM_ALIASED_TO, "-server"),
  };
  std::string expected = std::string(kUsageHead) +
                         "    -server\t  to select the \"server\" VM\n"
                         "    -client\t  to select the \"client\" VM\n"
                         "    -hotspot\t  is a synonym for the \"client\" VM  [deprecated]\n"
                         "    -jdk\t  is a synonym for the \"server\" VM  [deprecated]\n"
                         "                  The default VM is server.\n"
                         "                  \n" +
                         kOptionSummary;
  EXPECT_EQ(FormatLauncherUsage("zandrel.exe", table, 8, kWindowsHost), expected);
}

TEST(FormatLauncherUsageTest, AFirstServerClassEntryIsListedOthersAreNot) {
  VmTableEntry table[] = {
      Entry("-client", VM_IF_SERVER_CLASS),
      Entry("-server", VM_KNOWN),
      Entry("-other", VM_IF_SERVER_CLASS),
  };
  std::string expected = std::string(kUsageHead) +
                         "    -client\t  to select the \"client\" VM\n"
                         "    -server\t  to select the \"server\" VM\n"
                         "                  The default VM is client.\n"
                         "                  \n" +
                         kOptionSummary;
  EXPECT_EQ(FormatLauncherUsage("zandrel.exe", table, 3, kWindowsHost), expected);
}

TEST(FormatLauncherUsageTest, AFirstEntryOfOtherKindIsNotListed) {
  VmTableEntry table[] = {Entry("-classic", VM_WARN), Entry("-server", VM_KNOWN)};
  std::string expected = std::string(kUsageHead) +
                         "    -server\t  to select the \"server\" VM\n"
                         "                  The default VM is classic.\n"
                         "                  \n" +
                         kOptionSummary;
  EXPECT_EQ(FormatLauncherUsage("zandrel.exe", table, 2, kWindowsHost), expected);
}

Runtime Java(int feature) {
  Runtime runtime;
  runtime.hasModules = feature >= 9;
  runtime.feature = feature;
  runtime.hasRelease = true;
  runtime.runtimeVersion = "17.0.9+1";
  return runtime;
}

TEST_F(LauncherOptionsTest, AModernRuntimeRefusesAValueThatStartsWithADash) {
  const struct {
    Options arguments;
    const char* err;
  } kCases[] = {
      {{"-p", "-Dzandrel.data=/srv/data", "Main"},
       "Error: -p requires module path specification\n"},
      {{"-cp", "-", "Main"}, "Error: -cp requires class path specification\n"},
      {{"--add-exports", "-x", "Main"}, "Error: --add-exports requires modules to be specified\n"},
      {{"-m", "-x"}, "Error: -m requires module name\n"},
      {{"--module-path=", "Main"}, "Error: --module-path= requires modules to be specified\n"},
      {{"--add-modules=", "Main"}, "Error: --add-modules= requires modules to be specified\n"},
      {{"-version:1.8", "Main"},
       "Error: Specifying an alternate JDK/JRE version is no longer supported.\n"},
  };
  for (const auto& c : kCases) {
    ParseResult result = ParseOn(Java(17), c.arguments);
    EXPECT_FALSE(result.goOn) << c.arguments[0];
    EXPECT_EQ(result.status, 1) << c.arguments[0];
    EXPECT_EQ(result.output.err, c.err);
    EXPECT_EQ(result.output.out, "");
  }
  // An older runtime takes the word, as before.
  ParseResult old = Parse({"-p", "-Dx=1", "Main"});
  EXPECT_EQ(old.options, Options{"--module-path=-Dx=1"});
}

TEST_F(LauncherOptionsTest, TheLaunchersOwnWordsAreNeverAValue) {
  for (bool modern : {false, true}) {
    Runtime runtime = modern ? Java(17) : Runtime();
    runtime.launcherWordsFrom = 2;
    ParseResult result = ParseOn(runtime, {"-Dx=1", "-cp", "-Djava.class.path=lib", "Server"});
    EXPECT_FALSE(result.goOn);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output.err, "-cp requires class path specification\n");
    EXPECT_EQ(result.output.out, FormatLauncherUsage("zandrel.exe", nullptr, 0, kWindowsHost));
  }
}

TEST_F(LauncherOptionsTest, NameValueFormsOnAModernRuntime) {
  ParseResult result =
      ParseOn(Java(17), {"--class-path=lib", "--add-opens=", "--module-path=m", "Main"});
  EXPECT_TRUE(result.goOn);
  EXPECT_EQ(result.options,
            (Options{"-Djava.class.path=lib", "--add-opens=", "--module-path=m",
                     "-Dsun.java.command=Main", "-Dsun.java.launcher=SUN_STANDARD"}));
}

TEST_F(LauncherOptionsTest, OldOptionsAsEachRuntimesJavaTakesThem) {
  const std::string deprecated = " option is deprecated and may be removed in a future release.\n";
  const struct {
    int feature;
    const char* option;
    const char* vmOption;  // "" for none
    std::string err;
  } kCases[] = {
      {17, "-verbosegc", "-verbose:gc", ""},
      {17, "-Xfuture", "-Xverify:all", "Warning: -Xfuture" + deprecated},
      {17, "-prof", "-prof", ""},
      {17, "-checksource", "", "Warning: -checksource option is no longer supported.\n"},
      {25, "-verbosegc", "-verbose:gc", "Warning: -verbosegc" + deprecated},
      {25, "-mx64m", "-Xmx64m", "Warning: -mx" + deprecated},
      {25, "-debug", "", "Warning: -debug" + deprecated},
      {25, "-noverify", "-Xverify:none", ""},
      {25, "-checksource", "-checksource", ""},
      {25, "-oss1m", "-oss1m", ""},
      {25, "-Xfuture", "-Xfuture", ""},
  };
  for (const auto& c : kCases) {
    Runtime runtime = Java(c.feature);
    runtime.hasRelease = false;
    ParseResult result = ParseOn(runtime, {c.option, "Main"});
    EXPECT_EQ(result.options, *c.vmOption ? Options{c.vmOption} : Options{}) << c.option;
    EXPECT_EQ(result.output.err, c.err) << c.feature << " " << c.option;
  }
}

TEST_F(LauncherOptionsTest, JarAndModuleDropTheLaunchersClassPathAndMainClass) {
  Runtime runtime = Java(17);
  runtime.launcherWordsFrom = 3;
  ParseResult jar =
      ParseOn(runtime, {"-jar", "app.jar", "x", "-Djava.class.path=lib", "Server", "-console"});
  EXPECT_TRUE(jar.goOn);
  EXPECT_EQ(jar.jarFile, "app.jar");
  EXPECT_EQ(jar.launchMode, 2);
  EXPECT_EQ(jar.applicationArguments, (Options{"x", "-console"}));
  EXPECT_EQ(jar.options,
            (Options{"-Djava.class.path=app.jar", "-Dsun.java.command=app.jar x -console",
                     "-Dsun.java.launcher=SUN_STANDARD"}));
  runtime.launcherWordsFrom = 4;
  ParseResult module = ParseOn(runtime, {"-p", "mods", "-m", "zandrel.server/com.quorbel.Main",
                                         "-Djava.class.path=lib", "Server"});
  EXPECT_EQ(module.className, "zandrel.server/com.quorbel.Main");
  EXPECT_EQ(module.launchMode, 3);
  EXPECT_TRUE(module.applicationArguments.empty());
  EXPECT_EQ(module.options, (Options{"--module-path=mods", "-Djdk.module.main=zandrel.server",
                                     "-Dsun.java.command=zandrel.server/com.quorbel.Main",
                                     "-Dsun.java.launcher=SUN_STANDARD"}));
}

TEST_F(LauncherOptionsTest, OptionsThatPrintAndExitEndTheWalkWithARequest) {
  const struct {
    const char* option;
    RuntimeRequest request;
  } kCases[] = {
      {"--list-modules", RuntimeRequest::kListModules},
      {"--help", RuntimeRequest::kHelp},
      {"-?", RuntimeRequest::kHelp},
      {"--help-extra", RuntimeRequest::kHelpExtra},
  };
  for (const auto& c : kCases) {
    ParseResult result = ParseOn(Java(17), {c.option, "Main"});
    EXPECT_TRUE(result.goOn) << c.option;
    EXPECT_EQ(result.request, c.request) << c.option;
    EXPECT_TRUE(result.className.empty()) << c.option;
  }
  ParseResult full = ParseOn(Java(17), {"-fullversion"});
  EXPECT_FALSE(full.goOn);
  EXPECT_EQ(full.status, 0);
  EXPECT_EQ(full.output.err, "zandrel.exe full version \"17.0.9+1\"\n");
}

}  // namespace
