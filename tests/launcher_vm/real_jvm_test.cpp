// The embedded VM launcher driving a real Java VM (the machine's JDK, its libjvm.so linked
// into a runtime tree as bin/server/jvm.dll), from VM creation to the end of the program.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/process.h"
#include "testsupport/fixtures/temp_tree.h"

namespace {

// The programs under test come from here: the directories classes, classes25 and modules, and jars
// such as app.jar. It is a std::string so that + can join paths to it.
const std::string kJavaDir = ZANDREL_TEST_JAVA_DIR;

// Builds a small runtime tree under rt, runs launcher_vm_driver on it as a separate process and
// compares its output and exit code. A separate process is needed because the VM may end the
// process it runs in. googletest makes a new fixture for each test, so a test may rewrite
// rt/release or rt/lib/jvm.cfg without touching the next one.
class RealJvmTest : public testing::Test {
 protected:
  // The two java files are empty, so nothing but their presence can count. LinkVm comes last: an
  // ASSERT inside it returns from LinkVm alone, but googletest still sees the failure after SetUp
  // and skips the test's body.
  void SetUp() override {
    ASSERT_TRUE(tree.WriteFile("rt/bin/java.exe", ""));
    ASSERT_TRUE(tree.WriteFile("rt/bin/java.dll", ""));
    ASSERT_TRUE(tree.WriteFile("rt/lib/jvm.cfg", "-server KNOWN\n"));
    // The runtime is the JDK's: its release file tells the launcher so.
    ASSERT_TRUE(tree.WriteFile("rt/release", "JAVA_VERSION=\"17\"\n"));
    LinkVm("server");
  }

  // rt/bin/<vmType>/jvm.dll as a link to the JDK's VM.
  void LinkVm(const std::string& vmType) {
    // The directory has to exist first, as creating a link makes no parent directories.
    tree.MakeDirs("rt/bin/" + vmType);
    std::error_code error;
    // The error_code form turns a failed link into a test failure with the system's message
    // instead of an exception.
    std::filesystem::create_symlink(std::string(ZANDREL_TEST_JDK) + "/lib/server/libjvm.so",
                                    tree.Path("rt/bin/" + vmType + "/jvm.dll"), error);
    ASSERT_FALSE(error) << error.message();
  }

  // Runs the launcher on "zandrel.exe" followed by |arguments|.
  ProcessResult Launch(const std::vector<std::string>& arguments,
                       std::vector<std::pair<std::string, std::string>> environment = {},
                       std::vector<std::string> driverOptions = {}) {
    // What stands before "--" is for the driver: --home here, and --nohup, --event or --configured
    // from |driverOptions|. What follows is the launcher's own argument vector, program name
    // first. The name has a Windows path so that messages can be checked to show just
    // "zandrel.exe".
    std::vector<std::string> argv = {BinaryPath("launcher_vm_driver"), "--home", tree.Path("rt")};
    argv.insert(argv.end(), driverOptions.begin(), driverOptions.end());
    argv.push_back("--");
    argv.push_back("C:\\srv\\bin\\zandrel.exe");
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    RunOptions options;
    // A value inherited from the machine would change what the tests compare word for word: with
    // JAVA_TOOL_OPTIONS set, for example, the VM prints a "Picked up" line on standard error. A
    // test that needs one of these passes it in |environment|.
    options.unsetEnvironment = {"JAVA_HOME",         "_JAVA_LAUNCHER_DEBUG", "JDK_ALTERNATE_VM",
                                "JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS",        "JDK_JAVA_OPTIONS"};
    // The VM catches its own SIGSEGV (null checks, safepoints); the sanitizer must let it.
    options.environment = {{"ASAN_OPTIONS", "detect_leaks=0:handle_segv=0"}};
    // Added to the sanitizer's setting, not put in its place: a test's variables must not bring
    // back the SIGSEGV handler.
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    return RunProcess(argv, options);
  }

