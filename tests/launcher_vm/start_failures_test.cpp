// The embedded VM launcher's failures up to VM creation, seen through the real launcher's
// start command: a demo tree whose jvm.config names a runtime home built here, with a
// stand-in jvm.dll that records the creation arguments and refuses to create a VM.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/fixtures/demo_tree.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/process.h"

namespace {

// Builds runtime homes with chosen parts absent or broken, so that the launcher stops at a
// particular step, and pins the messages and exit status of that step. MakeRuntime lays out the
// home, Configure writes the JVM config, Start runs the launcher to its end, and Record shows what
// the stub received. Because the stub refuses creation, "Could not create the Java virtual
// machine." with status 1 means that the steps before it succeeded. An empty record means that the
// stub's creation function was not reached.
std::string StubJvm() { return BinaryDirectory() + "\\launcher_vm_stub\\jvm.dll"; }
// Both stubs must be named jvm.dll, so this one lies in a directory of its own.
std::string StubJvmWithoutExports() {
  return BinaryDirectory() + "\\launcher_vm_stub\\noexports\\jvm.dll";
}

// The part of the usage text that does not depend on jvm.cfg; the list of VMs that follows it is
// built from the table.
const char kUsageHead[] =
    "Usage: zandrel.exe [-options] class [args...]\n"
    "           (to execute a class)\n"
    "   or  zandrel.exe -jar [-options] jarfile [args...]\n"
    "           (to execute a jar file)\n"
    "\n"
    "where options include:\n";

class StartTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(demo.ready);
    // No server comes up in these tests, so ports of 0 will do.
    WriteProperties(demo, 0, 0);
    // Just a path so far; the directory comes into being when a test calls MakeRuntime.
    home = demo.tree.Path("runtime");
  }

  // A runtime home: bin\java.exe and bin\java.dll markers, lib\jvm.cfg, and the stand-in
  // as bin\<vm>\jvm.dll for each of |vms|.
  void MakeRuntime(const std::string& jvmCfg, const std::vector<std::string>& vms = {"server"},
                   const std::string& cfgPlace = "lib") {
    // Empty files are enough, as the launcher looks for their presence and does not run them.
    demo.tree.WriteFile("runtime/bin/java.exe", "");
    demo.tree.WriteFile("runtime/bin/java.dll", "");
    // An empty |jvmCfg| leaves the table out altogether, which is a different case from a table
    // without entries.
    if (!jvmCfg.empty()) demo.tree.WriteFile("runtime/" + cfgPlace + "/jvm.cfg", jvmCfg);
    // A failed assertion returns from this helper and not from the test, which carries on with an
    // incomplete runtime.
    for (const std::string& vm : vms)
      ASSERT_TRUE(demo.tree.CopyFileFrom(StubJvm(), "runtime/bin/" + vm + "/jvm.dll"));
  }

  void Configure(const std::string& javaArgs, bool withHome = true) {
    std::string text;
    // Without this line the launcher has to look for a runtime elsewhere, for example in
    // JAVA_HOME.
    if (withHome) text += "java.home=" + home + "\n";
    text += "java.args=" + javaArgs + "\n";
    text += "java.class.path=lib\n";
    WriteJvmConfig(demo, text);
  }

  // What the start sequence prints before the VM launcher runs.
  std::string Preamble(const std::string& javaArgs, bool withHome = true) const {
    // For "-Dx=1" without a home this is "-Dx=1\nlib\n". Tests that compare the whole of standard
    // output depend on its exact form.
    return (withHome ? home + "\n" : std::string()) + javaArgs + "\nlib\n";
  }

  std::string ClassPathOption() const { return "-Djava.class.path=lib"; }

  ProcessResult Start(std::vector<std::pair<std::string, std::string>> environment = {}) {
    RunOptions options;
    // An inherited JAVA_HOME would supply a runtime to the test that expects none, and
    // JDK_ALTERNATE_VM would redirect the choice of jvm.dll.
    options.unsetEnvironment = {"JAVA_HOME", "_JAVA_LAUNCHER_DEBUG", "JDK_ALTERNATE_VM"};
    options.environment = environment;
    options.environment.emplace_back("ZANDREL_STUB_JVM_RECORD", demo.tree.Path("record.txt"));
    return RunProcess({demo.Launcher(), "start"}, options);
  }

  // Gives an empty string when the stub wrote nothing, which several tests use as proof that no
  // creation was tried.
  std::string Record() const { return NormalizeLineEnds(demo.tree.ReadFile("record.txt")); }

  // Written with backslashes because the launcher's messages are compared with it character by
  // character.
  std::string VmPath(const std::string& vm) const { return home + "\\bin\\" + vm + "\\jvm.dll"; }

  DemoTree demo;
  std::string home;
};

