// The launcher's start command creating the test Java runtime's VM and running the
// server's main class: arguments, the start event, jar mode, version requests, and the
// failures after VM creation, as the runtime recorded them.
#include <gtest/gtest.h>
#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "testsupport/fixtures/demo_tree.h"
#include "testsupport/fixtures/net.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/process.h"
#include "testsupport/jvm/runtime_tree.h"

namespace {

// Launches the real launcher as a child process against a runtime home inside a demo tree and
// judges it by exit status, output and the record file the runtime writes. SetUp fixes the ports
// and the home, Configure must write the JVM config before a launch, and Record is read after it.
// Tests that need a live server start it in the background, wait for the shutdown port and send
// the shutdown word. The others call Start and use -Dzandrel.test.* properties, a jar or a version
// request to make the run end by itself.
const char kShutdownWord[] = "HMMMUHZFIQL";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Lines of the record that start with |prefix|.
std::vector<std::string> RecordLines(const std::string& record, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(record);
  for (std::string line; std::getline(in, line);) {
    // rfind with position 0 can match at the start of the line alone, so "option " does not pick
    // up the "nOptions=3" inside a create line.
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

class ServerStartTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(demo.ready);
    std::vector<int> ports = FindFreePorts(2);
    httpPort = ports[0];
    shutdownPort = ports[1];
    // The server has to listen on the ports the tests poll, so the properties are written from the
    // same two fields.
    WriteProperties(demo, httpPort, shutdownPort);
    home = MakeRuntimeHome(demo.tree, "runtime");
  }

  // Takes all Java arguments as one string, which the launcher splits: "-Xmx64m -Dzandrel.flag=1"
  // reaches the VM as two options. The class path line becomes a further option,
  // -Djava.class.path=lib, after them.
  void Configure(const std::string& javaArgs) {
    WriteJvmConfig(demo,
                   "java.home=" + home + "\njava.args=" + javaArgs + "\njava.class.path=lib\n");
  }

  RunOptions Options(std::vector<std::pair<std::string, std::string>> environment = {}) {
    RunOptions options;
    // Values inherited from the machine running the tests could choose another runtime or add
    // trace output. Tests that pass _JAVA_LAUNCHER_DEBUG themselves depend on |environment| taking
    // effect over this removal.
    options.unsetEnvironment = {"JAVA_HOME", "_JAVA_LAUNCHER_DEBUG", "JDK_ALTERNATE_VM"};
    options.environment = environment;
    // The runtime learns from this variable where to write; the path must stay the one Record
    // reads.
    options.environment.emplace_back("ZANDREL_TEST_JVM_RECORD", demo.tree.Path("record.txt"));
    options.timeoutMs = kPatienceMs;
    return options;
  }

  std::vector<std::string> Command(std::vector<std::string> words) {
    words.insert(words.begin(), demo.Launcher());
    return words;
  }

  ProcessResult Start(const std::string& javaArgs, std::vector<std::string> words = {"start"},
                      std::vector<std::pair<std::string, std::string>> environment = {}) {
    Configure(javaArgs);
    ProcessResult result = RunProcess(Command(words), Options(environment));
    // A launcher that never ended is told apart from a wrong exit code, with how far the
    // runtime got.
    EXPECT_FALSE(result.timedOut) << "did not finish; the runtime's record:\n" << Record();
    return result;
  }

  // Reads the file anew at each call, so a call made while the launcher runs sees just what has
  // been written so far. Line ends are normalized because the tests match text such as "main 0\n".
  std::string Record() const { return NormalizeLineEnds(demo.tree.ReadFile("record.txt")); }

  // Every run must use JNI by its rules: no call with an exception pending, no misuse.
  void TearDown() override {
    std::string record = Record();
    EXPECT_FALSE(Contains(record, "jni-warning")) << record;
    EXPECT_FALSE(Contains(record, "fatal")) << record;
  }
  std::string Preamble(const std::string& javaArgs) const {
    return home + "\n" + javaArgs + "\nlib\n";
  }

  DemoTree demo;
  int httpPort = 0;
  int shutdownPort = 0;
  std::string home;
};

TEST_F(ServerStartTest, ServerRunsUntilItsThreadsEndThenStatus0) {
  Configure("-Xmx64m -Dzandrel.flag=1");
  BackgroundProcess launcher;
  ASSERT_TRUE(launcher.Start(Command({"start", "console"}), Options()));
  ASSERT_TRUE(WaitForPort(shutdownPort, kPatienceMs)) << launcher.ErrorSoFar();
  // DestroyJavaVM blocks until the server's non-daemon threads have ended, which keeps the
  // launcher alive although main has returned.
  EXPECT_FALSE(launcher.Wait(300)) << "the launcher returned while the server runs";
  ASSERT_TRUE(SendToPort(shutdownPort, kShutdownWord));
  ProcessResult result = launcher.Finish(kPatienceMs);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0u) << result.err;
  EXPECT_EQ(result.err, "");
  std::string record = Record();
  // Two options come from the configured arguments and the third from the class path setting,
  // which gives the nOptions=3 expected below. Their order is part of the check.
  EXPECT_EQ(RecordLines(record, "option "),
            (std::vector<std::string>{"option -Xmx64m", "option -Dzandrel.flag=1",
                                      "option -Djava.class.path=lib"}));
  // 0x00010002 is JNI version 1.2. With ignoreUnrecognized at 0 the VM must refuse an option it
  // does not know instead of skipping it.
  EXPECT_EQ(RecordLines(record, "create "),
            std::vector<std::string>{"create version=0x00010002 ignoreUnrecognized=0 nOptions=3"})
      << record;
  // The command word "console" arrives at main as "-console", and "start" is not passed on.
  EXPECT_TRUE(Contains(record, "main 1\narg -console\n")) << record;
  EXPECT_LT(record.find("main-returned"), record.find("detach"));
  EXPECT_LT(record.find("detach"), record.find("destroy-returned"));
}

