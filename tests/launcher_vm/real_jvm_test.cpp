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

const std::string kJavaDir = ZANDREL_TEST_JAVA_DIR;

class RealJvmTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tree.WriteFile("rt/bin/java.exe", ""));
    ASSERT_TRUE(tree.WriteFile("rt/bin/java.dll", ""));
    ASSERT_TRUE(tree.WriteFile("rt/lib/jvm.cfg", "-server KNOWN\n"));
    tree.MakeDirs("rt/bin/server");
    std::error_code error;
    std::filesystem::create_symlink(std::string(ZANDREL_TEST_JDK) + "/lib/server/libjvm.so",
                                    tree.Path("rt/bin/server/jvm.dll"), error);
    ASSERT_FALSE(error) << error.message();
  }

  // Runs the launcher on "zandrel.exe" followed by |arguments|.
  ProcessResult Launch(const std::vector<std::string>& arguments,
                       std::vector<std::pair<std::string, std::string>> environment = {},
                       std::vector<std::string> driverOptions = {}) {
    std::vector<std::string> argv = {BinaryPath("launcher_vm_driver"), "--home", tree.Path("rt")};
    argv.insert(argv.end(), driverOptions.begin(), driverOptions.end());
    argv.push_back("--");
    argv.push_back("C:\\srv\\bin\\zandrel.exe");
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    RunOptions options;
    options.unsetEnvironment = {"JAVA_HOME",         "_JAVA_LAUNCHER_DEBUG", "JDK_ALTERNATE_VM",
                                "JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS",        "JDK_JAVA_OPTIONS"};
    // The VM catches its own SIGSEGV (null checks, safepoints); the sanitizer must let it.
    options.environment = {{"ASAN_OPTIONS", "detect_leaks=0:handle_segv=0"}};
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    return RunProcess(argv, options);
  }

  // Like Launch, without a configured home and with |program| as the vector's first entry.
  ProcessResult LaunchWithoutHome(const std::string& program,
                                  const std::vector<std::string>& arguments,
                                  std::vector<std::pair<std::string, std::string>> environment) {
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
  // The program's worker ends it after |workerMs|.
  ProcessResult InterruptAfterMain(bool noHangup, int workerMs) {
    std::vector<std::string> argv = {BinaryPath("launcher_vm_driver"), "--home", tree.Path("rt")};
    if (noHangup) argv.push_back("--nohup");
    argv.insert(argv.end(), {"--", "zandrel", "-Djava.class.path=" + kJavaDir + "/classes",
                             "Waits", std::to_string(workerMs)});
    RunOptions options;
    options.environment = {{"ASAN_OPTIONS", "detect_leaks=0:handle_segv=0"}};
    BackgroundProcess launcher;
    if (!launcher.Start(argv, options)) return ProcessResult();
    if (!launcher.WaitForOutput("main done\n", kPatienceMs)) return launcher.Finish(1000);
    kill(static_cast<pid_t>(launcher.pid()), SIGINT);
    return launcher.Finish(kPatienceMs);
  }

  std::string ClassPath() const { return "-Djava.class.path=" + kJavaDir + "/classes"; }

  TempTree tree;
};

