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
    StopAndAwait(service);
    std::vector<std::string> lines = Lines(installation.tree().ReadFile("bin/environment.txt"));
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  void StopAndAwait(ScopedService& service) {
    EXPECT_TRUE(SendStopControl(service.name(), kPatienceMs));
    ASSERT_TRUE(WaitForServiceState(service.name(), SERVICE_STOPPED, kPatienceMs))
        << "did not finish";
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

  ASSERT_TRUE(WriteRegistryMultiString(service.KeyPath(), "ServerEnvironment",
                                       {"FOO=bar", "PATH=C:\\x;%PATH%", "TMP="}));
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
    ASSERT_TRUE(WriteRegistryMultiString(service.KeyPath(), "ExitActions", {"0=stop", "42=fail"}));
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
  ASSERT_NO_FATAL_FAILURE(StopAndAwait(service));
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
  ASSERT_NO_FATAL_FAILURE(StopAndAwait(service));
  std::vector<std::string> lines = logLines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kLines));
  for (int i = 0; i < kLines; ++i) {
    std::string expected = std::to_string(i) + (i % 2 == 0 ? " out" : " err");
    ASSERT_EQ(lines[i], expected) << "line " << i;
  }
  EXPECT_EQ(installation.tree().ReadFile("logs/zandrel-err.log"), "");
}

// "<bin>\zandrel.exe" -hook <name> <words>: the scripted stand-in as a hook.
std::string HookCommand(ScriptedInstallation& installation, const std::string& words) {
  return "\"" + installation.tree().Path("bin/zandrel.exe") + "\" -hook " + words;
}

// The process ids hooks.txt records with |kind| ("hook", "hook-grandchild", "hook-end").
std::vector<DWORD> HookRecords(ScriptedInstallation& installation, const std::string& kind) {
  std::vector<DWORD> ids;
  for (const std::string& line : Lines(installation.tree().ReadFile("bin/hooks.txt"))) {
    if (line.rfind(kind + " ", 0) != 0) continue;
    ids.push_back(std::stoul(line.substr(line.rfind(' ') + 1)));
  }
  return ids;
}

// A pre-start hook that starts a grandchild and sleeps past HookTimeout (2 s) is ended with
// its tree; the start fails with the event naming the hook, how it ended and its output's
// last line; the back-off applies (1 s, then the give-up at RestartLimit 2), and no launcher
// starts. Its output is in the out log between the wrapper's lines.
TEST_F(LifecycleTest, AHangingPreStartHookIsEndedWithItsTreeAndCountsForTheBackOff) {
  ScriptedInstallation installation({"start until-stop"});
  ASSERT_TRUE(installation.scripted());
  ScopedService service(installation, "HookHang");
  ASSERT_TRUE(service.installed());
  ASSERT_TRUE(WriteRegistryString(
      service.KeyPath(), "PreStartCommand",
      HookCommand(installation, "pre grandchild say waiting-for-the-database sleep 600000")));
  ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "HookTimeout", 2));
  ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "RestartDelay", 1));
  ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "RestartLimit", 2));
  ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "LogWrapperLines", 1));
  ASSERT_NO_FATAL_FAILURE(RunUntilStopped(service));

  SERVICE_STATUS status = {};
  ASSERT_TRUE(QueryStatus(service.name(), &status));
  EXPECT_EQ(status.dwWin32ExitCode, kServiceSpecific);
  EXPECT_EQ(status.dwServiceSpecificExitCode, 3u) << "gave up after two failed starts";
  ASSERT_TRUE(trace.WaitForEvent(service.name(), kEventRestartGaveUp, 10000));
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  std::vector<TracedEvent> failed = WithId(events, kEventPreStartHookFailed);
  ASSERT_EQ(failed.size(), 2u) << Describe(events);
  EXPECT_EQ(failed[0].strings, (std::vector<std::string>{service.name(), "PreStartCommand",
                                                          "timed out after 2 s",
                                                          "waiting-for-the-database"}));
  EXPECT_EQ(failed[0].type, 1u);
  ASSERT_EQ(WithId(events, kEventRestartDelayed).size(), 1u) << Describe(events);
  EXPECT_TRUE(installation.Launches().empty()) << "no launcher started";

  // Both runs of the hook and both grandchildren ended; none reached its own end.
  std::vector<DWORD> started = HookRecords(installation, "hook");
  std::vector<DWORD> grandchildren = HookRecords(installation, "hook-grandchild");
  ASSERT_EQ(started.size(), 2u);
  ASSERT_EQ(grandchildren.size(), 2u);
  EXPECT_TRUE(HookRecords(installation, "hook-end").empty());
  for (DWORD id : grandchildren) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr) continue;  // gone, and its id not yet given again
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0) << "grandchild " << id << " runs";
    CloseHandle(process);
  }

  std::vector<std::string> log = Lines(installation.tree().ReadFile("logs/zandrel-out.log"));
  std::vector<std::string> hookLines;
  for (const std::string& line : log) {
    if (Contains(line, "hook PreStartCommand") || line == "waiting-for-the-database") {
      hookLines.push_back(line.substr(0, line.find(':')));
    }
  }
  const std::vector<std::string> once = {"[zandrelsvc] hook PreStartCommand started",
                                         "waiting-for-the-database",
                                         "[zandrelsvc] hook PreStartCommand ended"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(hookLines, twice);
}