TEST_F(StartTest, NoRuntimeAnywhereReturns2) {
  Configure("-Dx=1", false);
  ProcessResult result = Start();
  // The start sequence has already echoed its settings when the search for a runtime fails.
  EXPECT_EQ(result.out, Preamble("-Dx=1", false));
  EXPECT_EQ(result.err,
            "Error: could not find JRE\nError: could not find Java 2 Runtime Environment.\n");
  EXPECT_EQ(result.exitCode, 2u);
}

TEST_F(StartTest, JavaHomeVariableIsUsedWithoutJavaHomeSetting) {
  MakeRuntime("-server KNOWN\n");
  Configure("-Dx=1", false);
  ProcessResult result = Start({{"JAVA_HOME", home}});
  EXPECT_EQ(result.err, "Could not create the Java virtual machine.\n");
  EXPECT_EQ(result.exitCode, 1u);
  // A record that is not empty proves that the stub under JAVA_HOME was loaded and called.
  EXPECT_NE(Record(), "");
}

TEST_F(StartTest, EmptyVmTableExits1) {
  // The table exists but holds no entry. That is an error, whereas a missing table makes the
  // launcher probe the VM directories.
  MakeRuntime("# nothing but a comment\n", {});
  Configure("-Dx=1");
  ProcessResult result = Start();
  EXPECT_EQ(result.out, Preamble("-Dx=1"));
  EXPECT_EQ(result.err, "Error: no known VMs. (check for corrupt jvm.cfg file)\n");
  EXPECT_EQ(result.exitCode, 1u);
}

TEST_F(StartTest, TableWarningsThenMissingJvmDllReturns4) {
  MakeRuntime("-server KNOWN\nclient KNOWN\n-x ALIASED_TO\n", {});
  Configure("-Dx=1");
  ProcessResult result = Start();
  std::string cfg = home + "\\lib\\jvm.cfg";
  EXPECT_EQ(result.err, "Warning: no leading - on line 2 of `" + cfg + "'\n" +
                            "Warning: missing VM alias on line 3 of `" + cfg + "'\n" +
                            "Error: no `server' JVM at `" + VmPath("server") + "'.\n");
  EXPECT_EQ(result.exitCode, 4u);
}

TEST_F(StartTest, WithoutTableTheVmDirectoriesAreProbed) {
  // Only bin\client is present, so reaching the creation error shows that the probe found it
  // without being told its name.
  MakeRuntime("", {"client"});
  Configure("-Dx=1");
  ProcessResult result = Start();
  EXPECT_EQ(result.err, "Could not create the Java virtual machine.\n");
  EXPECT_EQ(result.exitCode, 1u);
}

TEST_F(StartTest, JvmDllThatIsNoLibraryReturns6) {
  MakeRuntime("-server KNOWN\n", {});
  // The file exists and so gets past the check that gives status 4; loading it is what fails, with
  // status 6.
  demo.tree.WriteFile("runtime/bin/server/jvm.dll", "not a library");
  Configure("-Dx=1");
  ProcessResult result = Start();
  EXPECT_EQ(result.err, "Error loading: " + VmPath("server") + "\n");
  EXPECT_EQ(result.exitCode, 6u);
}

TEST_F(StartTest, JvmDllWithoutBothExportsReturns6) {
  MakeRuntime("-server KNOWN\n", {});
  ASSERT_TRUE(demo.tree.CopyFileFrom(StubJvmWithoutExports(), "runtime/bin/server/jvm.dll"));
  Configure("-Dx=1");
  ProcessResult result = Start();
  // This library does load, and the lookup of the JNI functions fails. The status is 6 as for a
  // failed load, so the message is what tells the two apart.
  EXPECT_EQ(result.err, "Error: can't find JNI interfaces in: " + VmPath("server") + "\n");
  EXPECT_EQ(result.exitCode, 6u);
}