TEST_F(RealJvmTest, RunsMainWithTheApplicationArguments) {
  ProcessResult result = Launch({ClassPath(), "Hello", "-console", "a b", ""});
  EXPECT_EQ(result.out, "Hello 3 [-console|a b|]\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvmTest, DottedAndSlashedNamesLoadTheSameClass) {
  for (const char* name : {"pkg.Dotted", "pkg/Dotted"}) {
    ProcessResult result = Launch({"-cp", kJavaDir + "/classes", name});
    EXPECT_EQ(result.out, "pkg.Dotted ran\n") << name;
    EXPECT_EQ(result.exitCode, 0u) << name;
  }
}

TEST_F(RealJvmTest, JarModeRunsTheManifestsMainClass) {
  // "-jar" names the manifest to read; the class path is only what the options give.
  std::string jar = kJavaDir + "/app.jar";
  ProcessResult result = Launch({"-cp", jar, "-jar", jar}, {{"_JAVA_LAUNCHER_DEBUG", ""}});
  EXPECT_NE(result.out.find("Main-Class is ''\nApps' argc is 0\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find(" micro seconds to load main class\n----_JAVA_LAUNCHER_DEBUG----\n"
                            "pkg.Dotted ran\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.rfind("----_JAVA_LAUNCHER_DEBUG----\n", 0), 0u);
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvmTest, JarModeAddsNothingToTheClassPath) {
  ProcessResult result = Launch({"-jar", kJavaDir + "/app.jar"});
  EXPECT_NE(result.err.find("java.lang.NoClassDefFoundError: pkg/Dotted"), std::string::npos)
      << result.err;
  EXPECT_EQ(result.exitCode, 1u);
}

TEST_F(RealJvmTest, JarWithoutMainClassAttributeReturns1) {
  for (const char* jar : {"no_main.jar", "no_manifest.jar"}) {
    std::string path = kJavaDir + "/" + jar;
    ProcessResult result = Launch({"-jar", path});
    EXPECT_EQ(result.err, "Failed to load Main-Class manifest attribute from\n" + path + "\n");
    EXPECT_EQ(result.exitCode, 1u) << jar;
  }
}

TEST_F(RealJvmTest, MissingJarIsDescribedAndReturns1) {
  ProcessResult result = Launch({"-jar", kJavaDir + "/missing.jar"});
  EXPECT_NE(result.err.find("java.nio.file.NoSuchFileException"), std::string::npos) << result.err;
  EXPECT_EQ(result.exitCode, 1u);
}

TEST_F(RealJvmTest, UnknownClassIsDescribedAndReturns1) {
  ProcessResult result = Launch({ClassPath(), "NoSuchClass"});
  EXPECT_NE(result.err.find("java.lang.NoClassDefFoundError: NoSuchClass"), std::string::npos)
      << result.err;
  EXPECT_EQ(result.exitCode, 1u);
}

TEST_F(RealJvmTest, ClassWithoutMainIsDescribedAndReturns1) {
  ProcessResult result = Launch({ClassPath(), "NoMain"});
  EXPECT_NE(result.err.find("java.lang.NoSuchMethodError"), std::string::npos) << result.err;
  EXPECT_EQ(result.exitCode, 1u);
}

TEST_F(RealJvmTest, MainThatIsNotPublicIsRefused) {
  ProcessResult result = Launch({ClassPath(), "NotPublic"});
  EXPECT_EQ(result.err, "Main method not public.\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exitCode, 1u);
}

TEST_F(RealJvmTest, MainThatThrowsIsDescribedAndReturns1) {
  ProcessResult result = Launch({ClassPath(), "Thrower"});
  EXPECT_NE(result.err.find("Exception in thread \"main\" java.lang.IllegalStateException: "
                            "thrown by main"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.exitCode, 1u);
}

TEST_F(RealJvmTest, ReturnsOnlyAfterTheNonDaemonThreadsEnd) {
  ProcessResult result = Launch({ClassPath(), "Lingers"});
  EXPECT_EQ(result.out, "main done\nworker done\n");
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvmTest, TheProgramMayEndTheProcessItself) {
  ProcessResult result = Launch({ClassPath(), "Exiter", "7"});
  EXPECT_EQ(result.exitCode, 7u);
}

TEST_F(RealJvmTest, RejectedOptionFailsCreation) {
  ProcessResult result = Launch({"-J-Dleft.over=1", ClassPath(), "Hello"});
  EXPECT_NE(result.err.find("Could not create the Java virtual machine.\n"), std::string::npos)
      << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exitCode, 1u);
}

TEST_F(RealJvmTest, TranslatedOptionsReachTheVm) {
  // -ms/-mx become -Xms/-Xmx; the VM would refuse them untranslated.
  ProcessResult result = Launch({"-ms16m", "-mx64m", "-verbosegc", ClassPath(), "Hello"});
  EXPECT_NE(result.out.find("Hello 0 []\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvmTest, VersionWithoutTheVersionClassIsDescribedAndReturns1) {
  // This runtime has no sun.misc.Version: "-version" ends with the pending exception.
  for (const char* option : {"-version", "-showversion"}) {
    ProcessResult result = Launch({option, ClassPath(), "Hello"});
    EXPECT_NE(result.err.find("java.lang.NoClassDefFoundError: sun/misc/Version"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.out, "") << option;
    EXPECT_EQ(result.exitCode, 1u) << option;
  }
}

TEST_F(RealJvmTest, NoClassPrintsUsageAfterCreationAndReturns1) {
  ProcessResult result = Launch({ClassPath()});
  EXPECT_EQ(result.out.rfind("Usage: zandrel.exe [-options] class [args...]\n", 0), 0u)
      << result.out;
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
  while (longHome.size() < 256)
    longHome += "/" + std::string(std::min<size_t>(60, 255 - longHome.size()), 'd');
  std::filesystem::create_directories(longHome);
  ASSERT_GE(longHome.size(), 256u);
  ProcessResult result =
      LaunchWithoutHome("zandrel", {ClassPath(), "Hello"}, {{"JAVA_HOME", longHome}});
  EXPECT_EQ(result.err,
            "Error: could not find JRE\nError: could not find Java 2 Runtime Environment.\n");
  EXPECT_EQ(result.exitCode, 2u);
}

TEST_F(RealJvmTest, ProgramPathWithoutBackslashIsTheProgramName) {
  ProcessResult result =
      LaunchWithoutHome("launcher", {"-fullversion"}, {{"JAVA_HOME", tree.Path("rt")}});
  EXPECT_EQ(result.err, "launcher full version \"1.4\"\n");
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvmTest, NonStandardHelpComesFromBesideTheLoadedJvm) {
  ASSERT_TRUE(tree.WriteFile("rt/bin/server/Xusage.txt", "    -Xint   interpreted only\n"));
  ProcessResult result = Launch({"-X"});
  EXPECT_EQ(result.out, "    -Xint   interpreted only\n");
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvmTest, VmPathTooLongForAPathBufferIsReportedWhole) {
  // A home of 242 characters leaves room for lib\jvm.cfg but not for bin\server\jvm.dll.
  std::string home = tree.Path("long");
  while (home.size() < 242) home += "/" + std::string(std::min<size_t>(60, 241 - home.size()), 'h');
  ASSERT_EQ(home.size(), 242u);
  std::filesystem::create_directories(home + "/lib");
  std::filesystem::create_directories(home + "/bin/server");
  ASSERT_TRUE(tree.CopyFileFrom(tree.Path("rt/lib/jvm.cfg"),
                                home.substr(tree.root().size() + 1) + "/lib/jvm.cfg"));
  std::error_code error;
  std::filesystem::create_symlink(std::string(ZANDREL_TEST_JDK) + "/lib/server/libjvm.so",
                                  home + "/bin/server/jvm.dll", error);
  ASSERT_FALSE(error);
  std::vector<std::string> argv = {
      BinaryPath("launcher_vm_driver"), "--home", home, "--", "zandrel", ClassPath(), "Hello"};
  RunOptions options;
  options.environment = {{"ASAN_OPTIONS", "detect_leaks=0:handle_segv=0"}};
  ProcessResult result = RunProcess(argv, options);
  EXPECT_EQ(result.err, "Error: no `server' JVM at `" + home + "\\bin\\server\\jvm.dll'.\n");
  EXPECT_EQ(result.exitCode, 4u);
}

TEST_F(RealJvmTest, NoHangupModeOutlivesCtrlC) {
  ProcessResult result = InterruptAfterMain(true, 2500);
  EXPECT_EQ(result.out, "main done\nworker done\n");
  EXPECT_EQ(result.exitCode, 0u);
}

TEST_F(RealJvmTest, WithoutNoHangupCtrlCEndsTheProgram) {
  // A worker that would outlast any wait: only the interrupt can end the program in time.
  ProcessResult result = InterruptAfterMain(false, 3600000);
  EXPECT_FALSE(result.timedOut) << "the interrupt did not end the program";
  EXPECT_EQ(result.out, "main done\n");
  EXPECT_NE(result.exitCode, 0u);
}

}  // namespace