// Each hook in its place against the wrapper's lines: pre-start before the launcher starts,
// post-start after its start event, pre-stop before the stop command, post-stop after the
// launcher ended; a failing post-start hook is reported and the service runs on.
TEST_F(LifecycleTest, EveryHookRunsInItsPlaceBetweenTheWrapperLines) {
  ScriptedInstallation installation({"start until-stop"});
  ASSERT_TRUE(installation.scripted());
  ScopedService service(installation, "HookOrder");
  ASSERT_TRUE(service.installed());
  const char* hooks[][2] = {{"PreStartCommand", "pre say pre-start"},
                            {"PostStartCommand", "post say post-start code 4"},
                            {"PreStopCommand", "prestop say pre-stop"},
                            {"PostStopCommand", "poststop say post-stop"}};
  for (const auto& hook : hooks) {
    ASSERT_TRUE(WriteRegistryString(service.KeyPath(), hook[0], HookCommand(installation, hook[1])));
  }
  ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "LogWrapperLines", 1));
  ASSERT_TRUE(StartServiceSerialised(service.name()));
  ASSERT_TRUE(WaitUntil([&] { return HookRecords(installation, "hook-end").size() >= 2; }))
      << "did not finish";
  ASSERT_TRUE(WaitForServiceState(service.name(), SERVICE_RUNNING, kPatienceMs));
  ASSERT_NO_FATAL_FAILURE(StopAndAwait(service));
  SERVICE_STATUS status = {};
  ASSERT_TRUE(QueryStatus(service.name(), &status));
  EXPECT_EQ(status.dwWin32ExitCode, 0u);

  std::vector<std::string> order;
  for (const std::string& line : Lines(installation.tree().ReadFile("logs/zandrel-out.log"))) {
    for (const char* mark : {"hook ", "launcher started", "start event seen", "stop asked for",
                             "stop command ended", "pre-start", "post-start", "pre-stop",
                             "post-stop"}) {
      if (Contains(line, mark)) {
        order.push_back(line.substr(0, line.find(':')));
        break;
      }
    }
  }
  const std::vector<std::string> expected = {
      "[zandrelsvc] hook PreStartCommand started",  "pre-start",
      "[zandrelsvc] hook PreStartCommand ended",    "[zandrelsvc] launcher started",
      "[zandrelsvc] start event seen",              "[zandrelsvc] hook PostStartCommand started",
      "post-start",                                 "[zandrelsvc] hook PostStartCommand ended",
      "[zandrelsvc] stop asked for",                "[zandrelsvc] hook PreStopCommand started",
      "pre-stop",                                   "[zandrelsvc] hook PreStopCommand ended",
      "[zandrelsvc] stop command ended",            "[zandrelsvc] hook PostStopCommand started",
      "post-stop",                                  "[zandrelsvc] hook PostStopCommand ended"};
  EXPECT_EQ(order, expected);
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  std::vector<TracedEvent> failed = WithId(events, kEventHookFailed);
  ASSERT_EQ(failed.size(), 1u) << Describe(events);
  EXPECT_EQ(failed[0].strings, (std::vector<std::string>{service.name(), "PostStartCommand",
                                                          "exit code 4", "post-start"}));
}

