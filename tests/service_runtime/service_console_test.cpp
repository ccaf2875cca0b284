// zandrelsvc -console: the supervision in the foreground, with the recording stand-in for
// the launcher, so that the console lines and the launcher's command line can be
// compared exactly. The service's settings come from a registry key made for the test.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/service_runtime/runtime_test_support.h"
#include "tests/service_runtime/scripted_launcher_support.h"
#include "testsupport/fixtures/patience.h"

namespace {

class ServiceConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(installation.ready());
    ASSERT_TRUE(CreateRegistryKey(ServiceKeyPath(name)));
    // Tabs separate the tokens. The user name and password pairs are there to be dropped: the
    // expected start line keeps only -Xmx64m and -Dk=v.
    ASSERT_TRUE(WriteRegistryString(ServiceKeyPath(name), "Parameters",
                                    "-Xmx64m\t-username\tadmin\t-password\tsecret\t-Dk=v"));
  }
  void TearDown() override { DeleteRegistryKey(ServiceKeyPath(name)); }

  bool Start(BackgroundProcess* wrapper) {
    RunOptions options;
    // The extra argument after the name must reach the launcher behind the Parameters tokens,
    // which StartLine() checks.
    return wrapper->Start({installation.Wrapper(), "-console", name, "-Dextra=1"}, options);
  }
  // The stand-in ends once it has seen (and removed) the file.
  void LetTheLauncherEnd() {
    installation.tree().WriteFile("bin/stop-requested", "test\n");
    // Waiting for the removal matters when a second launcher follows: a file still lying there
    // could end that one too.
    EXPECT_TRUE(WaitUntil([&] { return !installation.tree().Exists("bin/stop-requested"); }))
        << "the stand-in did not finish";
  }

  // Kills the wrapper. The launcher it runs now (the last one recorded) is in the wrapper's
  // job and must end with it.
  void KillTheWrapperAndSeeItsLauncherEnd(BackgroundProcess* wrapper) {
    std::vector<std::string> recorded = Lines(installation.RecordedLaunches());
    ASSERT_GE(recorded.size(), 3u) << installation.RecordedLaunches();
    // A record has three lines (launch with the id, cmdline, cwd), so the last one begins three
    // from the end: with six lines that is index 3.
    DWORD launcherId = static_cast<DWORD>(
        std::stoul(recorded[recorded.size() - 3].substr(std::string("launch ").size())));
    // The handle is opened before the kill, because the id alone could not show the end of a
    // process that has already gone.
    HANDLE launcher = OpenProcess(SYNCHRONIZE, FALSE, launcherId);
    ASSERT_NE(launcher, nullptr) << "the launcher " << launcherId << " runs";
    wrapper->Kill();
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(launcher, kPatienceMs))
        << "the launcher outlived the wrapper";
    CloseHandle(launcher);
  }

  // Runs the wrapper with NoRestart set until its one launcher has ended.
  ProcessResult RunOnce() {
    // Without NoRestart the wrapper would start another launcher and Finish() would run into its
    // time-out.
    EXPECT_TRUE(WriteRegistryDword(ServiceKeyPath(name), "NoRestart", 1));
    BackgroundProcess wrapper;
    if (!Start(&wrapper)) {
      ADD_FAILURE() << "the wrapper did not start";
      return {};
    }
    EXPECT_TRUE(wrapper.WaitForOutput("recording launcher started", kPatienceMs))
        << "did not finish starting: " << wrapper.OutputSoFar();
    LetTheLauncherEnd();
    ProcessResult result = wrapper.Finish(kPatienceMs);
    EXPECT_FALSE(result.timedOut) << "the wrapper did not finish";
    return result;
  }

  // |tokens|: the plain "Parameters" tokens, each with its blank.
  std::string StartLine(const std::string& tokens = "-Xmx64m -Dk=v ") const {
    // The trailing blank belongs to the expected line. As each token brings its own blank, empty
    // tokens give "zandrel.exe -Dextra=1 -nohup ..." with no double blank.
    return "zandrel.exe " + tokens + "-Dextra=1 -nohup -ntservice \"" + name +
           "-StartEvent\" -startByNTService ";
  }
  // The console shows the image path and the start line, each in quotes, so the quotes around the
  // event name end up nested unescaped.
  std::string CreateProcessLine(const std::string& tokens = "-Xmx64m -Dk=v ") const {
    return "CreateProcess: \"" + installation.BinDirectory() + "\\zandrel.exe\" \"" +
           StartLine(tokens) + "\"";
  }

  Installation installation{LauncherKind::kRecording};
  // The first eight letters of the test's name keep the keys of tests in one process apart; two
  // tests that begin alike would share a key name.
  std::string name = UniqueServiceName("Console" +
                                       std::string(testing::UnitTest::GetInstance()->current_test_info()->name()).substr(0, 8));
};

