// The Linux launcher's commands against the machine's JDK and the Java test server:
// start, status, stop, restart, the console argument, the runtime it picks, and its
// failures, with the texts and exit codes of the Windows launcher.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/launcher_linux/linux_installation.h"
#include "testsupport/fixtures/net.h"
#include "testsupport/fixtures/process.h"

namespace {

// Compared with the whole standard output, so the wording, the blank before the first line break
// and the .exe in the name all have to match, on Linux too.
const char kUsage[] = "Usage : \n  zandrel.exe start|stop|status|restart [console]\n";
// Ends without a line break: after a restart the first configuration line follows the last dot on
// the same line.
const char kStopOutput[] = "Stopping the Zandrel ...\n....";

// googletest builds a new fixture for each test, so every test has its own tree, ports and record,
// and nothing a server leaves behind reaches the next one.
class LinuxCommandsTest : public ::testing::Test {
 protected:
  // The installation is built in a constructor, which cannot make a fatal assertion. Asserting
  // here keeps the test body from running on a half-built tree.
  void SetUp() override { ASSERT_TRUE(installation.ready()); }

  // Starts "zandrel start" in the background and waits until the server answers HTTP.
  void StartServer(BackgroundProcess* server, std::vector<std::string> arguments = {"start"}) {
    // The program's path goes in front as the first word of the command line; callers pass only
    // the launcher's own arguments.
    arguments.insert(arguments.begin(), installation.Launcher());
    ASSERT_TRUE(server->Start(arguments, installation.Options()));
    // A fatal assertion in this helper returns from the helper only, and the calling test goes on
    // with its next statement.
    ASSERT_TRUE(WaitForPort(installation.httpPort(), kStartLimitMs))
        << "did not finish: the server's HTTP port never opened\n"
        << server->OutputSoFar() << server->ErrorSoFar();
    // The ports open before main returns; a server counts as started once it returned.
    ASSERT_TRUE(installation.WaitForRecord("main-returned", 1, kStartLimitMs))
        << "did not finish: main never returned\n"
        << installation.Record();
  }

  // The lines "zandrel start" prints before the server's own.
  std::string ConfigurationLines() const {
    // Three values in the order java.home, java.args, java.class.path. The first and last are
    // fixed here, so this fits only a jvm.config written with kTestJdk and the default class path;
    // the middle one follows the latest WriteJvmConfig.
    return std::string(kTestJdk) + "\n" + installation.JavaArgs() + "\n..\\lib\n";
  }

  // Holds both the listening and the stopping line, so it matches the output only after the server
  // has been stopped and has finished.
  std::string ServerLines() const {
    return "Zandrel test server (Java) listening: shutdown port " +
           std::to_string(installation.shutdownPort()) + ", HTTP port " +
           std::to_string(installation.httpPort()) + "\nZandrel test server (Java) stopping\n";
  }