TEST_F(StartTest, VmSelectionAndOptionTranslationReachTheVm) {
  MakeRuntime("-server KNOWN\n-client KNOWN\n-hotspot ALIASED_TO -client\n", {"server", "client"});
  // -hotspot selects a VM through its alias and is used up, and -cs is dropped with a warning. The
  // quotes keep the blank inside one option but stay part of its text.
  std::string args =
      "-hotspot -verbosegc -ms64m -oss1m -prof:my.prof -profile -noverify -cs -Dname=\"a b\" "
      "-cp extra -Xfuture -t -tm -debug -noclassgc -verify -verifyremote -ss1m -mx1g -ea";
  Configure(args);
  ProcessResult result = Start();
  EXPECT_EQ(result.out, Preamble(args));
  EXPECT_EQ(result.err,
            "Warning: -cs option is no longer supported.\n"
            "Could not create the Java virtual machine.\n");
  EXPECT_EQ(result.exitCode, 1u);
  // Eighteen translated options plus the configured class path make 19. The text after "-prof" is
  // taken from the seventh character on, so "-prof:my.prof" gives "my.prof" and "-profile" gives
  // "le". "-cp extra" is two words but one option, and -Xfuture turns into -Xverify:all just as
  // -verify does.
  EXPECT_EQ(Record(),
            "version=0x00010002 nOptions=19 ignoreUnrecognized=0\n"
            "option -verbose:gc\n"
            "option -Xms64m\n"
            "option -Xoss1m\n"
            "option -Xrunhprof:cpu=old,file=my.prof\n"
            "option -Xrunhprof:cpu=old,file=le\n"
            "option -Xverify:none\n"
            "option -Dname=\"a b\"\n"
            "option -Djava.class.path=extra\n"
            "option -Xverify:all\n"
            "option -Xt\n"
            "option -Xtm\n"
            "option -Xdebug\n"
            "option -Xnoclassgc\n"
            "option -Xverify:all\n"
            "option -Xverify:remote\n"
            "option -Xss1m\n"
            "option -Xmx1g\n"
            "option -ea\n"
            "option " +
                ClassPathOption() + "\n");
}

TEST_F(StartTest, AltJvmOptionPicksTheDirectoryAndJOptionsReachTheVm) {
  // myvm has a directory but no entry in the table, so the -J-XXaltjvm option must bypass the
  // table.
  MakeRuntime("-server KNOWN\n", {"server", "myvm"});
  Configure("-J-XXaltjvm=myvm -J-Dkept");
  ProcessResult result = Start({{"_JAVA_LAUNCHER_DEBUG", "1"}});
  EXPECT_NE(result.out.find("Using jvmtype myvm\nJVM path is " + VmPath("myvm") + "\n"),
            std::string::npos)
      << result.out;
  // The altjvm option is used up by the launcher, while the other -J option is passed on with its
  // prefix.
  EXPECT_EQ(Record(),
            "version=0x00010002 nOptions=2 ignoreUnrecognized=0\n"
            "option -J-Dkept\n"
            "option " +
                ClassPathOption() + "\n");
}

TEST_F(StartTest, JavaOptionsVariableAndArgumentFilesReachTheVmOfAModularRuntime) {
  MakeRuntime("-server KNOWN\n-client KNOWN\n", {"server", "client"});
  demo.tree.WriteFile("runtime/release", "JAVA_VERSION=\"17.0.2\"\r\n");
  demo.tree.WriteFile("config/vm.args",
                      "# the VM's options\r\n--add-opens java.base/java.lang=ALL-UNNAMED\r\n"
                      "\"-Dq=a b\" -client\r\n");
  std::string args = "@" + demo.tree.Path("config\\vm.args") + " -p mods";
  Configure(args);
  ProcessResult result =
      Start({{"JDK_JAVA_OPTIONS", "-Denv='x y'"}, {"_JAVA_LAUNCHER_DEBUG", "1"}});
  EXPECT_EQ(result.err,
            "NOTE: Picked up JDK_JAVA_OPTIONS: -Denv='x y'\n"
            "Could not create the Java virtual machine.\n");
  EXPECT_NE(result.out.find("JVM path is " + VmPath("client") + "\n"), std::string::npos)
      << result.out;
  // A runtime with a release file gets the program's name and the launcher's kind, as
  // from java, after the configured words.
  EXPECT_EQ(Record(),
            "version=0x00010002 nOptions=7 ignoreUnrecognized=0\n"
            "option -Denv=x y\n"
            "option --add-opens=java.base/java.lang=ALL-UNNAMED\n"
            "option -Dq=a b\n"
            "option --module-path=mods\n"
            "option " +
                ClassPathOption() +
                "\n"
                "option -Dsun.java.command=com.quorbel.kvd.ZandrelServer\n"
                "option -Dsun.java.launcher=SUN_STANDARD\n");
}

