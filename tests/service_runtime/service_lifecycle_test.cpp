// The server's environment and what its exit codes mean, under Wine's service manager with
// the scripted stand-in for the launcher: ServerEnvironment as the launcher sees it, and
// ExitActions' stop and fail with the status the manager then shows.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "service/common/event_ids.h"
#include "tests/service_runtime/runtime_test_support.h"
#include "tests/service_runtime/scripted_launcher_support.h"
#include "testsupport/fixtures/patience.h"

namespace {

constexpr DWORD kServiceSpecific = 1066;
// The service-specific code of a service stopped by ExitActions' fail.
constexpr DWORD kExitActionFail = 5;

// A REG_MULTI_SZ's bytes: each string with its zero, then one more.
std::string MultiString(const std::vector<std::string>& strings) {
  std::string bytes;
  for (const std::string& s : strings) bytes += s + '\0';
  return bytes + '\0';
}

class LifecycleTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!trace.available()) GTEST_SKIP() << "run through run_in_service_prefix.sh";
  }

  // Starts the service, waits for its launcher to write its environment, stops it.
  std::vector<std::string> EnvironmentOfOneRun(ScriptedInstallation& installation,
                                               ScopedService& service) {
    installation.tree().Remove("bin/environment.txt");
    EXPECT_TRUE(StartServiceSerialised(service.name()));
    EXPECT_TRUE(WaitUntil([&] { return installation.tree().Exists("bin/environment.txt"); }))
        << "did not finish";
    EXPECT_TRUE(SendStopControl(service.name(), kPatienceMs));
    EXPECT_TRUE(WaitForServiceState(service.name(), SERVICE_STOPPED, kPatienceMs))
        << "did not finish";
    std::vector<std::string> lines = Lines(installation.tree().ReadFile("bin/environment.txt"));
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  void RunUntilStopped(ScopedService& service) {
    ASSERT_TRUE(StartServiceSerialised(service.name()));
    ASSERT_TRUE(WaitForServiceState(service.name(), SERVICE_STOPPED, kPatienceMs))
        << "did not finish\n"
        << Describe(trace.EventsOf(service.name()));
  }

  EventTrace trace;
};

// Without the value the launcher gets the wrapper's environment; with FOO=bar,
// PATH=C:\x;%PATH% and TMP= it gets exactly that one with FOO added, C:\x; before its PATH
// and no TMP.
TEST_F(LifecycleTest, TheLauncherSeesTheServerEnvironmentExactly) {
  ScriptedInstallation installation({"start env until-stop"});
  ASSERT_TRUE(installation.scripted());
  ScopedService service(installation, "Env");
  ASSERT_TRUE(service.installed());
  std::vector<std::string> before = EnvironmentOfOneRun(installation, service);
  ASSERT_FALSE(before.empty());

  ASSERT_TRUE(WriteRegistryValue(service.KeyPath(), "ServerEnvironment", REG_MULTI_SZ,
                                 MultiString({"FOO=bar", "PATH=C:\\x;%PATH%", "TMP="})));
  std::vector<std::string> after = EnvironmentOfOneRun(installation, service);

  std::vector<std::string> expected;
  bool hadTmp = false;
  for (const std::string& line : before) {
    std::string name = line.substr(0, line.find('=', 1));
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    if (upper == "TMP") {
      hadTmp = true;
    } else if (upper == "PATH") {
      expected.push_back(name + "=C:\\x;" + line.substr(name.size() + 1));
    } else {
      expected.push_back(line);
    }
  }
  expected.push_back("FOO=bar");
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(hadTmp) << "the wrapper's environment has TMP, so its removal shows";
  EXPECT_EQ(expected, after);
}

// ExitActions 0=stop and 42=fail, and a server that ends with |exitCode| once running: the
// service stops by itself with these codes and one event naming the server's code.
struct ExitActionCase {
  const char* tag;
  const char* script;
  DWORD win32, specific;
  uint32_t eventId;
  unsigned eventType;
  std::vector<std::string> laterStrings;  // after the service's name
};

