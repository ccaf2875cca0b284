// The launcher's entry and its stop and status commands, run as the real program against
// the test server.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/fixtures/demo_tree.h"
#include "testsupport/fixtures/net.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/process.h"

namespace {

// Tests compare this with the whole of standard output, so the space before the colon, the
// two-space indents and the final newline all count.
const char kUsage[] = "Usage : \n  zandrel.exe start|stop|status|restart [console]\n";

// RunProcess takes the program as the first argument, so the launcher's path goes in front of the
// command words. The vector is passed by value, which leaves the caller's list as it was.
ProcessResult Launch(const DemoTree& demo, std::vector<std::string> arguments,
                     unsigned timeoutMs = kPatienceMs) {
  arguments.insert(arguments.begin(), demo.Launcher());
  RunOptions options;
  options.timeoutMs = timeoutMs;
  return RunProcess(arguments, options);
}

std::string PropertiesPathShown(const DemoTree& demo) {
  return demo.ConfigDirectory() + PathSeparator() + "application.properties";
}

// A running test server on fresh ports, with a record of what reached its shutdown port.
class ServerTest : public ::testing::Test {
 protected:
  // The server is not started here: a test first writes the properties it wants, and some tests
  // need ports on which nobody listens. A failed assertion here makes the framework skip the test
  // body.
  void SetUp() override {
    ASSERT_TRUE(demo.ready);
    std::vector<int> ports = FindFreePorts(2);
    ASSERT_EQ(ports.size(), 2u);
    httpPort = ports[0];
    shutdownPort = ports[1];
  }
  // Write the properties before calling this, since the server is handed that file on its command
  // line. Waiting for the HTTP port keeps a following status or stop from running before the
  // server listens.
  void StartServer(std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {BinaryPath("zandrel_test_server"), "--properties",
                                     demo.tree.Path("config/application.properties"),
                                     "--record", demo.tree.Path("record.txt")};
    argv.insert(argv.end(), extra.begin(), extra.end());
    ASSERT_TRUE(server.Start(argv));
    ASSERT_TRUE(WaitForPort(httpPort, kPatienceMs));
  }
  // The connections to the shutdown port that carried data; probes carry none.
  std::string Record() {
    std::string lines = demo.tree.ReadFile("record.txt"), sent;
    for (size_t start = 0, end; start < lines.size(); start = end + 1) {
      end = lines.find('\n', start);
      // A last line without a newline ends at the end of the text. Left at npos, end + 1 would
      // wrap to 0 and the loop would start over forever.
      if (end == std::string::npos) end = lines.size();
      std::string line = lines.substr(start, end - start);
      // The match is tied to position 0, so a line starting "0 " is dropped while one starting "10
      // " is kept.
      if (!line.empty() && line.rfind("0 ", 0) != 0) sent += line + "\n";
    }
    return sent;
  }