// A failed detach must not cut the server short: the launcher still goes on to destroy the VM and
// waits there. The failure shows in the message and in the status, 1 instead of 0.
TEST_F(ServerStartTest, DetachFailureStillWaitsForTheServerThenReturns1) {
  Configure("-Dzandrel.test.detachFails=true");
  BackgroundProcess launcher;
  ASSERT_TRUE(launcher.Start(Command({"start"}), Options()));
  ASSERT_TRUE(WaitForPort(shutdownPort, kPatienceMs)) << launcher.ErrorSoFar();
  EXPECT_FALSE(launcher.Wait(300));
  ASSERT_TRUE(SendToPort(shutdownPort, kShutdownWord));
  ProcessResult result = launcher.Finish(kPatienceMs);
  EXPECT_EQ(result.err, "Could not detach main thread.\n");
  EXPECT_EQ(result.exitCode, 1u);
  EXPECT_TRUE(Contains(Record(), "destroy-returned"));
}

TEST_F(ServerStartTest, StartAloneGivesMainNoArguments) {
  // The runtime ends the process about 200 ms after the start with the status named here, so no
  // shutdown word is needed.
  ProcessResult result = Start("-Dzandrel.test.exitCode=0 -Dzandrel.test.exitAfterStartMs=200");
  EXPECT_EQ(result.exitCode, 0u) << result.err;
  EXPECT_TRUE(Contains(Record(), "main 0\n")) << Record();
}