TEST_F(LifecycleTest, ExitActionsStopAndFailEndTheServiceWithTheirCodes) {
  const ExitActionCase cases[] = {
      {"ExStop", "start after-running code 0 exit-after 0", 0, 0, kEventExitActionStop, 4, {"0"}},
      {"ExFail", "start after-running code 42 exit-after 0", kServiceSpecific, kExitActionFail,
       kEventExitActionFail, 1, {"42", "5"}},
  };
  for (const ExitActionCase& c : cases) {
    SCOPED_TRACE(c.tag);
    ScriptedInstallation installation({c.script});
    ASSERT_TRUE(installation.scripted());
    ScopedService service(installation, c.tag);
    ASSERT_TRUE(service.installed());
    ASSERT_TRUE(WriteRegistryValue(service.KeyPath(), "ExitActions", REG_MULTI_SZ,
                                   MultiString({"0=stop", "42=fail"})));
    ASSERT_NO_FATAL_FAILURE(RunUntilStopped(service));
    SERVICE_STATUS status = {};
    ASSERT_TRUE(QueryStatus(service.name(), &status));
    EXPECT_EQ(status.dwWin32ExitCode, c.win32);
    EXPECT_EQ(status.dwServiceSpecificExitCode, c.specific);
    ASSERT_TRUE(trace.WaitForEvent(service.name(), c.eventId, 10000));
    std::vector<TracedEvent> events = trace.EventsOf(service.name());
    std::vector<TracedEvent> ended = WithId(events, c.eventId);
    ASSERT_EQ(ended.size(), 1u) << Describe(events);
    std::vector<std::string> strings = {service.name()};
    strings.insert(strings.end(), c.laterStrings.begin(), c.laterStrings.end());
    EXPECT_EQ(ended[0].strings, strings);
    EXPECT_EQ(ended[0].type, c.eventType);
    EXPECT_EQ(installation.Launches().size(), 1u) << "never restarted";
  }
}

// Without the value, 0 and 42 are restarted as any other code.
TEST_F(LifecycleTest, WithoutExitActionsZeroAnd42Restart) {
  ScriptedInstallation installation({"start after-running code 0 exit-after 0",
                                     "start after-running code 42 exit-after 0",
                                     "start until-stop"});
  ASSERT_TRUE(installation.scripted());
  ScopedService service(installation, "ExNone");
  ASSERT_TRUE(service.installed());
  ASSERT_TRUE(StartServiceSerialised(service.name()));
  ASSERT_TRUE(WaitUntil([&] { return installation.Launches().size() >= 3; })) << "did not finish";
  ASSERT_TRUE(WaitUntil([&] {
    return WithId(trace.EventsOf(service.name()), kEventLauncherRestarted).size() >= 2;
  })) << "did not finish\n"
      << Describe(trace.EventsOf(service.name()));
  EXPECT_TRUE(SendStopControl(service.name(), kPatienceMs));
  ASSERT_TRUE(WaitForServiceState(service.name(), SERVICE_STOPPED, kPatienceMs))
      << "did not finish";
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  EXPECT_TRUE(WithId(events, kEventExitActionStop).empty()) << Describe(events);
  EXPECT_TRUE(WithId(events, kEventExitActionFail).empty()) << Describe(events);
}

// LogCombined 1: 10,000 lines written in turn to standard output and standard error, each
// with a write of its own, are in zandrel-out.log in the order written; zandrel-err.log gets
// none.
TEST_F(LifecycleTest, LogCombinedKeepsInterleavedLinesInOrder) {
  constexpr int kLines = 10000;
  ScriptedInstallation installation({"start interleave 10000 until-stop"});
  ASSERT_TRUE(installation.scripted());
  ScopedService service(installation, "Combined");
  ASSERT_TRUE(service.installed());
  ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "LogCombined", 1));
  ASSERT_TRUE(StartServiceSerialised(service.name()));
  auto logLines = [&] { return Lines(installation.tree().ReadFile("logs/zandrel-out.log")); };
  ASSERT_TRUE(WaitUntil([&] { return logLines().size() >= static_cast<size_t>(kLines); }))
      << "did not finish: " << logLines().size() << " lines";
  EXPECT_TRUE(SendStopControl(service.name(), kPatienceMs));
  ASSERT_TRUE(WaitForServiceState(service.name(), SERVICE_STOPPED, kPatienceMs))
      << "did not finish";
  std::vector<std::string> lines = logLines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kLines));
  for (int i = 0; i < kLines; ++i) {
    std::string expected = std::to_string(i) + (i % 2 == 0 ? " out" : " err");
    ASSERT_EQ(lines[i], expected) << "line " << i;
  }
  EXPECT_EQ(installation.tree().ReadFile("logs/zandrel-err.log"), "");
}

}  // namespace