  // Outlives each BackgroundProcess local to a test body, because the body's locals are destroyed
  // before the fixture's members.
  LinuxInstallation installation;
};

TEST_F(LinuxCommandsTest, StartStatusHttpAndStop) {
  BackgroundProcess server;
  StartServer(&server);
  ProcessResult status = installation.Run({"status"});
  EXPECT_EQ(status.out, "Zandrel is running");
  EXPECT_EQ(status.exitCode, 0u);
  // The blank line that ends the HTTP headers is part of the pattern, which pins the text to the
  // start of the body.
  EXPECT_NE(HttpGet(installation.httpPort()).find("\r\n\r\nZandrel test server (Java 17"),
            std::string::npos);

  ProcessResult stop = installation.Run({"stop"});
  EXPECT_EQ(stop.out, kStopOutput);
  EXPECT_EQ(stop.err, "");
  EXPECT_EQ(stop.exitCode, 0u);
  // Output is compared only after Finish, when the stopping line has been written as well.
  ProcessResult started = server.Finish(kEndLimitMs);
  ASSERT_FALSE(started.timedOut) << "did not finish: the server outlived its stop";
  EXPECT_EQ(started.out, ConfigurationLines() + ServerLines());
  EXPECT_EQ(started.err, "");
  EXPECT_EQ(started.exitCode, 0u);
  EXPECT_EQ(installation.Run({"status"}).out, "Zandrel is not running");
  // One string for four lines: they must stand next to each other in this order, with main given
  // no arguments. Lines before them are allowed.
  EXPECT_NE(installation.Record().find("main 0\nserver-started\nmain-returned\nstopped\n"),
            std::string::npos)
      << installation.Record();
}

// A line that service guides put into java.args: the runtime prints its settings and the
// server starts; jps names it by its main class, as a server started by java.
TEST_F(LinuxCommandsTest, ShowSettingsStartsTheServerWhichJpsNames) {
  // Has to come before StartServer, since the launcher reads the file when it starts. The
  // fixture's own -Xmx64m stands earlier in java.args and the VM takes the last -Xmx, hence the
  // 96.00M expected below.
  installation.WriteJvmConfig(kTestJdk, "-XshowSettings:vm -Xmx96m");
  BackgroundProcess server;
  StartServer(&server);
  ProcessResult jps = RunProcess({std::string(kTestJdk) + "/bin/jps", "-l"}, RunOptions());
  // The pid is that of the process the test started, so this also shows that the VM runs in the
  // launcher's own process and not in a child.
  EXPECT_NE(jps.out.find(std::to_string(server.pid()) + " com.quorbel.kvd.ZandrelServer\n"),
            std::string::npos)
      << jps.out;
  EXPECT_EQ(installation.Run({"stop"}).exitCode, 0u);
  ProcessResult started = server.Finish(kEndLimitMs);
  ASSERT_FALSE(started.timedOut) << "did not finish: the server outlived its stop";
  // rfind with position 0 is a "starts with" test. The rest of the settings depends on the
  // machine, so only the heap size is looked for.
  EXPECT_EQ(started.err.rfind("VM settings:\n", 0), 0u) << started.err;
  EXPECT_NE(started.err.find("Max. Heap Size: 96.00M"), std::string::npos) << started.err;
  EXPECT_EQ(started.out, ConfigurationLines() + ServerLines());
  EXPECT_EQ(started.exitCode, 0u);
}

TEST_F(LinuxCommandsTest, RestartStopsTheRunningServerAndStartsANewOne) {
  BackgroundProcess first;
  StartServer(&first);
  BackgroundProcess second;
  // StartServer would not do here: the first server may still hold the port and answer in place of
  // the new one.
  ASSERT_TRUE(second.Start({installation.Launcher(), "restart"}, installation.Options()));
  ProcessResult stopped = first.Finish(kEndLimitMs);
  ASSERT_FALSE(stopped.timedOut) << "did not finish: the first server outlived the restart";
  EXPECT_EQ(stopped.exitCode, 0u);
  // Both servers write to the same record, so the second "server-started" is the new server's.
  ASSERT_TRUE(installation.WaitForRecord("server-started", 2, kStartLimitMs))
      << "did not finish: the restarted server never started\n"
      << installation.Record();
  EXPECT_EQ(installation.Run({"status"}).out, "Zandrel is running");
  installation.Run({"stop"});
  ProcessResult restarted = second.Finish(kEndLimitMs);
  ASSERT_FALSE(restarted.timedOut) << "did not finish: the restarted server outlived its stop";
  // One process prints both halves: the output of a stop, then that of a start.
  EXPECT_EQ(restarted.out, std::string(kStopOutput) + ConfigurationLines() + ServerLines());
  EXPECT_EQ(restarted.exitCode, 0u);
}

// What main receives; the server ends the process at once with exit code 0.
TEST_F(LinuxCommandsTest, ConsoleArgumentReachesMain) {
  installation.WriteJvmConfig(kTestJdk, "-Dzandrel.test.exitCode=0");
  // Command words count in either case and with or without a dash, in any order, and console
  // reaches main as -console. The last row has no plain start, yet main runs and receives none of
  // its words.
  const struct {
    std::vector<std::string> arguments;
    const char* mainLines;
  } kCases[] = {
      {{"start"}, "main 0\n"},
      {{"START", "console"}, "main 1\narg -console\n"},
      {{"console", "-start"}, "main 1\narg -console\n"},
      {{"-nohup", "-ntservice", "zandrel-StartEvent", "-startByNTService"}, "main 0\n"},
  };
  for (const auto& c : kCases) {
    // Each case must be judged by its own run, not by lines left from the case before.
    installation.tree.Remove("record.txt");
    ProcessResult result = installation.Run(c.arguments);
    EXPECT_EQ(result.exitCode, 0u) << c.arguments[0] << result.err;
    std::string record = installation.Record();
    // Drops whatever precedes the main line: in "x\nmain 0\n" the match is at 1 and substr(2)
    // gives "main 0\n". No match means that main is the first line or absent, and then the whole
    // record is compared. Nothing may follow the expected lines.
    size_t main = record.find("\nmain ");
    EXPECT_EQ(main == std::string::npos ? record : record.substr(main + 1), c.mainLines)
        << c.arguments[0];
  }
}

// One launcher run that must end by itself with an error or a given exit code. Standard output is
// not judged; the name serves only the failure messages.
struct FailureCase {
  const char* name;
  std::vector<std::string> arguments;
  unsigned exitCode;
  std::string err;  // the whole standard error, or a part of it when |errPart|
  bool errPart;
};

class LinuxFailuresTest : public LinuxCommandsTest {
 protected:
  // A runtime of links to the JDK's files, with a jvm.cfg of its own.
  std::string LinkedRuntime(const std::string& jvmCfg) {
    for (const char* file : {"bin/java", "lib/libjava.so", "lib/server/libjvm.so"}) {
      std::string link = installation.tree.Path(std::string("rt/") + file);
      std::filesystem::create_directories(std::filesystem::path(link).parent_path());
      // BadJvmCfg calls this twice in one tree, and create_symlink throws when the link is already
      // there. The second call therefore changes jvm.cfg alone.
      if (!std::filesystem::is_symlink(link))
        std::filesystem::create_symlink(std::string(kTestJdk) + "/" + file, link);
    }
    installation.tree.WriteFile("rt/lib/jvm.cfg", jvmCfg);
    return installation.tree.Path("rt");
  }