TEST_F(ServiceConsoleTest, RunsTheLauncherAndEndsWhenNoRestartForbidsARestart) {
  ProcessResult result = RunOnce();
  EXPECT_EQ(result.exitCode, 1u);

  std::vector<std::string> recorded = Lines(installation.RecordedLaunches());
  ASSERT_EQ(recorded.size(), 3u) << installation.RecordedLaunches();
  std::string pid = recorded[0].substr(std::string("launch ").size());
  EXPECT_EQ(recorded[1], "cmdline " + StartLine());
  EXPECT_EQ(recorded[2], "cwd " + installation.BinDirectory());
  EXPECT_EQ(Lines(result.out),
            (std::vector<std::string>{"Running " + name + ".", CreateProcessLine(),
                                      "zandrel process id is " + pid,
                                      "recording launcher started"}))
      << result.out;
  // The launcher shares the wrapper's standard handles.
  EXPECT_TRUE(Contains(result.err, "recording launcher stderr")) << result.err;
  // The password stands in the Parameters value, so this would catch the wrapper printing that
  // value unfiltered.
  EXPECT_FALSE(Contains(result.out, "secret"));
}

TEST_F(ServiceConsoleTest, RestartsALauncherThatEndedOnceRunning) {
  BackgroundProcess wrapper;
  ASSERT_TRUE(Start(&wrapper));
  ASSERT_TRUE(wrapper.WaitForOutput("recording launcher started", kPatienceMs))
      << "did not finish starting: " << wrapper.OutputSoFar();
  LetTheLauncherEnd();
  ASSERT_TRUE(wrapper.WaitForOutput("Restarting " + name + ".\n", kPatienceMs))
      << "did not finish the restart: " << wrapper.OutputSoFar();
  // Six lines are two complete records, so the second launcher has written its cwd line as well.
  ASSERT_TRUE(WaitUntil([&] { return Lines(installation.RecordedLaunches()).size() >= 6; }))
      << "the second launcher did not start: " << installation.RecordedLaunches();
  // A time-out of 0 is enough, since the restart line has already been seen. The match shows that
  // nothing was printed between the first launcher's line and the restart.
  ASSERT_TRUE(wrapper.WaitForOutput("recording launcher started\nRestarting", 0));
  ASSERT_TRUE(WaitUntil([&] {
    std::string out = wrapper.OutputSoFar();
    // The first and last places differ only once the text has been printed twice.
    return out.find("recording launcher started") != out.rfind("recording launcher started");
  })) << "the second launcher did not finish starting: " << wrapper.OutputSoFar();
  KillTheWrapperAndSeeItsLauncherEnd(&wrapper);
  ProcessResult result = wrapper.Finish(1000);

  std::vector<std::string> recorded = Lines(installation.RecordedLaunches());
  ASSERT_EQ(recorded.size(), 6u) << installation.RecordedLaunches();
  std::string second = recorded[3].substr(std::string("launch ").size());
  EXPECT_EQ(recorded[4], "cmdline " + StartLine()) << "the same start line again";
  std::vector<std::string> lines = Lines(result.out);
  ASSERT_GE(lines.size(), 8u) << result.out;
  EXPECT_EQ(lines[4], "Restarting " + name + ".");
  EXPECT_EQ(lines[5], CreateProcessLine());
  EXPECT_EQ(lines[6], "zandrel process id is " + second);
}