TEST_F(ServerStartTest, StartEventIsSetOnceMainHasReturned) {
  // The process id keeps test runs going on at the same time from sharing one named event.
  std::string name = "ZandrelVmE2E-" + std::to_string(GetCurrentProcessId()) + "-StartEvent";
  // Manual reset and initially unset: once the launcher sets the event it stays set, even if that
  // happens before the wait below begins.
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
  ASSERT_NE(event, nullptr);
  // 727727 does not fit in 16 bits, so a status cut short on its way out would not match. The
  // delay leaves the process running for a while after main has returned, when the event is due.
  Configure("-Dzandrel.test.exitCode=727727 -Dzandrel.test.exitAfterStartMs=1500");
  BackgroundProcess launcher;
  // None of these four words may reach the server's main, which is why the record must show "main
  // 0".
  ASSERT_TRUE(launcher.Start(Command({"-nohup", "-ntservice", name, "-startByNTService"}),
                             Options({{"_JAVA_LAUNCHER_DEBUG", "1"}})));
  EXPECT_EQ(WaitForSingleObject(event, kPatienceMs), WAIT_OBJECT_0);
  ProcessResult result = launcher.Finish(kPatienceMs);
  CloseHandle(event);
  EXPECT_EQ(result.exitCode, 727727u);
  EXPECT_TRUE(Contains(result.err, "set console control handler\n")) << result.err;
  EXPECT_TRUE(Contains(Record(), "main 0\n"));
}

TEST_F(ServerStartTest, MainThatThrowsReturns1AndNeverSetsTheEvent) {
  std::string name = "ZandrelVmE2E-" + std::to_string(GetCurrentProcessId()) + "-Throws";
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
  ASSERT_NE(event, nullptr);
  ProcessResult result = Start("-Dzandrel.test.mainThrows=true", {"-ntservice", name});
  // The launcher has already ended, so a wait of 0 ms is enough: a manual-reset event that had
  // ever been set would still be signaled.
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(event);
  EXPECT_EQ(result.exitCode, 1u);
  EXPECT_TRUE(Contains(result.err,
                       "Exception in thread \"main\" java.lang.RuntimeException: test failure\n"))
      << result.err;
  // After an exception in main the launcher goes to destroy the VM without detaching first, unlike
  // the normal end.
  EXPECT_FALSE(Contains(Record(), "detach"));
  EXPECT_TRUE(Contains(Record(), "destroy"));
}

// The value of noMain decides who reports the missing method: "silent" leaves it to the launcher's
// own message, "true" yields a described NoSuchMethodError. The -J option reaches the VM with its
// prefix still on, and the VM refuses it.
TEST_F(ServerStartTest, FailuresAfterCreation) {
  const struct {
    const char* javaArgs;
    const char* err;
  } kCases[] = {
      {"-Dzandrel.test.mainNotPublic=true", "Main method not public.\n"},
      {"-Dzandrel.test.noMain=silent", "No main method found in specified class.\n"},
      {"-Dzandrel.test.noMain=true", "Exception in thread \"main\" java.lang.NoSuchMethodError"},
      {"-J-Dleft.over=1", "Could not create the Java virtual machine.\n"},
  };
  for (const auto& c : kCases) {
    ProcessResult result = Start(c.javaArgs);
    EXPECT_EQ(result.exitCode, 1u) << c.javaArgs;
    EXPECT_TRUE(Contains(result.err, c.err)) << c.javaArgs << ": " << result.err;
    EXPECT_FALSE(Contains(Record(), "main 0")) << c.javaArgs;
  }
}

TEST_F(ServerStartTest, VersionPrintsAndReturns0WithoutLoadingTheClass) {
  ProcessResult result = Start("-version");
  EXPECT_EQ(result.exitCode, 0u);
  EXPECT_TRUE(Contains(result.err, "test runtime version")) << result.err;
  // FindClass takes names with slashes, so the record is searched for that form and not for the
  // dotted name the launcher is given.
  EXPECT_FALSE(Contains(Record(), "findclass com/quorbel/kvd/ZandrelServer")) << Record();
  EXPECT_TRUE(Contains(Record(), "destroy"));
}