TEST_F(StartTest, AJava8RuntimeIgnoresTheJavaOptionsVariable) {
  // MakeRuntime writes no release file, so the variable must leave neither a note nor an option.
  MakeRuntime("-server KNOWN\n");
  Configure("-Dx=1");
  ProcessResult result = Start({{"JDK_JAVA_OPTIONS", "-Denv=1"}});
  EXPECT_EQ(result.err, "Could not create the Java virtual machine.\n");
  EXPECT_EQ(Record(),
            "version=0x00010002 nOptions=2 ignoreUnrecognized=0\n"
            "option -Dx=1\n"
            "option " +
                ClassPathOption() + "\n");
}

TEST_F(StartTest, UnreadableArgumentFileStopsWithoutAVm) {
  MakeRuntime("-server KNOWN\n");
  std::string missing = demo.tree.Path("config\\missing.args");
  // Argument files are expanded for this runtime as well, although it has no release file. One
  // that cannot be opened ends the start before a VM is tried.
  Configure("-Dx=1 @" + missing);
  ProcessResult result = Start();
  EXPECT_EQ(result.err, "Error: could not open `" + missing + "'\n");
  EXPECT_EQ(result.exitCode, 1u);
  EXPECT_EQ(Record(), "");
}

TEST_F(StartTest, AlternateVmVariableSelectsUnlessAnOptionDoes) {
  MakeRuntime("-server KNOWN\n", {"server"});
  Configure("-Dx=1");
  // "other" is in neither the table nor the directories, so its name in the error proves that the
  // variable overrode the default, server.
  ProcessResult result = Start({{"JDK_ALTERNATE_VM", "other"}});
  EXPECT_EQ(result.err, "Error: no `other' JVM at `" + VmPath("other") + "'.\n");
  EXPECT_EQ(result.exitCode, 4u);
}

TEST_F(StartTest, ErrorVmExits1) {
  MakeRuntime("-server KNOWN\n-native ERROR\n");
  Configure("-native");
  ProcessResult result = Start();
  EXPECT_EQ(result.err, "Error: native VM not supported\n");
  EXPECT_EQ(result.exitCode, 1u);
  EXPECT_EQ(Record(), "");
}

TEST_F(StartTest, WarnVmFallsBackToTheDefault) {
  // A WARN entry continues with the default VM, the table's first entry here, while an ERROR entry
  // stops the start.
  MakeRuntime("-server KNOWN\n-classic WARN\n");
  Configure("-classic");
  ProcessResult result = Start();
  EXPECT_EQ(result.err,
            "Warning: classic VM not supported; server VM will be used\n"
            "Could not create the Java virtual machine.\n");
  EXPECT_EQ(result.exitCode, 1u);
}

TEST_F(StartTest, UnresolvedAliasExits1) {
  // The alias points to a name that has no entry in the table.
  MakeRuntime("-server KNOWN\n-old ALIASED_TO -gone\n");
  Configure("-old");
  ProcessResult result = Start();
  EXPECT_EQ(result.err, "Error: Unable to resolve VM alias -gone\n");
  EXPECT_EQ(result.exitCode, 1u);
}