// ServerEnvironment applies in console mode as under the service manager.
TEST_F(ServiceConsoleTest, TheServerEnvironmentReachesTheLauncherInConsoleModeToo) {
  ScriptedInstallation scripted({"start env until-stop"});
  ASSERT_TRUE(scripted.scripted());
  ASSERT_TRUE(WriteRegistryDword(ServiceKeyPath(name), "NoRestart", 1));
  const std::string strings("FOO=bar\0PATH=C:\\x;%PATH%\0TMP=\0\0", 31);
  ASSERT_TRUE(WriteRegistryValue(ServiceKeyPath(name), "ServerEnvironment", REG_MULTI_SZ, strings));
  BackgroundProcess wrapper;
  ASSERT_TRUE(wrapper.Start({scripted.Wrapper(), "-console", name}, RunOptions()));
  ASSERT_TRUE(WaitUntil([&] { return scripted.tree().Exists("bin/environment.txt"); }))
      << "did not finish: " << wrapper.OutputSoFar();
  scripted.tree().WriteFile("bin/stop-requested", "test\n");
  ProcessResult result = wrapper.Finish(kPatienceMs);
  EXPECT_FALSE(result.timedOut) << "the wrapper did not finish";
  std::vector<std::string> lines = Lines(scripted.tree().ReadFile("bin/environment.txt"));
  bool foo = false, tmp = false, path = false;
  for (const std::string& line : lines) {
    foo |= line == "FOO=bar";
    tmp |= line.rfind("TMP=", 0) == 0;
    path |= (line.rfind("PATH=C:\\x;", 0) == 0 || line.rfind("Path=C:\\x;", 0) == 0) &&
            line.size() > std::string("PATH=C:\\x;").size();
  }
  EXPECT_TRUE(foo && path && !tmp) << scripted.tree().ReadFile("bin/environment.txt");
}