TEST_F(ServerStartTest, VersionWithNeitherVersionClassIsDescribedAndReturns1) {
  // Without sun/misc/Version the launcher asks for the newer runtimes' VersionProps; this
  // runtime has neither, so the old class's absence is what is described.
  ProcessResult result = Start("-Dzandrel.test.noVersionClass=true -version");
  EXPECT_EQ(result.exitCode, 1u);
  EXPECT_TRUE(Contains(result.err, "java.lang.NoClassDefFoundError: sun/misc/Version"))
      << result.err;
  EXPECT_FALSE(Contains(result.err, "VersionProps")) << result.err;
  EXPECT_TRUE(Contains(Record(), "findclass java/lang/VersionProps\n")) << Record();
  EXPECT_FALSE(Contains(Record(), "findclass com/quorbel/kvd/ZandrelServer")) << Record();
}

TEST_F(ServerStartTest, ShowVersionPrintsThenRunsTheClass) {
  ProcessResult result = Start("-showversion -Dzandrel.test.mainThrows=true");
  EXPECT_EQ(result.exitCode, 1u);
  size_t version = result.err.find("test runtime version");
  ASSERT_NE(version, std::string::npos) << result.err;
  // The two line ends show that an empty line separates the version text from what the class
  // prints.
  EXPECT_TRUE(Contains(result.err, "\n\nException in thread \"main\"")) << result.err;
  EXPECT_TRUE(Contains(Record(), "main 0\n"));
}

TEST_F(ServerStartTest, JarModeRunsTheManifestsClassWithTheRestAsArguments) {
  std::string jar = TestJarPath("stored.jar");
  ProcessResult result =
      Start("-Dzandrel.test.exitCode=0 -Dzandrel.test.exitAfterStartMs=200 -jar " + jar, {"start"},
            {{"_JAVA_LAUNCHER_DEBUG", "1"}});
  EXPECT_EQ(result.exitCode, 0u) << result.err;
  // The start sequence appends the class path option and the server class after the configured
  // arguments. Normally these are a VM option and the main class, but here they follow "-jar file"
  // and so both become arguments of the jar's main: argc is 2 and the Main-Class from the command
  // line is empty.
  EXPECT_TRUE(Contains(result.out,
                       "Main-Class is ''\nApps' argc is 2\n"
                       "    argv[ 0] = '-Djava.class.path=lib'\n"
                       "    argv[ 1] = 'com.quorbel.kvd.ZandrelServer'\n"))
      << result.out;
  EXPECT_TRUE(Contains(Record(), "findclass com/quorbel/kvd/ZandrelServer\n"));
  EXPECT_TRUE(
      Contains(Record(), "main 2\narg -Djava.class.path=lib\narg com.quorbel.kvd.ZandrelServer\n"))
      << Record();
}

TEST_F(ServerStartTest, JarMainClassOnWrappedManifestLinesIsReadWhole) {
  // What the runtime then makes of the class is its own affair; the name must arrive whole.
  Start("-jar " + TestJarPath("long_name.jar"));
  // A manifest line holds at most 72 bytes and continues on a line that starts with a space. A
  // reader that stopped at the first line end would ask for a shortened class name.
  EXPECT_TRUE(Contains(Record(),
                       "findclass com/quorbel/kvd/a/very/long/package/name/that/the/"
                       "jar/tool/wraps/over/several/lines/of/the/manifest/OtherMain\n"))
      << Record();
}

TEST_F(ServerStartTest, JarWithoutMainClassReturns1) {
  for (const char* name : {"no_main.jar", "no_manifest.jar"}) {
    std::string jar = TestJarPath(name);
    ProcessResult result = Start("-jar " + jar);
    EXPECT_EQ(result.exitCode, 1u) << name;
    EXPECT_EQ(result.err, "Failed to load Main-Class manifest attribute from\n" + jar + "\n")
        << name;
  }
}

TEST_F(ServerStartTest, JarThatIsNoZipIsDescribedAndReturns1) {
  ProcessResult result = Start("-jar " + TestJarPath("not_a_zip.jar"));
  EXPECT_EQ(result.exitCode, 1u);
  // Position 0 requires the message to open the error output, with nothing printed before it.
  EXPECT_EQ(result.err.rfind("Exception in thread \"main\"", 0), 0u) << result.err;
}