  // Members are destroyed in reverse order, so the server object goes before the tree that holds
  // its properties and its record.
  DemoTree demo;
  BackgroundProcess server;
  int httpPort = 0;
  int shutdownPort = 0;
};

// The steady clock keeps a change of the system time out of the result. The measured time includes
// starting the launcher process, so upper bounds need some slack.
double SecondsOf(const std::function<void()>& run) {
  auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(LauncherEntry, UsageTextForNoCommandHelpAndUnknownWords) {
  DemoTree demo;
  // The properties file must exist even for the usage text, because without it every command ends
  // with exit code 1. The port numbers play no part here.
  WriteProperties(demo, 0, 0);
  // The last entry shows that a later word replaces an earlier command: had "start" run, this tree
  // without a jvm.config would give exit code 2 and an error text.
  for (std::vector<std::string> words : std::vector<std::vector<std::string>>{
           {}, {"help"}, {"-USAGE"}, {"console"}, {"nohup"}, {"bogus"}, {"start", "help"}}) {
    ProcessResult result = Launch(demo, words);
    EXPECT_EQ(result.out, kUsage) << ::testing::PrintToString(words);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0u);
  }
}

TEST(LauncherEntry, MissingPropertiesEndsEveryCommandWithExitCode1) {
  DemoTree demo;
  std::string expected = "Unable to open config file (" + PropertiesPathShown(demo) +
                         "), reason: No such file or directory\n";
  for (const char* command : {"", "help", "start", "stop", "status", "restart"}) {
    std::vector<std::string> words;
    // The empty entry stands for a launch with no argument at all, not for one empty argument.
    if (*command) words.push_back(command);
    ProcessResult result = Launch(demo, words);
    EXPECT_EQ(result.err, expected) << command;
    EXPECT_EQ(result.out, "") << command;
    EXPECT_EQ(result.exitCode, 1u) << command;
  }
}

TEST(LauncherEntry, PropertiesPathThatIsADirectoryIsReported) {
  DemoTree demo;
  demo.tree.MakeDirs("config/application.properties");
  ProcessResult result = Launch(demo, {"status"});
  EXPECT_EQ(result.exitCode, 1u);
  // Just the beginning is compared, which leaves the wording of the reason open.
  EXPECT_EQ(result.err.rfind("Unable to open config file (" + PropertiesPathShown(demo) +
                                 "), reason: ", 0),
            0u)
      << result.err;
  EXPECT_EQ(result.out, "");
}

TEST(LauncherEntry, BinaryGarbageAndHugeLinesDoNotHurt) {
  DemoTree demo;
  std::string text(1 << 20, 'q');
  // 7919 is odd, so 256 steps in a row produce each byte value once, zero and newline among them.
  // The bytes begin 0, 239, 222, and the first of them extend the line of a million q's.
  for (int i = 0; i < 65536; ++i) text.push_back(static_cast<char>((i * 7919) & 0xFF));
  // The leading newline ends the garbage, so the two settings stand on lines of their own. The
  // empty host then gives "is running" with no server, as in StatusWithoutHostAsksNobody.
  text += "\nzandrel.host=\nzandrel.httpPort=-5\n";
  WritePropertiesText(demo, text);
  ProcessResult result = Launch(demo, {"status"});
  EXPECT_EQ(result.exitCode, 0u);
  EXPECT_EQ(result.out, "Zandrel is running");
}

TEST(LauncherEntry, LaunchConfigurationIsRequiredToStart) {
  DemoTree demo;
  WriteProperties(demo, 0, 0);
  // With the properties present the launcher gets as far as the launch configuration, whose
  // absence has its own exit code, 2 instead of 1.
  ProcessResult result = Launch(demo, {"start"});
  EXPECT_EQ(result.err, "Unable to locate jvm.config in config directory\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exitCode, 2u);
}

TEST(LauncherEntry, PerExecutableConfigurationBesideTheLauncher) {
  DemoTree demo;
  WriteProperties(demo, 0, 0);
  demo.tree.WriteFile("bin/zandrel_jvm.config",
                      "java.home=C:\\nowhere\njava.args=-Xmx64m\njava.class.path=a,b/c\n");
  ProcessResult result = Launch(demo, {"start"});
  // The settings are printed in this order before the runtime is looked for.
  EXPECT_EQ(result.out.rfind("C:\\nowhere\n-Xmx64m\na,b/c\n", 0), 0u) << result.out;
}

TEST(LauncherEntry, SharedConfigurationWinsOverThePerExecutableOne) {
  DemoTree demo;
  WriteProperties(demo, 0, 0);
  WriteJvmConfig(demo, "java.args=shared\n");
  demo.tree.WriteFile("bin/zandrel_jvm.config", "java.args=own\n");
  EXPECT_EQ(Launch(demo, {"start"}).out.rfind("shared\n", 0), 0u);
}

TEST(LauncherEntry, ExecutableWithoutLowerCaseExeNeverReadsItself) {
  DemoTree demo;
  WriteProperties(demo, 0, 0);
  // Upper case on Windows; on other systems a name without any extension.
  std::string name = *ExecutableSuffix() != '\0' ? "bin/ZANDREL.EXE" : "bin/ZANDREL";
  // If the configuration's name came from replacing a lower-case ".exe", this name would stay
  // unchanged and the launcher would read its own binary as settings. The error text from the
  // first run rules that out.
  demo.tree.CopyFileFrom(demo.Launcher(), name);
  std::string renamed = demo.tree.Path(name);
  ProcessResult result = RunProcess({renamed, "start"});
  EXPECT_EQ(result.err, "Unable to locate jvm.config in config directory\n");
  // The extension is dropped whatever its case, while the rest of the name keeps its own:
  // ZANDREL.EXE reads ZANDREL_jvm.config.
  demo.tree.WriteFile("bin/ZANDREL_jvm.config", "java.args=upper\n");
  EXPECT_EQ(RunProcess({renamed, "start"}).out.rfind("upper\n", 0), 0u);
}

TEST(LauncherEntry, ExecutableNamesCutToNothingNeverTakeTheDirectory) {
  for (const char* name : {"exe", "exe["}) {
    // Each name gets a fresh tree; otherwise the _jvm.config written for the first would be found
    // by the first run of the second.
    DemoTree demo;
    WriteProperties(demo, 0, 0);
    std::string file = std::string("bin/") + name;
    ASSERT_TRUE(demo.tree.CopyFileFrom(demo.Launcher(), file));
    std::string renamed = demo.tree.Path(file);
    ProcessResult result = RunProcess({renamed, "start"});
    EXPECT_EQ(result.err, "Unable to locate jvm.config in config directory\n") << name;
    EXPECT_EQ(result.exitCode, 2u) << name;
    // Nothing is left of the name once it is cut, so the file looked for is the bare suffix
    // "_jvm.config". The run before this one shows that the empty name does not lead to the
    // directory itself.
    demo.tree.WriteFile("bin/_jvm.config", "java.args=cut\n");
    result = RunProcess({renamed, "start"});
    EXPECT_EQ(result.out.rfind("cut\n", 0), 0u) << name << ": " << result.out;
  }
}

TEST(LauncherEntry, ConfigurationPathsThatAreDirectoriesAreNotConfigurations) {
  DemoTree demo;
  WriteProperties(demo, 0, 0);
  // Both places hold a directory of the right name, so a check for mere existence would accept
  // them. The expected result is the same as with neither present.
  demo.tree.MakeDirs("config/jvm.config");
  demo.tree.MakeDirs("bin/zandrel_jvm.config");
  ProcessResult result = Launch(demo, {"start"});
  EXPECT_EQ(result.err, "Unable to locate jvm.config in config directory\n");
  EXPECT_EQ(result.exitCode, 2u);
  // Behind a shared path that is a directory the per-executable file is read.
  DemoTree second;
  WriteProperties(second, 0, 0);
  second.tree.MakeDirs("config/jvm.config");
  second.tree.WriteFile("bin/zandrel_jvm.config", "java.args=own\n");
  EXPECT_EQ(Launch(second, {"start"}).out.rfind("own\n", 0), 0u);
}

TEST(LauncherEntry, ExecutablePathTooLongIsRefusedClearly) {
  if (PathSeparator() == '\\') GTEST_SKIP() << "CreateProcessA cannot start a program this deep";
  DemoTree demo;
  // Each round adds 41 characters, a slash and a name of 40, so the directory ends up at least 280
  // long while every added name stays short.
  std::string deep = "bin";
  while (demo.tree.Path(deep).size() < 280) deep += "/" + std::string(40, 'd');
  demo.tree.MakeDirs(deep);
  demo.tree.CopyFileFrom(demo.Launcher(), deep + "/zandrel" + ExecutableSuffix());
  ProcessResult result = RunProcess({demo.tree.Path(deep + "/zandrel") + ExecutableSuffix(), "status"});
  EXPECT_EQ(result.exitCode, 1u);
  EXPECT_EQ(result.err, "Unable to find the directory of the launcher's own executable\n");
}

TEST(LauncherEntry, PropertiesPathTooLongIsReportedAsSuch) {
  DemoTree demo;
  // Deep enough that "<dir>\..\config\application.properties" passes 259 characters while
  // the launcher's own path stays below it.
  std::string deep = "bin";
  while (demo.tree.Path(deep).size() < 236) deep += "/d";
  demo.tree.MakeDirs(deep);
  std::string launcher = deep + "/zandrel" + ExecutableSuffix();
  ASSERT_TRUE(demo.tree.CopyFileFrom(demo.Launcher(), launcher));
  std::string directory = demo.tree.Path(deep);
  // Built from the copy's own directory, since PropertiesPathShown knows just the tree's usual
  // launcher. The message shows backslashes and the ".." step on every system.
  std::string shown = directory + "\\..\\config\\application.properties";
  ProcessResult result = RunProcess({demo.tree.Path(launcher), "status"});
  EXPECT_EQ(result.exitCode, 1u);
  EXPECT_EQ(result.err, "Unable to open config file (" + shown + "), reason: " +
                            std::strerror(ENAMETOOLONG) + "\n");
}

TEST_F(ServerTest, StatusRunningAndNotRunning) {
  WriteProperties(demo, httpPort, shutdownPort);
  // Nothing listens on the ports yet. Both answers come with exit code 0, so a caller has to tell
  // them apart by the text.
  ProcessResult result = Launch(demo, {"status"});
  EXPECT_EQ(result.out, "Zandrel is not running");
  EXPECT_EQ(result.exitCode, 0u);
  StartServer();
  result = Launch(demo, {"STATUS"});
  EXPECT_EQ(result.out, "Zandrel is running");
  EXPECT_EQ(result.exitCode, 0u);
  // A wrong address for the HTTP port makes it count as not running.
  WriteProperties(demo, httpPort, shutdownPort, "localhost", "localhost");
  EXPECT_EQ(Launch(demo, {"-status"}).out, "Zandrel is not running");
  EXPECT_EQ(Launch(demo, {"stop"}).exitCode, 0u);
}

TEST_F(ServerTest, StatusWithoutHostAsksNobody) {
  // No server is started, so the answer "is running" comes from the empty host alone.
  WriteProperties(demo, httpPort, shutdownPort, "");
  EXPECT_EQ(Launch(demo, {"status"}).out, "Zandrel is running");
}

TEST_F(ServerTest, StopSendsTheWordOnceAndWaitsForThePorts) {
  WriteProperties(demo, httpPort, shutdownPort);
  StartServer({"--slow-stop", "2"});
  ProcessResult result;
  double seconds = SecondsOf([&] { result = Launch(demo, {"stop"}); });
  EXPECT_EQ(result.out, "Stopping the Zandrel ...\n....");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitCode, 0u);
  // The line gives the number of bytes received, then the bytes in hexadecimal. Comparing the
  // whole record proves one single sending, as a second would add a line.
  EXPECT_EQ(Record(), "11 484d4d4d55485a4649514c\n");
  // The server takes about two seconds to stop, so a launcher that returned without waiting would
  // fall below this bound.
  EXPECT_GE(seconds, 1.5);
  // A stop that went on probing closed ports would sleep its 10 s; the bound sits just
  // below that, not at what the machine's speed gives.
  EXPECT_LT(seconds, 9.5);
  // Checked before the server is collected: the ports must already be closed when the stop command
  // returns.
  EXPECT_FALSE(PortAccepts(shutdownPort));
  EXPECT_FALSE(PortAccepts(httpPort));
  EXPECT_EQ(server.Finish(kPatienceMs).exitCode, 0u);
}

TEST_F(ServerTest, StopGivesUpAfterFiveProbesPerPort) {
  WriteProperties(demo, httpPort, shutdownPort);
  StartServer({"--ignore-word"});
  ProcessResult result;
  double seconds = SecondsOf([&] { result = Launch(demo, {"stop"}); });
  EXPECT_EQ(result.out, "Stopping the Zandrel ...\n....");
  EXPECT_EQ(result.exitCode, 0u);
  // Five probes for each of two ports, each with a second's sleep, make about 10 s; the bound
  // leaves half a second of slack.
  EXPECT_GE(seconds, 9.5);
  // Giving up shows in the stop ending at all while both ports stay open.
  EXPECT_FALSE(result.timedOut);
  EXPECT_TRUE(PortAccepts(httpPort));
  // This server ignores the word and would not end by itself, so it is killed instead of waited
  // for.
  server.Kill();
}

TEST_F(ServerTest, StopWithoutServerDoesNotWait) {
  WriteProperties(demo, httpPort, shutdownPort);
  ProcessResult result;
  double seconds = SecondsOf([&] { result = Launch(demo, {"stop"}); });
  EXPECT_EQ(result.out, "Stopping the Zandrel ...\n....");
  // A stop that took the closed ports for open would sleep five seconds for each; the
  // bound sits below that, not at what the machine's speed gives.
  EXPECT_LT(seconds, 5.0);
}

TEST_F(ServerTest, ShutdownWordComesFromTheProperties) {
  // Written as raw text to set the shutdown command, which the other tests leave unset.
  WritePropertiesText(demo, "zandrel.httpPort=" + std::to_string(httpPort) +
                                "\nzandrel.shutdownPort=" + std::to_string(shutdownPort) +
                                "\nzandrel.host=localhost\nzandrel.ip=127.0.0.1\n"
                                "zandrel.shutdownCommand=OtherWord\n");
  StartServer();
  ProcessResult result = Launch(demo, {"stop"});
  // Nine bytes for the nine letters of OtherWord, beginning with 4f for "O". The next check makes
  // sure the word is not shown on standard output.
  EXPECT_EQ(Record(), "9 4f74686572576f7264\n");
  EXPECT_EQ(result.out.find("OtherWord"), std::string::npos);
  EXPECT_EQ(server.Finish(kPatienceMs).exitCode, 0u);
}

// The server reads the file as Java properties: comment lines and longer keys name no
// port, and an editor's byte order mark is no part of the first key. Status and stop must
// reach the ports the server opened, not the ones a comment remembers.
TEST_F(ServerTest, CommentsAndLongerKeysLeaveStatusAndStopOnTheLivePorts) {
  std::vector<int> old = FindFreePorts(2);
  ASSERT_EQ(old.size(), 2u);
  WritePropertiesText(demo, "\xEF\xBB\xBFzandrel.httpPort=" + std::to_string(httpPort) +
                                "\r\nzandrel.shutdownPort=" + std::to_string(shutdownPort) +
                                "\r\nzandrel.host=localhost\r\nzandrel.ip=127.0.0.1\r\n"
                                "zandrel.ipv6=::1\r\n"
                                "# before the move: zandrel.httpPort=" + std::to_string(old[0]) +
                                "\r\n  ! zandrel.shutdownPort=" + std::to_string(old[1]) +
                                "\r\nzandrel.shutdownPortOld=" + std::to_string(old[1]) + "\r\n");
  EXPECT_EQ(Launch(demo, {"status"}).out, "Zandrel is not running");
  StartServer();
  EXPECT_EQ(Launch(demo, {"status"}).out, "Zandrel is running");
  ProcessResult result = Launch(demo, {"stop"});
  EXPECT_EQ(result.exitCode, 0u);
  EXPECT_EQ(Record(), "11 484d4d4d55485a4649514c\n");
  EXPECT_EQ(server.Finish(kPatienceMs).exitCode, 0u);
}

TEST_F(ServerTest, UnconfiguredShutdownPortIsNotWaitedFor) {
  WriteProperties(demo, httpPort, 0);
  StartServer({"--ignore-word"});
  ProcessResult result;
  double seconds = SecondsOf([&] { result = Launch(demo, {"stop"}); });
  EXPECT_EQ(result.out, "Stopping the Zandrel ...\n....");
  // The HTTP port's five probes, each followed by its second's sleep, ran. Nothing can
  // listen on port 0, so the probe there fails at once and no wait on it can be seen; no
  // upper bound is asserted, since that would only measure the machine.
  EXPECT_GE(seconds, 4.5);
  server.Kill();
}

TEST_F(ServerTest, LastCommandWinsAndNtserviceConsumesItsValue) {
  WriteProperties(demo, httpPort, shutdownPort);
  StartServer();
  // "-ntservice" swallows "x", and "status" then replaces "stop", so the server keeps running for
  // the checks below.
  EXPECT_EQ(Launch(demo, {"stop", "-ntservice", "x", "status"}).out, "Zandrel is running");
  // Here "status" is swallowed as the value, and the launcher goes on to a start, which fails for
  // want of a jvm.config.
  EXPECT_EQ(Launch(demo, {"-ntservice", "status"}).err,
            "Unable to locate jvm.config in config directory\n");
  // "-username" takes no value: had it swallowed "status", the "-stop" before it would have
  // counted and the stopping text would appear.
  EXPECT_EQ(Launch(demo, {"-stop", "-username", "status"}).out, "Zandrel is running");
  // This has to come last, because it really stops the server that the earlier launches need; the
  // clean end is checked next.
  EXPECT_EQ(Launch(demo, {"status", "-STOP"}).out, "Stopping the Zandrel ...\n....");
  EXPECT_EQ(server.Finish(kPatienceMs).exitCode, 0u);
}

}  // namespace