TEST_F(ServiceConsoleTest, ParametersTooLongAreLeftOutWithAConsoleLine) {
  std::string parameters = "-Xmx64m\t-username\tadmin\t-password\tsecret\t-Dpad=";
  // The text before the padding is 47 characters long, so 4953 are added to make 5000. With its
  // terminating zero the value is the 5001 bytes that the warning names.
  parameters += std::string(5000 - parameters.size(), 'p');
  ASSERT_TRUE(WriteRegistryString(ServiceKeyPath(name), "Parameters", parameters));
  ProcessResult result = RunOnce();

  std::vector<std::string> recorded = Lines(installation.RecordedLaunches());
  ASSERT_EQ(recorded.size(), 3u) << installation.RecordedLaunches();
  // The whole value is dropped, not cut: even -Xmx64m, which would have fitted, is missing, while
  // the argument from the command line stays.
  EXPECT_EQ(recorded[1], "cmdline " + StartLine(""));
  std::vector<std::string> lines = Lines(result.out);
  ASSERT_GE(lines.size(), 3u) << result.out;
  EXPECT_EQ(lines[1], "Warning: the Parameters value of " + name +
                          " is 5001 bytes long, more than the 4196 bytes there is room for; the "
                          "launcher runs without it.");
  EXPECT_EQ(lines[2], CreateProcessLine(""));
  size_t count = 0;
  // A match by rfind at position 0 counts only lines that begin with the word.
  for (const std::string& line : lines) count += line.rfind("Warning: ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(count, 1u) << result.out;
}

TEST_F(ServiceConsoleTest, WithoutTheServiceKeyTheDefaultsApplyAndEachFailedOpeningIsPrinted) {
  // SetUp made the key, so it has to go first; the deletion in TearDown then finds nothing.
  DeleteRegistryKey(ServiceKeyPath(name));
  BackgroundProcess wrapper;
  RunOptions options;
  ASSERT_TRUE(wrapper.Start({installation.Wrapper(), "-console", name}, options));
  ASSERT_TRUE(wrapper.WaitForOutput("recording launcher started", kPatienceMs))
      << "did not finish starting: " << wrapper.OutputSoFar();
  KillTheWrapperAndSeeItsLauncherEnd(&wrapper);
  ProcessResult result = wrapper.Finish(1000);
  // StartTimeout, NoRestart and Parameters each try the key.
  std::string failure = "RegOpenKeyEx failed with error 2.\n";
  size_t count = 0;
  for (size_t at = result.out.find(failure); at != std::string::npos;
       at = result.out.find(failure, at + 1)) {
    ++count;
  }
  // Exactly three also shows that a missing key is not reported for any other value the wrapper
  // may look up.
  EXPECT_EQ(count, 3u) << result.out;
  EXPECT_TRUE(Contains(result.out, "\"zandrel.exe -nohup -ntservice \"" + name +
                                       "-StartEvent\" -startByNTService \"\n"))
      << result.out;
}

// How a -console run that was not asked to stop ends: with the code the service would
// report for the same end, so that a container or task engine sees the failure.
struct EndCase {
  // Becomes part of the service name and is the test's name suffix, so it must be unique and hold
  // only letters and digits.
  const char* name;
  const char* script;  // the scripted stand-in's one line; null: no launcher at all
  // Further DWORD values for the service key, written before the wrapper starts.
  std::vector<std::pair<const char*, DWORD>> values;
  uint32_t exitCode;
  const char* line;  // printed before the end
};

class ConsoleEndTest : public testing::TestWithParam<EndCase> {};

TEST_P(ConsoleEndTest, EndsWithTheCodeTheServiceWouldReport) {
  const EndCase& c = GetParam();
  // A std::string cannot be made from null, so the case without a launcher gets an empty script
  // line and its launcher file is removed afterwards.
  ScriptedInstallation installation({c.script != nullptr ? c.script : ""});
  ASSERT_TRUE(installation.scripted());
  if (c.script == nullptr) installation.tree().Remove("bin/zandrel.exe");
  std::string name = UniqueServiceName(std::string("End") + c.name);
  ASSERT_TRUE(CreateRegistryKey(ServiceKeyPath(name)));
  for (const auto& value : c.values) {
    ASSERT_TRUE(WriteRegistryDword(ServiceKeyPath(name), value.first, value.second));
  }
  // The shortest start time-out it takes (a REG_SZ, in seconds).
  ASSERT_TRUE(WriteRegistryString(ServiceKeyPath(name), "StartTimeout", "60"));
  ProcessResult result = RunWrapper(installation.Wrapper(), {"-console", name});
  DeleteRegistryKey(ServiceKeyPath(name));
  EXPECT_FALSE(result.timedOut) << "the wrapper did not finish";
  EXPECT_EQ(result.exitCode, c.exitCode) << result.out;
  EXPECT_TRUE(Contains(result.out, c.line)) << result.out;
  // Tells a failure end from a requested stop, which these cases must not be taken for.
  EXPECT_FALSE(Contains(result.out, "Stop exit code")) << "no stop was asked for: " << result.out;
}

// In the scripts without the word start, launcher codes 10, 50 and 7 come out as 4, 1 and 2. After
// a start, 727727 passes through unchanged. Reaching the restart limit gives 3, and a start that
// times out or finds no launcher gives 2.
INSTANTIATE_TEST_SUITE_P(
    Ends, ConsoleEndTest,
    testing::Values(
        EndCase{"Exit10", "code 10 exit-after 100", {}, 4, "zandrel process id is"},
        EndCase{"Exit50", "code 50 exit-after 100", {}, 1, "zandrel process id is"},
        EndCase{"Exit7", "code 7 exit-after 100", {}, 2, "zandrel process id is"},
        EndCase{"StartTimeOut", "ignore-stop", {}, 2, "zandrel process id is"},
        EndCase{"GaveUp", "start exit-after 300", {{"RestartLimit", 1}}, 3,
                "Not restarting"},
        EndCase{"Asks727727", "start code 727727 exit-after 300", {}, 727727,
                "zandrel process id is"},
        EndCase{"NoLauncher", nullptr, {}, 2, "CreateProcess"}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