  // Like Launch, without a configured home and with |program| as the vector's first entry.
  ProcessResult LaunchWithoutHome(const std::string& program,
                                  const std::vector<std::string>& arguments,
                                  std::vector<std::pair<std::string, std::string>> environment) {
    // With no --home, the runtime has to be found through the JAVA_HOME the test passes. The
    // inherited one is unset below so that the machine's own JDK can't stand in for it.
    std::vector<std::string> argv = {BinaryPath("launcher_vm_driver"), "--", program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    RunOptions options;
    options.unsetEnvironment = {"JAVA_HOME", "_JAVA_LAUNCHER_DEBUG", "JDK_ALTERNATE_VM"};
    options.environment = {{"ASAN_OPTIONS", "detect_leaks=0:handle_segv=0"}};
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    return RunProcess(argv, options);
  }

  // Ctrl+C arrives here as SIGINT. In no-hang-up mode the handler installed once main has
  // returned keeps the server alive; without it the VM's own handling ends the program.
  // The program's worker ends it after |workerMs|. The interrupt waits until main's thread
  // has ended: "main done" alone comes before the launcher has installed its handler.
  ProcessResult InterruptAfterMain(bool noHangup, int workerMs) {
    // As in Launch, driver options go before "--", so --nohup has to be added before the rest of
    // the vector.
    std::vector<std::string> argv = {BinaryPath("launcher_vm_driver"), "--home", tree.Path("rt")};
    if (noHangup) argv.push_back("--nohup");
    argv.insert(argv.end(), {"--", "zandrel", "-Djava.class.path=" + kJavaDir + "/classes",
                             "Waits", std::to_string(workerMs)});
    RunOptions options;
    options.environment = {{"ASAN_OPTIONS", "detect_leaks=0:handle_segv=0"}};
    BackgroundProcess launcher;
    // The empty output of this default result fails the output check of both callers, so a failed
    // start isn't taken for a pass.
    if (!launcher.Start(argv, options)) return ProcessResult();
    // Without both lines no signal is sent. The process gets one more second, and the output it
    // returns with shows how far it came.
    if (!launcher.WaitForOutput("main done\nmain returned\n", kPatienceMs))
      return launcher.Finish(1000);
    kill(static_cast<pid_t>(launcher.pid()), SIGINT);
    // For a program that is to end by itself, |workerMs| has to fit into this wait, as 2500 does.
    // With 3600000, an hour, the wait runs out unless the signal ends the program.
    return launcher.Finish(kPatienceMs);
  }

  // One word, where "-cp" takes two. Tests rely on that when they count words or place the class
  // path right after an option that lacks its value.
  std::string ClassPath() const { return "-Djava.class.path=" + kJavaDir + "/classes"; }
  std::string Modules() const { return kJavaDir + "/modules"; }

  // Holds the runtime under rt and, beside it, the files a test adds, such as patch, jars or work.
  TempTree tree;
};

// The program prints the number of its arguments and joins them with bars. Three words give
// "[-console|a b|]": the blank inside "a b" splits nothing, the empty last word is kept and shows
// as the closing bar, and "-console" after the class isn't read as an option.
TEST_F(RealJvmTest, RunsMainWithTheApplicationArguments) {
  ProcessResult result = Launch({ClassPath(), "Hello", "-console", "a b", ""});
  EXPECT_EQ(result.out, "Hello 3 [-console|a b|]\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitCode, 0u);
}

// The program prints the dotted name in both rounds, so the slashed form is just another way to
// name the class, not another class.
TEST_F(RealJvmTest, DottedAndSlashedNamesLoadTheSameClass) {
  for (const char* name : {"pkg.Dotted", "pkg/Dotted"}) {
    ProcessResult result = Launch({"-cp", kJavaDir + "/classes", name});
    EXPECT_EQ(result.out, "pkg.Dotted ran\n") << name;
    EXPECT_EQ(result.exitCode, 0u) << name;
  }
}

TEST_F(RealJvmTest, JarModeRunsTheManifestsMainClass) {
  // "-jar" names the jar whose manifest names the class.
  std::string jar = kJavaDir + "/app.jar";
  ProcessResult result = Launch({"-cp", jar, "-jar", jar}, {{"_JAVA_LAUNCHER_DEBUG", ""}});
  EXPECT_NE(result.out.find("Main-Class is ''\nApps' argc is 0\n"), std::string::npos)
      << result.out;
  // The lines must follow each other directly: the class is loaded and the trace closed before the
  // program prints its first word.
  EXPECT_NE(result.out.find(" micro seconds to load main class\n----_JAVA_LAUNCHER_DEBUG----\n"
                            "pkg.Dotted ran\n"),
            std::string::npos)
      << result.out;
  // rfind with position 0 can match only at the start, so this asks whether the output begins with
  // the separator. The same idiom is used for the other prefix checks below.
  EXPECT_EQ(result.out.rfind("----_JAVA_LAUNCHER_DEBUG----\n", 0), 0u);
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvmTest, JarModeRunsTheJarAsTheWholeClassPath) {
  // As with java, the jar is the class path: a class path option before it is not used.
  ProcessResult result =
      Launch({"-cp", kJavaDir + "/classes", "-jar", kJavaDir + "/app.jar", "x", "-version"});
  // "x" and "-version" come after the jar and so belong to the program. Had "-version" been read
  // as an option, the version would have been printed and main not run.
  EXPECT_EQ(result.out, "pkg.Dotted ran\n") << result.err;
  EXPECT_EQ(result.exitCode, 0u);
  // Now the class path and a class name follow the jar. They are arguments too: they neither
  // replace the jar as class path nor make Reports the main class.
  result = Launch({"-jar", kJavaDir + "/app.jar", "-cp", kJavaDir + "/classes", "Reports"});
  EXPECT_EQ(result.out, "pkg.Dotted ran\n") << result.err;
}

// On this runtime the main class is found, loaded and checked by its launcher helper, with
// the messages and the exit code of its java; a jar is checked before the VM is created.
TEST_F(RealJvmTest, ProgramFailuresGetJavasMessages) {
  // Text without any zip structure, so the file can be opened but not read as a jar. That sets it
  // apart from the missing jar, which has another message.
  ASSERT_TRUE(tree.WriteFile("bad.jar", "garbage\n"));
  const std::string noMain = kJavaDir + "/no_main.jar";
  const std::string noManifest = kJavaDir + "/no_manifest.jar";
  const std::string missing = kJavaDir + "/missing.jar";
  const std::string notPublic =
      "Error: Main method not found in class NotPublic, please define the main method as:\n"
      "   public static void main(String[] args)\n"
      "or a JavaFX application class must extend javafx.application.Application\n";
  // The first four cases fail on the jar, the last three on the class. The whole of standard error
  // is compared, so an extra line, such as a stack trace or a VM warning, fails the case too.
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } kCases[] = {
      {{"-jar", noMain}, "no main manifest attribute, in " + noMain + "\n"},
      {{"-jar", noManifest}, "manifest not found in " + noManifest + "\n"},
      {{"-jar", missing}, "Error: Unable to access jarfile " + missing + "\n"},
      {{"-jar", tree.Path("bad.jar")},
       "Error: Invalid or corrupt jarfile " + tree.Path("bad.jar") + "\n"},
      {{ClassPath(), "NoSuchClass"},
       "Error: Could not find or load main class NoSuchClass\n"
       "Caused by: java.lang.ClassNotFoundException: NoSuchClass\n"},
      {{ClassPath(), "NoMain"},
       "Error: Main method not found in class NoMain, please define the main method as:\n"
       "   public static void main(String[] args)\n"
       "or a JavaFX application class must extend javafx.application.Application\n"},
      {{ClassPath(), "NotPublic"}, notPublic},
  };
  for (const auto& c : kCases) {
    ProcessResult result = Launch(c.arguments);
    // The last argument is the jar or the class, which is enough to name the failing case.
    EXPECT_EQ(result.err, c.err) << c.arguments.back();
    EXPECT_EQ(result.out, "") << c.arguments.back();
    EXPECT_EQ(result.exitCode, 1u) << c.arguments.back();
  }
}

TEST_F(RealJvmTest, MainThatThrowsIsDescribedAndReturns1) {
  ProcessResult result = Launch({ClassPath(), "Thrower"});
  // Searched for, not compared whole, because the stack trace follows the message.
  EXPECT_NE(result.err.find("Exception in thread \"main\" java.lang.IllegalStateException: "
                            "thrown by main"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.exitCode, 1u);
}

// The worker's line after main's shows that the launcher waits for the VM's last non-daemon
// thread. If it ended the process as soon as main returned, "worker done" would be lost.
TEST_F(RealJvmTest, ReturnsOnlyAfterTheNonDaemonThreadsEnd) {
  ProcessResult result = Launch({ClassPath(), "Lingers"});
  EXPECT_EQ(result.out, "main done\nworker done\n");
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvmTest, TheProgramMayEndTheProcessItself) {
  ProcessResult result = Launch({ClassPath(), "Exiter", "7"});
  // The code is the program's own argument, not the 0 or 1 the launcher returns in the other tests
  // of a finished or failed main.
  EXPECT_EQ(result.exitCode, 7u);
}

TEST_F(RealJvmTest, RejectedOptionFailsCreation) {
  // The first word reaches the VM as it stands, and the VM refuses options it doesn't know. The
  // empty output below shows that main didn't run.
  ProcessResult result = Launch({"-J-Dleft.over=1", ClassPath(), "Hello"});
  EXPECT_NE(result.err.find("Could not create the Java virtual machine.\n"), std::string::npos)
      << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exitCode, 1u);
}

TEST_F(RealJvmTest, TranslatedOptionsReachTheVm) {
  // -ms/-mx become -Xms/-Xmx; the VM would refuse them untranslated.
  ProcessResult result = Launch({"-ms16m", "-mx64m", "-verbosegc", ClassPath(), "Hello"});
  // The VM writes its collector's log to standard output because of -verbosegc, so the program's
  // line is searched for among other lines.
  EXPECT_NE(result.out.find("Hello 0 []\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvmTest, VersionComesFromTheRuntimesVersionProperties) {
  // This runtime has no sun.misc.Version: java.lang.VersionProps prints what java -version
  // prints, on standard error.
  ProcessResult result = Launch({"-version", ClassPath(), "Hello"});
  EXPECT_EQ(result.err.rfind("openjdk version \"17", 0), 0u) << result.err;
  EXPECT_NE(result.err.find("\nOpenJDK 64-Bit Server VM (build 17"), std::string::npos)
      << result.err;
  // Looking for a class this runtime lacks raises a Java exception. It has to be cleared on the
  // way to the other class and must not be printed.
  EXPECT_EQ(result.err.find("Exception"), std::string::npos) << result.err;
  // Hello is named but not run: -version ends the launch, unlike -showversion in the next test.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvmTest, ShowVersionPrintsTheVersionThenRunsMain) {
  ProcessResult result = Launch({"-showversion", ClassPath(), "Hello", "a"});
  EXPECT_EQ(result.err.rfind("openjdk version \"17", 0), 0u) << result.err;
  // The last three characters are the closing parenthesis of the last version line, its line end
  // and an empty line, which sets the version off from what follows.
  EXPECT_EQ(result.err.substr(result.err.size() - 3), ")\n\n") << result.err;
  EXPECT_EQ(result.out, "Hello 1 [a]\n");
  EXPECT_EQ(result.exitCode, 0u);
}

// SetUp puts no Xusage.txt beside the VM, so the text is the runtime's and goes to standard error.
// The missing file itself must not be reported. With the file in place the text goes to standard
// output, as NonStandardHelpComesFromBesideTheLoadedJvm checks.
TEST_F(RealJvmTest, NonStandardHelpWithoutXusageComesFromTheRuntime) {
  ProcessResult result = Launch({"-X"});
  EXPECT_NE(result.err.find("\n    -Xmx<size>"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("Can't open"), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvmTest, ModuleOptionsTakeEffectInBothForms) {
  // The patched module gets a resource; the upgrade path is the probe's directory too.
  ASSERT_TRUE(tree.WriteFile("patch/zandrel-patch.txt", "patched\n"));
  std::string patch = tree.Path("patch");
  // Reports answers each query with one line, the query and its value. Every option group has a
  // query to show its effect except --enable-native-access, which merely has to be accepted.
  const std::vector<std::string> kQueries = {"opens:java.base/java.lang",
                                             "exports:java.base/jdk.internal.misc",
                                             "reads:java.sql/java.desktop",
                                             "module:zandrel.probe",
                                             "prop:jdk.module.path",
                                             "prop:jdk.module.upgrade.path",
                                             "resource:java.sql/zandrel-patch.txt"};
  // One expected text serves all the forms, since the way an option is written must not change its
  // effect.
  std::string expected =
      "opens:java.base/java.lang true\n"
      "exports:java.base/jdk.internal.misc true\n"
      "reads:java.sql/java.desktop true\n"
      "module:zandrel.probe true\n"
      "prop:jdk.module.path " +
      Modules() +
      "\n"
      "prop:jdk.module.upgrade.path " +
      Modules() +
      "\n"
      "resource:java.sql/zandrel-patch.txt true\n";
  // The first form gives each value as a word of its own, the second joins it with "=" save for -p
  // and -cp, and the third mixes the two. In the third, a joined option stands right before
  // two-word ones, so a reader that took one word too many or too few would lose its place.
  const std::vector<std::vector<std::string>> kForms = {
      {"--add-opens", "java.base/java.lang=ALL-UNNAMED", "--add-exports",
       "java.base/jdk.internal.misc=ALL-UNNAMED", "--add-reads", "java.sql=java.desktop",
       "--module-path", Modules(), "--add-modules", "zandrel.probe", "--upgrade-module-path",
       Modules(), "--patch-module", "java.sql=" + patch, "--enable-native-access", "ALL-UNNAMED",
       "--class-path", kJavaDir + "/classes"},
      {"--add-opens=java.base/java.lang=ALL-UNNAMED",
       "--add-exports=java.base/jdk.internal.misc=ALL-UNNAMED", "--add-reads=java.sql=java.desktop",
       "-p", Modules(), "--add-modules=zandrel.probe", "--upgrade-module-path=" + Modules(),
       "--patch-module=java.sql=" + patch, "--enable-native-access=ALL-UNNAMED", "-cp",
       kJavaDir + "/classes"},
      {"--module-path=" + Modules(), "--add-opens", "java.base/java.lang=ALL-UNNAMED",
       "--add-exports", "java.base/jdk.internal.misc=ALL-UNNAMED", "--add-reads",
       "java.sql=java.desktop", "--add-modules", "zandrel.probe", "--upgrade-module-path",
       Modules(), "--patch-module", "java.sql=" + patch, ClassPath()},
  };
  for (const auto& form : kForms) {
    std::vector<std::string> arguments = form;
    // The class has to come after the options and before the queries: from here on the words are
    // the program's.
    arguments.push_back("Reports");
    arguments.insert(arguments.end(), kQueries.begin(), kQueries.end());
    ProcessResult result = Launch(arguments);
    EXPECT_EQ(result.out, expected) << form[0] << ": " << result.err;
    EXPECT_EQ(result.exitCode, 0u) << form[0];
  }
}

TEST_F(RealJvmTest, LimitedModulesAreGoneInBothForms) {
  for (const std::vector<std::string>& limit :
       {std::vector<std::string>{"--limit-modules", "java.base"},
        std::vector<std::string>{"--limit-modules=java.base"}}) {
    std::vector<std::string> arguments = limit;
    // java.sql is there by default, so "false" is the limit's work. The query for java.base shows
    // that the program does find a module that is present.
    arguments.insert(arguments.end(),
                     {ClassPath(), "Reports", "module:java.sql", "module:java.base"});
    ProcessResult result = Launch(arguments);
    EXPECT_EQ(result.out, "module:java.sql false\nmodule:java.base true\n") << result.err;
    EXPECT_EQ(result.exitCode, 0u);
  }
}

TEST_F(RealJvmTest, AModuleOptionsValueIsNoVmName) {
  // The server entry stays first and is thus the default, so "client" in the trace below can come
  // only from the -client option.
  ASSERT_TRUE(tree.WriteFile("rt/lib/jvm.cfg", "-server KNOWN\n-client KNOWN\n"));
  LinkVm("client");
  // "zandrel.probe" is a bare word, as a main class would be. If the search for the VM's name took
  // it for the class, it would stop there, miss the -client behind it and load the default VM.
  ProcessResult result = Launch({"--add-modules", "zandrel.probe", "-client", "-p", Modules(),
                                 ClassPath(), "Reports", "module:zandrel.probe"},
                                {{"_JAVA_LAUNCHER_DEBUG", "1"}});
  EXPECT_NE(result.out.find("Using jvmtype client\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\\bin\\client\\jvm.dll\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("module:zandrel.probe true\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvmTest, TwoWordOptionWithoutValueStopsWithUsage) {
  // Nothing follows the option, so the launcher prints the bare message and its own usage. A
  // following word that begins with "-" gives an "Error:" message instead, as
  // AValueThatLooksLikeAnOptionIsRefusedBeforeTheVm checks.
  ProcessResult result = Launch({ClassPath(), "--add-modules"});
  EXPECT_EQ(result.err, "--add-modules requires modules to be specified\n");
  EXPECT_EQ(result.out.rfind("Usage: zandrel.exe [-options] class [args...]\n", 0), 0u);
  EXPECT_EQ(result.exitCode, 1u);
}

TEST_F(RealJvmTest, ArgumentFileWordsAreOptionsUpToTheClass) {
  // Quotes, a comment, a two-word option; the file is named relative to the current
  // directory. Words after the class name stay the program's, "@" words too.
  ASSERT_TRUE(tree.WriteFile("work/conf/server.args",
                             "# the server's options\n"
                             "--add-opens java.base/java.lang=ALL-UNNAMED\n"
                             "-Dzandrel.quoted=\"two  words\"   # why: a comment\n"
                             "-cp '" +
                                 kJavaDir + "/classes'\n"));
  // The vector is built by hand because Launch has no way to set the directory the process starts
  // in.
  std::vector<std::string> argv = {BinaryPath("launcher_vm_driver"),
                                   "--home",
                                   tree.Path("rt"),
                                   "--",
                                   "zandrel",
                                   "@conf/server.args",
                                   "Reports",
                                   "opens:java.base/java.lang",
                                   "prop:zandrel.quoted",
                                   "@conf/server.args",
                                   "-version"};
  RunOptions options;
  // The relative name "conf/server.args" is resolved from here, to work/conf/server.args.
  options.directory = tree.Path("work");
  options.unsetEnvironment = {"JAVA_HOME", "JDK_JAVA_OPTIONS", "_JAVA_LAUNCHER_DEBUG"};
  options.environment = {{"ASAN_OPTIONS", "detect_leaks=0:handle_segv=0"}};
  ProcessResult result = RunProcess(argv, options);
  // Both blanks inside the double quotes survive, and the comment after them is gone from the
  // value. The second "@conf/server.args" and "-version" stand after the class, so the program
  // gets them unexpanded and reports them as plain arguments.
  EXPECT_EQ(result.out,
            "opens:java.base/java.lang true\n"
            "prop:zandrel.quoted two  words\n"
            "@conf/server.args arg\n"
            "-version arg\n")
      << result.err;
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvmTest, UnreadableArgumentFileStopsBeforeTheVm) {
  std::string missing = tree.Path("missing.args");
  ProcessResult result = Launch({"-Dx=1", "@" + missing, "Hello"}, {{"_JAVA_LAUNCHER_DEBUG", "1"}});
  EXPECT_NE(result.err.find("Error: could not open `" + missing + "'\n"), std::string::npos)
      << result.err;
  // The trace is switched on for this check: it prints the VM's arguments before creation, so
  // their absence shows that the launcher stopped earlier. Without the trace the line would be
  // absent in any case.
  EXPECT_EQ(result.out.find("JavaVM args:"), std::string::npos) << result.out;
  EXPECT_EQ(result.exitCode, 1u);
}

TEST_F(RealJvmTest, JavaOptionsVariableComesFirstWithItsNote) {
  ASSERT_TRUE(tree.WriteFile("env.args", "--add-opens java.base/java.lang=ALL-UNNAMED\n"));
  // Covers what the variable's value may hold: a two-word option, a quoted blank, an argument
  // file, and a property the command line sets too.
  std::string value =
      "--add-exports java.base/jdk.internal.misc=ALL-UNNAMED "
      "-Dzandrel.env='from env' -Dzandrel.both=env @" +
      tree.Path("env.args");
  ProcessResult result =
      Launch({"-Dzandrel.both=args", ClassPath(), "Reports", "exports:java.base/jdk.internal.misc",
              "opens:java.base/java.lang", "prop:zandrel.env", "prop:zandrel.both"},
             {{"JDK_JAVA_OPTIONS", value}});
  // The note shows the value as it was given, with its quotes and with the file's name in place of
  // the file's words.
  EXPECT_EQ(result.err, "NOTE: Picked up JDK_JAVA_OPTIONS: " + value + "\n");
  // "both" is set to "env" by the variable and to "args" by the command line. The VM keeps the
  // last setting of a property, so "args" shows that the variable's words come first.
  EXPECT_EQ(result.out,
            "exports:java.base/jdk.internal.misc true\n"
            "opens:java.base/java.lang true\n"
            "prop:zandrel.env from env\n"
            "prop:zandrel.both args\n");
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvmTest, JavaOptionsVariableRefusesAClassOrAnEndingOption) {
  const struct {
    const char* value;
    const char* error;
  } kCases[] = {
      {"-jar x.jar",
       "Error: Option -jar is not allowed in environment variable JDK_JAVA_OPTIONS\n"},
      {"-version",
       "Error: Option -version is not allowed in environment variable JDK_JAVA_OPTIONS\n"},
      {"Hello", "Error: Cannot specify main class in environment variable JDK_JAVA_OPTIONS\n"},
  };
  for (const auto& c : kCases) {
    // The command line is complete by itself and would run Hello. The refusal must therefore come
    // from the variable, and the empty output shows that main wasn't reached.
    ProcessResult result = Launch({ClassPath(), "Hello"}, {{"JDK_JAVA_OPTIONS", c.value}});
    EXPECT_EQ(result.err,
              std::string("NOTE: Picked up JDK_JAVA_OPTIONS: ") + c.value + "\n" + c.error);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 1u);
  }
}

TEST_F(RealJvmTest, AJava8RuntimeIgnoresTheJavaOptionsVariable) {
  // Only the release file changes; the linked VM stays the same. The launcher goes by this file
  // when it decides how to treat the runtime.
  ASSERT_TRUE(tree.WriteFile("rt/release", "JAVA_VERSION=\"1.8.0_292\"\n"));
  ProcessResult result = Launch({ClassPath(), "Reports", "prop:zandrel.env"},
                                {{"JDK_JAVA_OPTIONS", "-Dzandrel.env=set Hello"}});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "prop:zandrel.env null\n");
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvmTest, NoClassPrintsTheRuntimesUsageAfterCreationAndReturns1) {
  ProcessResult result = Launch({ClassPath()});
  // This usage is the runtime's own text on standard error, with "<mainclass>". The launcher's
  // text, printed when an option lacks its value, says "[-options] class" and goes to standard
  // output.
  EXPECT_EQ(result.err.rfind("Usage: zandrel.exe [options] <mainclass> [args...]\n", 0), 0u)
      << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exitCode, 1u);
}

TEST_F(RealJvmTest, ClassPathOptionWithoutValueStopsWithUsage) {
  ProcessResult result = Launch({"-cp"});
  EXPECT_EQ(result.err, "-cp requires class path specification\n");
  EXPECT_EQ(result.out.rfind("Usage: zandrel.exe [-options] class [args...]\n", 0), 0u);
  EXPECT_EQ(result.exitCode, 1u);
}

TEST_F(RealJvmTest, NoHangupModeKeepsTheStatusAndANamedEventIsMissingQuietly) {
  ProcessResult result = Launch({ClassPath(), "Hello"}, {{"_JAVA_LAUNCHER_DEBUG", "1"}},
                                {"--nohup", "--event", "NoSuchEvent-StartEvent"});
  EXPECT_NE(result.out.find("Hello 0 []\n"), std::string::npos);
  // The trace makes the launcher say that it installed its handler. Since this is the whole of
  // standard error, the event that doesn't exist has caused no message.
  EXPECT_EQ(result.err, "set console control handler\n");
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvmTest, JavaHomeVariableFindsTheRuntime) {
  ProcessResult result =
      LaunchWithoutHome("zandrel", {ClassPath(), "Hello"}, {{"JAVA_HOME", tree.Path("rt")}});
  EXPECT_EQ(result.out, "Hello 0 []\n");
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvmTest, JavaHomeTooLongForJreIsPassedOver) {
  std::string longHome = tree.Path("rt");
  // Each round adds a slash and up to 60 letters, with the last one cut to land on 256: a path of
  // 223 characters gets the slash and min(60, 32) = 32 letters. At 255 the slash alone is added.
  while (longHome.size() < 256)
    longHome += "/" + std::string(std::min<size_t>(60, 255 - longHome.size()), 'd');
  std::filesystem::create_directories(longHome);
  ASSERT_GE(longHome.size(), 256u);
  ProcessResult result =
      LaunchWithoutHome("zandrel", {ClassPath(), "Hello"}, {{"JAVA_HOME", longHome}});
  EXPECT_EQ(result.err,
            "Error: could not find JRE\nError: could not find Java 2 Runtime Environment.\n");
  // Code 2 means that no runtime was found; a runtime without a usable VM gives 4, as
  // VmPathTooLongForAPathBufferIsReportedWhole checks.
  EXPECT_EQ(result.exitCode, 2u);
}

// Other tests pass "C:\srv\bin\zandrel.exe" and see "zandrel.exe" in the messages, the part after
// the last backslash. A name without one is used whole.
TEST_F(RealJvmTest, ProgramPathWithoutBackslashIsTheProgramName) {
  ProcessResult result =
      LaunchWithoutHome("launcher", {"-fullversion"}, {{"JAVA_HOME", tree.Path("rt")}});
  // A release file without the runtime's version: the VM tells it.
  EXPECT_EQ(result.err.rfind("launcher full version \"17.", 0), 0u) << result.err;
  EXPECT_EQ(result.exitCode, 0u);
  // Else the version is the release file's.
  ASSERT_TRUE(
      tree.WriteFile("rt/release", "JAVA_VERSION=\"17\"\nJAVA_RUNTIME_VERSION=\"17.0.9+1\"\n"));
  result = LaunchWithoutHome("launcher", {"-fullversion"}, {{"JAVA_HOME", tree.Path("rt")}});
  // Compared whole: the text must be the file's value exactly, whatever build of 17 the linked VM
  // is.
  EXPECT_EQ(result.err, "launcher full version \"17.0.9+1\"\n");
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvmTest, NonStandardHelpComesFromBesideTheLoadedJvm) {
  // The file lies beside the link in rt, not beside the library it points to, so the lookup has to
  // use the path the VM was loaded by.
  ASSERT_TRUE(tree.WriteFile("rt/bin/server/Xusage.txt", "    -Xint   interpreted only\n"));
  ProcessResult result = Launch({"-X"});
  EXPECT_EQ(result.out, "    -Xint   interpreted only\n");
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvmTest, VmPathTooLongForAPathBufferIsReportedWhole) {
  // A home of 242 characters leaves room for lib\jvm.cfg but not for bin\server\jvm.dll.
  std::string home = tree.Path("long");
  while (home.size() < 242) home += "/" + std::string(std::min<size_t>(60, 241 - home.size()), 'h');
  // The loop caps its last piece so that it lands here exactly: from 200 characters it adds a
  // slash and min(60, 41) = 41 letters. The length matters, as 242 + 12 = 254 characters for
  // \lib\jvm.cfg still fit and 242 + 19 = 261 for \bin\server\jvm.dll don't.
  ASSERT_EQ(home.size(), 242u);
  std::filesystem::create_directories(home + "/lib");
  std::filesystem::create_directories(home + "/bin/server");
  // The destination is named relative to the tree, so the root and the slash after it are cut from
  // |home|.
  ASSERT_TRUE(tree.CopyFileFrom(tree.Path("rt/lib/jvm.cfg"),
                                home.substr(tree.root().size() + 1) + "/lib/jvm.cfg"));
  std::error_code error;
  // The VM really is there, so the failure below is due to the length of its path and not to a
  // missing file.
  std::filesystem::create_symlink(std::string(ZANDREL_TEST_JDK) + "/lib/server/libjvm.so",
                                  home + "/bin/server/jvm.dll", error);
  ASSERT_FALSE(error);
  std::vector<std::string> argv = {
      BinaryPath("launcher_vm_driver"), "--home", home, "--", "zandrel", ClassPath(), "Hello"};
  RunOptions options;
  options.environment = {{"ASAN_OPTIONS", "detect_leaks=0:handle_segv=0"}};
  ProcessResult result = RunProcess(argv, options);
  // The path is too long to be used but must still appear uncut in the message.
  EXPECT_EQ(result.err, "Error: no `server' JVM at `" + home + "\\bin\\server\\jvm.dll'.\n");
  EXPECT_EQ(result.exitCode, 4u);
}

TEST_F(RealJvmTest, ShowSettingsPrintsTheSettingsAndRunsTheProgram) {
  ProcessResult result = Launch({"-XshowSettings:vm", "-Xmx64m", ClassPath(), "Hello"});
  EXPECT_EQ(result.err.rfind("VM settings:\n", 0), 0u) << result.err;
  // The figure is the one -Xmx64m asks for, so the settings shown are those of the VM that goes on
  // to run Hello.
  EXPECT_NE(result.err.find("Max. Heap Size: 64.00M"), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "Hello 0 []\n");
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvmTest, AValueThatLooksLikeAnOptionIsRefusedBeforeTheVm) {
  // In the first four cases the word after the option begins with "-", so it can't be the value.
  // In the fifth the value after "=" is empty, and the Hello behind it isn't taken instead. The
  // last option is refused for itself.
  const struct {
    std::vector<std::string> arguments;
    const char* err;
  } kCases[] = {
      {{"-Xmx256m", "-p", "-Dzandrel.data=/srv/data", "Hello"},
       "Error: -p requires module path specification\n"},
      {{"-cp", "-Dx=1", "Hello"}, "Error: -cp requires class path specification\n"},
      {{"--add-opens", "-x", "Hello"}, "Error: --add-opens requires modules to be specified\n"},
      {{"-d", "-x"}, "Error: -d requires module name\n"},
      {{"--module-path=", "Hello"}, "Error: --module-path= requires modules to be specified\n"},
      {{"-jre-restrict-search", "Hello"},
       "Error: Specifying an alternate JDK/JRE is no longer supported.\n"},
  };
  for (const auto& c : kCases) {
    ProcessResult result = Launch(c.arguments, {{"_JAVA_LAUNCHER_DEBUG", "1"}});
    EXPECT_EQ(result.err, c.err) << c.arguments[0];
    EXPECT_EQ(result.out.find("JavaVM args:"), std::string::npos) << result.out;
    EXPECT_EQ(result.exitCode, 1u) << c.arguments[0];
  }
}

TEST_F(RealJvmTest, TheLaunchersOwnWordsAreNeverAValue) {
  // The configured words end in a value option: the class path and main class the
  // launcher appended stay its own, and the value is missing.
  for (const char* option : {"-cp", "--add-modules", "-p"}) {
    // --configured gives the number of leading words that come from the configuration: here
    // "-Dx=1" and the option. The class path and Hello after them count as the launcher's.
    ProcessResult result =
        Launch({"-Dx=1", option, ClassPath(), "Hello"}, {}, {"--configured", "2"});
    EXPECT_NE(result.err.find(std::string(option) + " requires "), std::string::npos) << result.err;
    // The class path word begins with "-". Had it been looked at as the value, the message would
    // carry the "Error:" prefix; its absence shows that the words were taken to end at the option.
    EXPECT_EQ(result.err.find("Error:"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.rfind("Usage: zandrel.exe [-options] class [args...]\n", 0), 0u);
    EXPECT_EQ(result.exitCode, 1u) << option;
  }
}

TEST_F(RealJvmTest, NameValueClassPathAndWildcardsWork) {
  // A file that is no jar, for the wildcard to pass over.
  ASSERT_TRUE(tree.WriteFile("jars/ignored.txt", ""));
  std::filesystem::copy_file(kJavaDir + "/app.jar", tree.Path("jars/app.jar"));
  ProcessResult result = Launch({"--class-path=" + kJavaDir + "/classes", "Hello", "a"});
  EXPECT_EQ(result.out, "Hello 1 [a]\n") << result.err;
  EXPECT_EQ(result.exitCode, 0u);
  result = Launch({"-cp", tree.Path("jars") + "/*", "pkg.Dotted"});
  EXPECT_EQ(result.out, "pkg.Dotted ran\n") << result.err;
}

TEST_F(RealJvmTest, JarModeDropsTheLaunchersClassPathAndMainClass) {
  // "-jar" in the configured words: what follows the jar there, then "-console", are the
  // program's arguments; the launcher's class path and main class are not.
  ProcessResult result =
      Launch({"-jar", kJavaDir + "/app.jar", "x", ClassPath(), "Hello", "-console"},
             {{"_JAVA_LAUNCHER_DEBUG", ""}}, {"--configured", "3"});
  EXPECT_NE(result.out.find("Apps' argc is 2\n    argv[ 0] = 'x'\n    argv[ 1] = '-console'\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("pkg.Dotted ran\n"), std::string::npos) << result.err;
  EXPECT_EQ(result.exitCode, 0u);
}

// The launcher's JNI calls check for exceptions as -Xcheck:jni wants, on the start,
// version and help paths, with the runtime's helper and without it.
TEST_F(RealJvmTest, CheckedJniPrintsNoWarning) {
  // Successful and failing launches are mixed on purpose, so the loop below doesn't check exit
  // codes.
  const std::vector<std::vector<std::string>> kRuns = {
      {ClassPath(), "Hello", "a"},
      {"-version"},
      {"-showversion", ClassPath(), "Hello"},
      {"-help"},
      {"--help"},
      {"-X"},
      {ClassPath(), "NoSuchClass"},
      {"-jar", kJavaDir + "/app.jar"},
      {ClassPath()},
  };
  // The same VM is used in both rounds. The release file alone makes the launcher take the way
  // with the runtime's helper, for 17, or the way without it, for 1.8.
  for (const char* release : {"JAVA_VERSION=\"17\"\n", "JAVA_VERSION=\"1.8.0_292\"\n"}) {
    ASSERT_TRUE(tree.WriteFile("rt/release", release));
    // A copy, because the checking option is put in front of it. That makes run[1] the first word
    // of the original list, which names the run on failure.
    for (std::vector<std::string> run : kRuns) {
      run.insert(run.begin(), "-Xcheck:jni");
      ProcessResult result = Launch(run);
      // A launch that hangs prints no warning either and would otherwise pass.
      EXPECT_FALSE(result.timedOut);
      // Both streams are searched, so it doesn't matter which of them the VM writes its warnings
      // to.
      EXPECT_EQ((result.out + result.err).find("WARNING"), std::string::npos)
          << release << run[1] << "\n"
          << result.out << result.err;
    }
  }
}

// The VM runs inside the launcher's process, so jps must list it under the launcher's pid. The
// name comes from what the launcher told the VM about its command.
TEST_F(RealJvmTest, JpsNamesTheMainClassOfARunningProgram) {
  std::vector<std::string> argv = {BinaryPath("launcher_vm_driver"),
                                   "--home",
                                   tree.Path("rt"),
                                   "--",
                                   "zandrel",
                                   ClassPath(),
                                   "Waits",
                                   "3600000"};
  // The worker runs for an hour, so the program is sure to be there while jps looks for it.
  RunOptions options;
  options.environment = {{"ASAN_OPTIONS", "detect_leaks=0:handle_segv=0"}};
  BackgroundProcess launcher;
  ASSERT_TRUE(launcher.Start(argv, options));
  ASSERT_TRUE(launcher.WaitForOutput("main done\nmain returned\n", kPatienceMs))
      << "the program did not finish starting";
  ProcessResult jps = RunProcess({std::string(ZANDREL_TEST_JDK) + "/bin/jps", "-l"}, RunOptions());
  // Killed before the result is checked, so that the hour-long program is gone whichever way the
  // check turns out.
  kill(static_cast<pid_t>(launcher.pid()), SIGKILL);
  launcher.Finish(kPatienceMs);
  EXPECT_NE(jps.out.find(std::to_string(launcher.pid()) + " Waits\n"), std::string::npos)
      << jps.out;
}

TEST_F(RealJvmTest, NoHangupModeOutlivesCtrlC) {
  // The worker needs 2.5 s, long enough to be still at work when the interrupt comes. Its "worker
  // done" and the code 0 show that the program went on to its normal end.
  ProcessResult result = InterruptAfterMain(true, 2500);
  EXPECT_EQ(result.out, "main done\nmain returned\nworker done\n");
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvmTest, WithoutNoHangupCtrlCEndsTheProgram) {
  // A worker that would outlast any wait: only the interrupt can end the program in time.
  ProcessResult result = InterruptAfterMain(false, 3600000);
  EXPECT_FALSE(result.timedOut) << "the interrupt did not end the program";
  // The missing "worker done" shows that the program was cut short; which code it ends with is
  // left open apart from not being 0.
  EXPECT_EQ(result.out, "main done\nmain returned\n");
  EXPECT_NE(result.exitCode, 0u);
}

// The same launcher on a Java 25 runtime, where the machine has one.
class RealJvm25Test : public RealJvmTest {
 protected:
  void SetUp() override {
#ifndef ZANDREL_TEST_JDK25
    GTEST_SKIP() << "no JDK 25 on this machine: its tests are not run";
#else
    // Builds the same tree as for the other runtime first; the steps after it exchange just the VM
    // and the release file.
    RealJvmTest::SetUp();
    // A link can't be created over an existing name, so the one made by the base class has to go
    // first.
    std::filesystem::remove(tree.Path("rt/bin/server/jvm.dll"));
    std::error_code error;
    std::filesystem::create_symlink(std::string(ZANDREL_TEST_JDK25) + "/lib/server/libjvm.so",
                                    tree.Path("rt/bin/server/jvm.dll"), error);
    ASSERT_FALSE(error) << error.message();
    // The launcher takes the runtime's version from this file. With the base class's file it would
    // treat the new VM as a 17.
    ASSERT_TRUE(tree.CopyFileFrom(std::string(ZANDREL_TEST_JDK25) + "/release", "rt/release"));
#endif
  }
};

TEST_F(RealJvm25Test, AnInstanceMainRunsAsWithJava25) {
  // The checked JNI mode is on, and standard error has to be empty, so finding and calling a main
  // that isn't static must not cause a warning either.
  ProcessResult result = Launch({"-Xcheck:jni", "-cp", kJavaDir + "/classes25", "InstanceMain"});
  EXPECT_EQ(result.out, "instance main ran\n") << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvm25Test, OldOptionsWarnOrReachTheVm) {
  ProcessResult result = Launch({"-verbosegc", "-ms16m", ClassPath(), "Hello"});
  // The warnings come in the order of the options, and the options still take effect: the VM would
  // refuse an untranslated -ms16m, yet Hello runs.
  EXPECT_EQ(result.err.rfind(
                "Warning: -verbosegc option is deprecated and may be removed in a future release.\n"
                "Warning: -ms option is deprecated and may be removed in a future release.\n",
                0),
            0u)
      << result.err;
  EXPECT_NE(result.out.find("Hello 0 []\n"), std::string::npos) << result.out;
  result = Launch({"-checksource", ClassPath(), "Hello"});
  // This option gets no warning from the launcher; it reaches the VM, which refuses it, and the
  // launch ends with 1.
  EXPECT_EQ(result.err.rfind("Unrecognized option: -checksource\n", 0), 0u) << result.err;
  EXPECT_EQ(result.exitCode, 1u);
}

TEST_F(RealJvm25Test, NoClassGivesTheRuntimesShortUsage) {
  ProcessResult result = Launch({"--dry-run"});
  // The usage names "java" and not the program's own name, since here the whole text is the
  // runtime's.
  EXPECT_EQ(result.err.rfind(
                "Usage: java [java options...] <application> [application arguments...]\n", 0),
            0u)
      << result.err;
  EXPECT_EQ(result.exitCode, 1u);
}

}  // namespace