// ProcessPriority and CpuAffinity as the launcher reads them of itself; a mask beyond the
// machine's processors is refused with its event and the launcher runs on every processor.
TEST_F(LifecycleTest, TheLauncherRunsAtItsPriorityOnItsProcessors) {
  const struct {
    const char* tag;
    const char* priority;
    DWORD affinity;
    unsigned long long priorityClass;
    bool refused;
  } cases[] = {
      {"PrioLow", "below_normal", 1, BELOW_NORMAL_PRIORITY_CLASS, false},
      {"PrioHigh", "HIGH", 0x80000000u, HIGH_PRIORITY_CLASS, true},
  };
  DWORD_PTR ownMask = 0, systemMask = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &ownMask, &systemMask));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    if (c.refused && (systemMask & c.affinity) != 0) GTEST_SKIP() << "a machine of 32 processors";
    ScriptedInstallation installation({"start placement until-stop"});
    ASSERT_TRUE(installation.scripted());
    ScopedService service(installation, c.tag);
    ASSERT_TRUE(service.installed());
    ASSERT_TRUE(WriteRegistryString(service.KeyPath(), "ProcessPriority", c.priority));
    ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "CpuAffinity", c.affinity));
    ASSERT_TRUE(StartServiceSerialised(service.name()));
    std::string placement;
    ASSERT_TRUE(WaitUntil([&] {
      for (const std::string& line : Lines(installation.tree().ReadFile("bin/launches.txt"))) {
        if (line.rfind("placement ", 0) == 0) placement = line;
      }
      return !placement.empty();
    })) << "did not finish";
    ASSERT_NO_FATAL_FAILURE(StopAndAwait(service));
    std::vector<std::string> words;
    for (size_t at = 0, blank; at != std::string::npos; at = blank == std::string::npos ? blank : blank + 1) {
      blank = placement.find(' ', at);
      words.push_back(placement.substr(at, blank == std::string::npos ? blank : blank - at));
    }
    ASSERT_EQ(words.size(), 4u) << placement;
    EXPECT_EQ(std::stoull(words[2]), c.priorityClass) << placement;
    unsigned long long mask = std::stoull(words[3]);
    printf("%s: priority class %s, affinity mask 0x%llx (machine 0x%llx)\n", c.tag,
           words[2].c_str(), mask, static_cast<unsigned long long>(systemMask));
    std::vector<TracedEvent> refused = WithId(trace.EventsOf(service.name()), kEventCpuAffinityRefused);
    EXPECT_EQ(refused.size(), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_EQ(refused[0].strings[1], "0x80000000");
      // Not applied: the launcher keeps the processors it inherits, which are the machine's
      // unless the whole run was pinned to some (taskset on the host).
      EXPECT_TRUE(mask == static_cast<unsigned long long>(systemMask) ||
                  mask == static_cast<unsigned long long>(ownMask))
          << "the processors it inherits: 0x" << std::hex << mask;
    }
  }
}