  void Check(const FailureCase& c,
             const std::vector<std::pair<std::string, std::string>>& env = {}) {
    ProcessResult result = installation.Run(c.arguments, env);
    // After a timeout the exit code and the error text say nothing about the case, so the check
    // ends here.
    ASSERT_FALSE(result.timedOut) << "did not finish: " << c.name;
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name << "\n" << result.err;
    if (c.errPart)
      EXPECT_NE(result.err.find(c.err), std::string::npos) << c.name << "\n" << result.err;
    else
      EXPECT_EQ(result.err, c.err) << c.name;
  }
};

TEST_F(LinuxFailuresTest, NoRuntimeAnywhere) {
  // No java.home, no JAVA_HOME, no jre beside bin, no java on PATH.
  installation.WriteJvmConfig("");
  // Options removes JAVA_HOME but leaves PATH alone, so the machine's java is hidden by pointing
  // PATH at a directory with nothing in it.
  installation.tree.MakeDirs("emptybin");
  Check({"no runtime",
         {"start"},
         2,
         "Error: could not find JRE\nError: could not find Java 2 Runtime Environment.\n",
         false},
        {{"PATH", installation.tree.Path("emptybin")}});
}

TEST_F(LinuxFailuresTest, BadJvmCfg) {
  installation.WriteJvmConfig(LinkedRuntime("# no VM here\n"));
  Check({"bad jvm.cfg",
         {"start"},
         1,
         "Error: no known VMs. (check for corrupt jvm.cfg file)\n",
         false});
  // This file does name a VM, but LinkedRuntime links only lib/server/libjvm.so, so the client
  // library is missing. The two faults have different exit codes, 1 and 4.
  installation.WriteJvmConfig(LinkedRuntime("-client KNOWN\n"));
  Check({"VM missing",
         {"start"},
         4,
         "Error: no `client' JVM at `" + installation.tree.Path("rt") + "/lib/client/libjvm.so'.\n",
         false});
}

TEST_F(LinuxFailuresTest, MainClassAndMainFailures) {
  // The jar lies in lib, so this class path leaves the main class out of reach. The later calls
  // omit the argument and thereby return to the default.
  installation.WriteJvmConfig(kTestJdk, "", "..\\nothing");
  Check({"missing main class",
         {"start"},
         1,
         // The runtime's launcher helper reports it as its java does.
         "Error: Could not find or load main class com.quorbel.kvd.ZandrelServer\n"
         "Caused by: java.lang.ClassNotFoundException: com.quorbel.kvd.ZandrelServer\n",
         true});
  installation.WriteJvmConfig(kTestJdk, "-Dzandrel.test.mainThrows=true");
  Check({"main throws",
         {"start"},
         1,
         "Exception in thread \"main\" java.lang.RuntimeException: test failure",
         true});
  // The server's own exit code must come through unchanged, with nothing added to standard error.
  installation.WriteJvmConfig(kTestJdk, "-Dzandrel.test.exitCode=50");
  Check({"server ends the process", {"start"}, 50, "", false});
  installation.WriteJvmConfig(kTestJdk, "-XXnosuch");
  Check({"option the VM refuses",
         {"start"},
         1,
         "Could not create the Java virtual machine.\n",
         true});
}

TEST_F(LinuxFailuresTest, ConfigurationFilesAndUsage) {
  ProcessResult usage = installation.Run({});
  EXPECT_EQ(usage.out, kUsage);
  EXPECT_EQ(usage.exitCode, 0u);
  installation.tree.Remove("config/jvm.config");
  Check(
      {"no jvm.config", {"start"}, 2, "Unable to locate jvm.config in config directory\n", false});
  // jvm.config is still gone at this point, and status complains only of application.properties:
  // the error text is compared whole.
  installation.tree.Remove("config/application.properties");
  Check({"no application.properties",
         {"status"},
         1,
         "Unable to open config file (" + installation.tree.Path("config/application.properties") +
             "), reason: No such file or directory\n",
         false});
}

// Where the runtime comes from, as the debug trace tells it; main ends the process at
// once. The trace line is the launcher's, the exit code the server's.
TEST_F(LinuxCommandsTest, RuntimeDiscoveryOrderAndTrace) {
  std::string jdk = kTestJdk;
  std::string root = installation.tree.root();
  installation.tree.MakeDirs("pathbin");
  // The expected trace names the JDK's own bin/java, so the launcher has to follow this link to
  // find the runtime's home.
  std::filesystem::create_symlink(jdk + "/bin/java", installation.tree.Path("pathbin/java"));
  std::string pathWithJava = installation.tree.Path("pathbin");
  // Rows set a source against those it must beat: java.home against jre and JAVA_HOME, then jre
  // against JAVA_HOME. An unusable java.home is passed over, not fatal. A relative one is taken
  // from bin with its backslash turned: ..\jdk becomes <root>/bin/../jdk.
  const struct {
    const char* name;
    std::string javaHome;  // empty: none in jvm.config
    bool jreBesideBin;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string trace;
  } kCases[] = {
      {"java.home",
       jdk,
       true,
       {{"JAVA_HOME", "/nonexistent"}},
       "Runtime home is " + jdk + ", from java.home in jvm.config\n"},
      {"relative java.home",
       "..\\jdk",
       false,
       {},
       "Runtime home is " + root + "/bin/../jdk, from java.home in jvm.config\n"},
      {"jre beside bin",
       "",
       true,
       {{"JAVA_HOME", jdk}},
       "Runtime home is " + root + "/bin/../jre, from the jre directory beside the launcher's\n"},
      {"JAVA_HOME",
       "",
       false,
       {{"JAVA_HOME", jdk}},
       "Runtime home is " + jdk + ", from JAVA_HOME\n"},
      {"unusable java.home",
       "/nonexistent",
       false,
       {{"JAVA_HOME", jdk}},
       "Runtime home is " + jdk + ", from JAVA_HOME\n"},
      {"java on PATH",
       "",
       false,
       {{"PATH", pathWithJava}},
       "Runtime home is " + jdk + ", from java on PATH (" + jdk + "/bin/java)\n"},
  };
  std::filesystem::create_directory_symlink(jdk, installation.tree.Path("jdk"));
  for (const auto& c : kCases) {
    // A jre left from an earlier row would win over JAVA_HOME and PATH in the rows after it.
    installation.tree.Remove("jre");
    if (c.jreBesideBin)
      std::filesystem::create_directory_symlink(jdk, installation.tree.Path("jre"));
    installation.WriteJvmConfig(c.javaHome, "-Dzandrel.test.exitCode=0");
    auto environment = c.environment;
    // Options unsets this variable and then applies the environment passed in, so the trace has to
    // be asked for in each run.
    environment.push_back({"_JAVA_LAUNCHER_DEBUG", ""});
    ProcessResult result = installation.Run({"start"}, environment);
    EXPECT_EQ(result.exitCode, 0u) << c.name << "\n" << result.err;
    EXPECT_NE(result.out.find(c.trace), std::string::npos) << c.name << "\n" << result.out;
    EXPECT_NE(result.out.find("/lib/server/libjvm.so\n"), std::string::npos) << c.name;
  }
}

}  // namespace