// The runtime leaves an exception pending after one JNI call of the launcher's, the first,
// then the second, and so on until a run makes fewer calls: the launcher notices every
// one before its next call (no jni-warning) and ends with a status of its own.
TEST_F(ServerStartTest, EveryExceptionLeftPendingIsNoticed) {
  const std::vector<std::string> kPaths = {
      "com.quorbel.kvd.OtherMain",
      "-version",
      "-showversion com.quorbel.kvd.OtherMain",
      "-jar " + TestJarPath("long_name.jar"),
  };
  for (const std::string& javaArgs : kPaths) {
    int injected = 0;
    for (int call = 1; call < 400; ++call) {
      demo.tree.Remove("record.txt");
      ProcessResult result =
          Start(javaArgs, {"start"}, {{"ZANDREL_TEST_JVM_RAISE_AT", std::to_string(call)}});
      std::string record = Record();
      if (!Contains(record, "injected " + std::to_string(call) + " ")) break;
      ++injected;
      EXPECT_FALSE(result.timedOut) << javaArgs << " call " << call;
      EXPECT_FALSE(Contains(record, "jni-warning")) << javaArgs << " call " << call << "\n"
                                                    << record;
      EXPECT_FALSE(Contains(record, "fatal")) << javaArgs << " call " << call << "\n" << record;
      EXPECT_TRUE(result.exitCode == 0u || result.exitCode == 1u)
          << javaArgs << " call " << call << ": " << result.exitCode << "\n"
          << result.err;
    }
    EXPECT_GT(injected, 2) << javaArgs;
  }
}

// A runtime whose release file says Java 17 but that has no launcher helper: the steps the
// helper would take keep the launcher's own behaviour, and the trace says why.
TEST_F(ServerStartTest, AModernRuntimeWithoutTheHelperKeepsTheLaunchersOwnSteps) {
  demo.tree.WriteFile("runtime/release", "JAVA_VERSION=\"17.0.2\"\n");
  ProcessResult result = Start("-Dzandrel.test.exitCode=0 -Dzandrel.test.exitAfterStartMs=200",
                               {"start"}, {{"_JAVA_LAUNCHER_DEBUG", "1"}});
  EXPECT_EQ(result.exitCode, 0u) << result.err;
  EXPECT_TRUE(Contains(result.out,
                       "The runtime has no sun/launcher/LauncherHelper: the launcher's own texts "
                       "are used\n"))
      << result.out;
  EXPECT_TRUE(Contains(
      Record(), "findclass com/quorbel/kvd/ZandrelServer\nfindclass java/lang/String\nmain 0\n"))
      << Record();
  EXPECT_TRUE(Contains(Record(), "option -Dsun.java.command=com.quorbel.kvd.ZandrelServer\n"))
      << Record();
  result = Start("-help");
  EXPECT_EQ(result.exitCode, 0u);
  EXPECT_EQ(
      result.out.rfind(Preamble("-help") + "Usage: zandrel.exe [-options] class [args...]\n", 0),
      0u)
      << result.out;
}

TEST_F(ServerStartTest, DebugTraceAroundTheMainClass) {
  ProcessResult result = Start("-Dzandrel.test.exitCode=0 -Dzandrel.test.exitAfterStartMs=200",
                               {"start", "console"}, {{"_JAVA_LAUNCHER_DEBUG", "1"}});
  EXPECT_EQ(result.exitCode, 0u) << result.err;
  // The match begins after the measured time, which differs from run to run.
  EXPECT_TRUE(Contains(result.out,
                       " micro seconds to InitializeJVM\n"
                       "Main-Class is 'com.quorbel.kvd.ZandrelServer'\n"
                       "Apps' argc is 1\n"
                       "    argv[ 0] = '-console'\n"))
      << result.out;
  EXPECT_TRUE(
      Contains(result.out, " micro seconds to load main class\n----_JAVA_LAUNCHER_DEBUG----\n"))
      << result.out;
}

}  // namespace