TEST_F(StartTest, AliasCycleExits1) {
  MakeRuntime("-server KNOWN\n-a ALIASED_TO -b\n-b ALIASED_TO -a\n");
  Configure("-a");
  ProcessResult result = Start();
  // Following the aliases from -a leads to -b and back to -a. The launcher has to notice the
  // repeat, or it would follow them forever, and it prints the path it took.
  EXPECT_EQ(result.err,
            "Error: Unable to resolve VM alias -a (the aliases form a cycle: -a -> -b -> -a)\n");
  EXPECT_EQ(result.exitCode, 1u);
}

TEST_F(StartTest, HelpPrintsUsageWithTheTableAndReturns0) {
  MakeRuntime("-server KNOWN\n-client KNOWN\n-hotspot ALIASED_TO -client\n-classic WARN\n");
  Configure("-help");
  ProcessResult result = Start();
  // KNOWN entries and aliases are listed in table order; the WARN entry, -classic, is left out.
  std::string expected = Preamble("-help") + kUsageHead +
                         "    -server\t  to select the \"server\" VM\n"
                         "    -client\t  to select the \"client\" VM\n"
                         "    -hotspot\t  is a synonym for the \"client\" VM  [deprecated]\n"
                         "                  The default VM is server.\n"
                         "                  \n"
                         "    -cp -classpath <directories and zip/jar files separated by ;>\n";
  EXPECT_EQ(result.out.substr(0, expected.size()), expected);
  const std::string last = "                  disable system assertions\n";
  // Were the output shorter than |last|, the unsigned subtraction below would wrap around and
  // substr would throw.
  ASSERT_GE(result.out.size(), last.size());
  EXPECT_EQ(result.out.substr(result.out.size() - last.size()), last);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitCode, 0u);
  EXPECT_EQ(Record(), "");
}

TEST_F(StartTest, NonStandardHelpCopiesXusage) {
  MakeRuntime("-server KNOWN\n");
  std::string xusage =
      "    -Xmixed           mixed mode execution (default)\n"
      "    -Xint             interpreted mode execution only\n";
  // A line of 300 characters, far longer than the two above, shows that the length of a line does
  // not cut the copy short.
  xusage += std::string(300, 'x') + "\n";
  demo.tree.WriteFile("runtime/bin/server/Xusage.txt", xusage);
  Configure("-X");
  ProcessResult result = Start();
  EXPECT_EQ(result.out, Preamble("-X") + xusage);
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(StartTest, NonStandardHelpWithoutXusageReturns1) {
  MakeRuntime("-server KNOWN\n");
  Configure("-X");
  ProcessResult result = Start();
  // The help text is looked for beside the chosen jvm.dll, so the path depends on the VM selected.
  EXPECT_EQ(result.err, "Can't open " + home + "\\bin\\server\\Xusage.txt\n");
  EXPECT_EQ(result.exitCode, 1u);
}

TEST_F(StartTest, FullVersionReturns0) {
  MakeRuntime("-server KNOWN\n");
  Configure("-fullversion");
  ProcessResult result = Start();
  EXPECT_EQ(result.err, "zandrel.exe full version \"1.4\"\n");
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(StartTest, DebugTraceOfTheStepsBeforeCreation) {
  MakeRuntime("-server KNOWN\n");
  Configure("-Dx=1");
  // "yes" turns the trace on just as "1" does in other tests.
  ProcessResult result = Start({{"_JAVA_LAUNCHER_DEBUG", "yes"}});
  std::string expected = Preamble("-Dx=1") +
                         "----_JAVA_LAUNCHER_DEBUG----\n"
                         "jvm.cfg[0] = ->-server<-\n";
  ASSERT_EQ(result.out.substr(0, expected.size()), expected);
  std::string tail =
      "Default VM: server\n"
      "Using jvmtype server\n"
      "JVM path is " +
      VmPath("server") +
      "\n"
      "JavaVM args:\n"
      "    version 0x00010002, ignoreUnrecognized is JNI_FALSE, nOptions is 2\n"
      "    option[ 0] = '-Dx=1'\n"
      "    option[ 1] = '-Djava.class.path=lib'\n";
  // The time before this text varies, so the trace is checked in two pieces, one on each side of
  // the number.
  EXPECT_NE(result.out.find(" micro seconds to parse jvm.cfg\n" + tail), std::string::npos)
      << result.out;
  EXPECT_EQ(result.err, "Could not create the Java virtual machine.\n");
}

}  // namespace