// LogDirectory on another folder, not there yet: both logs and the status file go there,
// made at the start, and nothing into logs beside bin.
TEST_F(LifecycleTest, LogDirectoryTakesBothLogsToAnotherFolder) {
  ScriptedInstallation installation({"start interleave 4 until-stop"});
  ASSERT_TRUE(installation.scripted());
  ScopedService service(installation, "LogDir");
  ASSERT_TRUE(service.installed());
  ASSERT_TRUE(WriteRegistryString(service.KeyPath(), "LogDirectory",
                                  installation.tree().Path("elsewhere/server logs")));
  ASSERT_TRUE(StartServiceSerialised(service.name()));
  auto lines = [&](const char* log) {
    return Lines(installation.tree().ReadFile(std::string("elsewhere/server logs/") + log));
  };
  ASSERT_TRUE(WaitUntil([&] {
    return lines("zandrel-out.log").size() >= 2 && lines("zandrel-err.log").size() >= 2;
  })) << "did not finish";
  ASSERT_NO_FATAL_FAILURE(StopAndAwait(service));
  EXPECT_EQ(lines("zandrel-out.log"), (std::vector<std::string>{"0 out", "2 out"}));
  EXPECT_EQ(lines("zandrel-err.log"), (std::vector<std::string>{"1 err", "3 err"}));
  EXPECT_FALSE(installation.tree().Exists("logs/zandrel-out.log"));
  EXPECT_FALSE(installation.tree().Exists("logs/zandrel-err.log"));
  // The status file that zandrelctl status reads goes there too.
  EXPECT_TRUE(installation.tree().Exists("elsewhere/server logs/" + service.name() + ".status"));
  EXPECT_FALSE(installation.tree().Exists("logs/" + service.name() + ".status"));
}

// JobMemoryLimitMB under Wine, which accepts a job's memory limit and never enforces it: the
// launcher is still placed in its job (no containment warning) and runs until the stop.
TEST_F(LifecycleTest, AJobMemoryLimitLeavesTheLauncherInItsJob) {
  ScriptedInstallation installation({"start until-stop"});
  ASSERT_TRUE(installation.scripted());
  ScopedService service(installation, "MemLimit");
  ASSERT_TRUE(service.installed());
  ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "JobMemoryLimitMB", 256));
  ASSERT_TRUE(StartServiceSerialised(service.name()));
  ASSERT_TRUE(WaitForServiceState(service.name(), SERVICE_RUNNING, kPatienceMs))
      << "did not finish";
  ASSERT_NO_FATAL_FAILURE(StopAndAwait(service));
  SERVICE_STATUS status = {};
  ASSERT_TRUE(QueryStatus(service.name(), &status));
  EXPECT_EQ(status.dwWin32ExitCode, 0u);
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  EXPECT_TRUE(WithId(events, kEventContainmentFailed).empty()) << Describe(events);
  EXPECT_TRUE(WithId(events, kEventJobMemoryLimitReached).empty()) << Describe(events);
  EXPECT_EQ(installation.Launches().size(), 1u);
}

// While a pre-start hook runs (here 5 s) the service reports start pending with a check
// point that rises; the launcher starts once it has ended.
TEST_F(LifecycleTest, APreStartHookKeepsTheServiceStartPendingWithRisingCheckPoints) {
  ScriptedInstallation installation({"start until-stop"});
  ASSERT_TRUE(installation.scripted());
  ScopedService service(installation, "HookPend");
  ASSERT_TRUE(service.installed());
  ASSERT_TRUE(WriteRegistryString(service.KeyPath(), "PreStartCommand",
                                  HookCommand(installation, "pre sleep 5000")));
  std::vector<SeenStatus> seen;
  {
    StatusRecorder recorder(service.name());
    ASSERT_TRUE(StartServiceSerialised(service.name()));
    ASSERT_TRUE(WaitForServiceState(service.name(), SERVICE_RUNNING, kPatienceMs))
        << "did not finish";
    seen = recorder.Seen();
  }
  ASSERT_NO_FATAL_FAILURE(StopAndAwait(service));
  std::vector<DWORD> checkPoints;
  for (const SeenStatus& s : seen) {
    if (s.state == SERVICE_START_PENDING) checkPoints.push_back(s.checkPoint);
  }
  ASSERT_GE(checkPoints.size(), 3u) << Describe(seen);
  for (size_t i = 1; i < checkPoints.size(); ++i) {
    EXPECT_GT(checkPoints[i], checkPoints[i - 1]) << Describe(seen);
  }
  EXPECT_EQ(HookRecords(installation, "hook-end").size(), 1u);
  EXPECT_EQ(installation.Launches().size(), 1u);
}

}  // namespace
