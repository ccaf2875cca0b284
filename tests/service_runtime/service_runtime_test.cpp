// zandrelsvc under Wine's service manager, supervising the real launcher with the test
// Java runtime (and the recording stand-in where the command lines matter): the start
// and stop, the exit codes before and after the start event, restarts, NoRestart, both
// time-outs, the status reports the manager saw and the events the service wrote.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "service/common/event_ids.h"
#include "tests/service_runtime/runtime_test_support.h"
#include "testsupport/fixtures/net.h"
#include "testsupport/fixtures/patience.h"

namespace {

// A handle to a process, opened while it runs so that its exit code can be read later.
class WatchedProcess {
 public:
  // SYNCHRONIZE is what WaitForEnd needs and PROCESS_QUERY_INFORMATION what ExitCode needs. An id
  // of 0, as for a service with no process, makes OpenProcess fail and leaves the handle null, so
  // valid() has to be checked before the other calls. While the handle is open, Windows keeps the
  // process object, and with it the exit code, after the process has ended.
  explicit WatchedProcess(DWORD id)
      : handle_(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, id)) {}
  ~WatchedProcess() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  bool valid() const { return handle_ != nullptr; }
  // False means a time-out or a failed wait alike; the two are not told apart.
  bool WaitForEnd(DWORD timeoutMs) { return WaitForSingleObject(handle_, timeoutMs) == WAIT_OBJECT_0; }
  // Meaningful only after WaitForEnd has returned true: for a process still running, Windows hands
  // back STILL_ACTIVE (259) instead of an exit code. If the query itself fails, the result stays
  // 0.
  DWORD ExitCode() {
    DWORD code = 0;
    GetExitCodeProcess(handle_, &code);
    return code;
  }

 private:
  HANDLE handle_;
};

// What the wrapper reported, from its first report on: before it, the recorder sees the
// manager's own state of a service that is being started.
std::vector<SeenStatus> FromFirstReport(const std::vector<SeenStatus>& seen) {
  for (size_t i = 0; i < seen.size(); ++i) {
    // Both conditions are needed: the state alone would also match what the manager shows before
    // the wrapper has reported. A restart's pending report carries a higher check point, so the
    // match is the first start.
    if (seen[i].state == SERVICE_START_PENDING && seen[i].checkPoint == 1) {
      return std::vector<SeenStatus>(seen.begin() + static_cast<long>(i), seen.end());
    }
  }
  // With no first report the result is empty, which callers must treat as a failure: a loop over
  // it would check nothing.
  return {};
}

// GoogleTest builds a new fixture for each test, so the trace and the installation are never
// shared between tests. A ScopedService declared in a test body is destroyed before both of them.
class ServiceRuntimeTest : public testing::Test {
 protected:
  void SetUp() override {
    // A skip or a fatal failure in SetUp keeps the test body from running, so the bodies can rely
    // on a working trace and a ready installation.
    if (!trace.available()) GTEST_SKIP() << "run through run_in_service_prefix.sh";
    ASSERT_TRUE(installation.ready());
  }

  // The launcher the service runs now; waits up to |timeoutMs| for one (0: none came).
  DWORD WaitForLauncher(const std::string& name, unsigned timeoutMs = kPatienceMs) {
    DWORD launcher = 0;
    // The result of the wait is ignored on purpose, since a launcher still 0 already says that
    // none came. The wrapper's process id is looked up again on every poll, because the service
    // may not have a process yet at the first one.
    WaitUntil([&] {
      DWORD wrapper = ServiceProcessId(name);
      std::vector<DWORD> launchers =
          wrapper != 0 ? ChildProcesses(wrapper, "zandrel.exe") : std::vector<DWORD>();
      launcher = launchers.empty() ? 0 : launchers.front();
      return launcher != 0;
    }, timeoutMs, 50);
    return launcher;
  }

  // Waits until |recorder| has seen the service stopped, so that its record is complete.
  static void AwaitStoppedSeen(StatusRecorder& recorder) {
    // A fatal assertion in a helper leaves only the helper. The calling test goes on with the
    // incomplete record, and its own checks on the last state then fail as well.
    ASSERT_TRUE(WaitUntil([&] {
      std::vector<SeenStatus> seen = recorder.Seen();
      return !seen.empty() && seen.back().state == SERVICE_STOPPED;
    })) << "the recorder never saw the service stopped\n" << Describe(recorder.Seen());
  }

  // A failed query marks the test as failed but does not end it. The caller then gets a zeroed
  // status, whose state 0 equals none of the SERVICE_ states.
  SERVICE_STATUS Status(const std::string& name) {
    SERVICE_STATUS status = {};
    EXPECT_TRUE(QueryStatus(name, &status));
    return status;
  }

  EventTrace trace;
  Installation installation;
};

TEST_F(ServiceRuntimeTest, StartsRunsServesAndStopsThroughTheLaunchersStopCommand) {
  ScopedService service(installation, "Main");
  ASSERT_TRUE(service.installed());
  ProcessResult started;
  {
    // The lock covers the start alone and is released at the end of the block, before the status
    // queries and the stop. The other tests go through StartServiceSerialised; this one needs the
    // wrapper's own -start and its printed answer.
    ServiceStartLock lock;
    started = RunWrapper(installation.Wrapper(), {"-start", service.name()});
  }
  EXPECT_EQ(started.exitCode, 0u) << started.out;
  EXPECT_TRUE(Contains(started.out, "The " + service.name() + " display service was started."))
      << started.out;
  SERVICE_STATUS status = Status(service.name());
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
  // The value is SERVICE_ACCEPT_STOP (1) plus SERVICE_ACCEPT_SHUTDOWN (4).
  EXPECT_EQ(status.dwControlsAccepted, 5u);
  // The process id must be taken while the launcher runs; it is compared further down with the
  // second string of the running event.
  DWORD launcher = WaitForLauncher(service.name(), kPatienceMs);
  ASSERT_NE(launcher, 0u);
  EXPECT_TRUE(Contains(HttpGet(installation.httpPort()), "HTTP/1.")) << "the server answers";

  ProcessResult state = RunWrapper(installation.Wrapper(), {"-status", service.name()});
  EXPECT_EQ(state.exitCode, 0u);
  EXPECT_EQ(state.out, "The " + service.name() + " display service is running.\n");

  ProcessResult stopped = RunWrapper(installation.Wrapper(), {"-stop", service.name()});
  EXPECT_EQ(stopped.exitCode, 0u);
  // The state is awaited on its own, so the test does not depend on whether -stop returns before
  // or after the service has stopped.
  ASSERT_TRUE(WaitForServiceState(service.name(), SERVICE_STOPPED, kPatienceMs));
  status = Status(service.name());
  EXPECT_EQ(status.dwWin32ExitCode, 0u);
  EXPECT_EQ(status.dwServiceSpecificExitCode, 0u);
  EXPECT_TRUE(WaitForPort(installation.httpPort(), kPatienceMs, false)) << "the server ended";

  // The event list is a snapshot. It is read once the stopped event has arrived, so that the
  // checks for absent failure events cover the whole run and not just its beginning.
  ASSERT_TRUE(trace.WaitForEvent(service.name(), kEventServiceStopped, kPatienceMs));
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  std::vector<TracedEvent> running = WithId(events, kEventServiceRunning);
  ASSERT_EQ(running.size(), 1u) << Describe(events);
  // Event types are the Windows ones: 4 is information, 2 a warning and 1 an error.
  EXPECT_EQ(running[0].type, 4u);
  EXPECT_EQ(running[0].strings, (std::vector<std::string>{service.name(), std::to_string(launcher)}));
  std::vector<TracedEvent> stoppedEvents = WithId(events, kEventServiceStopped);
  ASSERT_EQ(stoppedEvents.size(), 1u) << Describe(events);
  EXPECT_EQ(stoppedEvents[0].type, 4u);
  EXPECT_EQ(stoppedEvents[0].strings, std::vector<std::string>{service.name()});
  EXPECT_TRUE(WithId(events, kEventLauncherTerminated).empty()) << Describe(events);
  EXPECT_TRUE(WithId(events, kEventLauncherFailed).empty()) << Describe(events);
}

// One case: the code the test Java runtime is told to exit with, the service-specific code the
// manager must then show, and the event that must be written.
struct EarlyEnd {
  uint32_t exitCode;
  uint32_t specificExitCode;
  uint32_t eventId;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class EarlyEndTest : public ServiceRuntimeTest, public testing::WithParamInterface<EarlyEnd> {};

TEST_P(EarlyEndTest, ALauncherEndingBeforeItsStartEventStopsTheService) {
  const EarlyEnd& end = GetParam();
  // Without zandrel.test.exitAfterStartMs, which the later tests add, the launcher ends before its
  // start event. For the case 10 the argument is "-Dzandrel.test.exitCode=10" and the service's
  // name is made from "Early10".
  installation.SetJavaArgs("-Dzandrel.test.exitCode=" + std::to_string(end.exitCode));
  ScopedService service(installation, "Early" + std::to_string(end.exitCode));
  ASSERT_TRUE(service.installed());
  ASSERT_TRUE(StartServiceSerialised(service.name()));
  ASSERT_TRUE(WaitForServiceState(service.name(), SERVICE_STOPPED, kPatienceMs));
  SERVICE_STATUS status = Status(service.name());
  // 1066 is ERROR_SERVICE_SPECIFIC_ERROR, the value that tells the manager to look at
  // dwServiceSpecificExitCode.
  EXPECT_EQ(status.dwWin32ExitCode, 1066u);
  EXPECT_EQ(status.dwServiceSpecificExitCode, end.specificExitCode);
  ASSERT_TRUE(trace.WaitForEvent(service.name(), end.eventId, kPatienceMs))
      << Describe(trace.EventsOf(service.name()));
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  std::vector<TracedEvent> found = WithId(events, end.eventId);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].type, 1u);
  EXPECT_EQ(found[0].strings, std::vector<std::string>{service.name()});
  // The missing running event confirms that the launcher really ended before its start event,
  // which is the case under test.
  EXPECT_TRUE(WithId(events, kEventServiceRunning).empty()) << Describe(events);
  EXPECT_TRUE(WithId(events, kEventLauncherRestarted).empty()) << "never restarted";
}

// Exit codes 10 and 50 have an event and a specific code of their own. The rest share code 2 and
// the ended-early event, and 0 is among them: before the start event even a clean exit counts as a
// failure. 727727 is not passed through here either, unlike once the launcher is running.
INSTANTIATE_TEST_SUITE_P(ExitCodes, EarlyEndTest,
                         testing::Values(EarlyEnd{10, 4, kEventLauncherExit10},
                                         EarlyEnd{50, 1, kEventLauncherExit50},
                                         EarlyEnd{727727, 2, kEventLauncherEndedEarly},
                                         EarlyEnd{0, 2, kEventLauncherEndedEarly},
                                         EarlyEnd{3, 2, kEventLauncherEndedEarly}),
                         [](const testing::TestParamInfo<EarlyEnd>& info) {
                           // GoogleTest needs these names to be unique and free of punctuation,
                           // which the exit codes give, as in "Exit727727".
                           return "Exit" + std::to_string(info.param.exitCode);
                         });

TEST_F(ServiceRuntimeTest, ALauncherEndingWith727727OnceRunningIsNeverRestarted) {
  // The delay of 1500 ms lets the start event come first, so the same exit code now meets a
  // running service.
  installation.SetJavaArgs("-Dzandrel.test.exitCode=727727 -Dzandrel.test.exitAfterStartMs=1500");
  ScopedService service(installation, "After727727");
  ASSERT_TRUE(service.installed());
  ASSERT_TRUE(StartServiceSerialised(service.name()));
  // The wrapper is opened right after the start, while it still has a launcher to supervise; later
  // its process id could no longer be looked up.
  WatchedProcess wrapper(ServiceProcessId(service.name()));
  ASSERT_TRUE(wrapper.valid());
  ASSERT_TRUE(trace.WaitForEvent(service.name(), kEventServiceRunning, kPatienceMs));
  ASSERT_TRUE(WaitForServiceState(service.name(), SERVICE_STOPPED, kPatienceMs));
  SERVICE_STATUS status = Status(service.name());
  EXPECT_EQ(status.dwWin32ExitCode, 1066u);
  // Once running, the launcher's own exit code becomes the specific code. Before the start event
  // the same 727727 is reported as 2.
  EXPECT_EQ(status.dwServiceSpecificExitCode, 727727u);
  ASSERT_TRUE(trace.WaitForEvent(service.name(), kEventLauncherFailed, kPatienceMs));
  // Once the wrapper has gone, no restart can come any more.
  ASSERT_TRUE(wrapper.WaitForEnd(kPatienceMs)) << "the wrapper did not finish";
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  EXPECT_EQ(WithId(events, kEventServiceRunning).size(), 1u) << Describe(events);
  EXPECT_EQ(WithId(events, kEventLauncherFailed).size(), 1u) << Describe(events);
  EXPECT_TRUE(WithId(events, kEventLauncherRestarted).empty()) << Describe(events);
}

// A launcher that ends with 0 once running is started again, with the start reports,
// check points and accepted controls the manager shows.
TEST_F(ServiceRuntimeTest, ALauncherEndingOnceRunningIsRestartedWithFreshStartReports) {
  // The restarted launcher gets the same arguments and ends after 4000 ms too, so further restarts
  // may come before the stop. That is why the counts below are lower bounds.
  installation.SetJavaArgs("-Dzandrel.test.exitCode=0 -Dzandrel.test.exitAfterStartMs=4000");
  ScopedService service(installation, "Restart");
  ASSERT_TRUE(service.installed());
  std::vector<SeenStatus> seen;
  {
    // The recorder has to exist before the start, or the first report with check point 1 could be
    // missed and FromFirstReport would return nothing.
    StatusRecorder recorder(service.name());
    ASSERT_TRUE(StartServiceSerialised(service.name()));
    ASSERT_TRUE(trace.WaitForEvent(service.name(), kEventLauncherRestarted, kPatienceMs))
        << Describe(trace.EventsOf(service.name()));
    ASSERT_TRUE(WaitUntil([&] {
      return WithId(trace.EventsOf(service.name()), kEventServiceRunning).size() >= 2;
    })) << "the restarted launcher did not come up\n" << Describe(trace.EventsOf(service.name()));
    // The stop must not come before the recorder has seen the second running state: the
    // running event follows that report at once, and a poll of the manager can take longer.
    ASSERT_TRUE(WaitUntil([&] {
      size_t running = 0;
      for (const SeenStatus& s : FromFirstReport(recorder.Seen())) {
        running += s.state == SERVICE_RUNNING ? 1 : 0;
      }
      return running >= 2;
    })) << "the recorder did not see the restarted launcher running\n" << Describe(recorder.Seen());
    ASSERT_TRUE(SendStopControl(service.name(), kPatienceMs));
    ASSERT_TRUE(WaitForServiceState(service.name(), SERVICE_STOPPED, kPatienceMs));
    // WaitForServiceState asks the manager by itself, so it may see the stop before the recorder
    // does. Copying the record without this wait could lose the final state.
    AwaitStoppedSeen(recorder);
    seen = FromFirstReport(recorder.Seen());
  }
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  std::vector<TracedEvent> running = WithId(events, kEventServiceRunning);
  ASSERT_GE(running.size(), 2u) << Describe(events);
  // The second string is the launcher's process id, so two different values show a new process and
  // not a repeated event.
  EXPECT_NE(running[0].strings[1], running[1].strings[1]) << "a second launcher process";
  std::vector<TracedEvent> restarted = WithId(events, kEventLauncherRestarted);
  ASSERT_GE(restarted.size(), 1u);
  EXPECT_EQ(restarted[0].type, 2u);
  EXPECT_EQ(restarted[0].strings, std::vector<std::string>{service.name()});

  // The start, running, the restart's start and running again, as the manager showed them.
  ASSERT_GE(seen.size(), 4u) << Describe(seen);
  // In each row the second value is the accepted controls and the last two are the check point and
  // the wait hint. A pending start accepts no control. The restart goes on with check point 2
  // instead of beginning again at 1.
  const SeenStatus expected[] = {
      {SERVICE_START_PENDING, 0, 0, 0, 1, 20000},
      {SERVICE_RUNNING, 5, 0, 0, 0, 0},
      {SERVICE_START_PENDING, 0, 0, 0, 2, 20000},
      {SERVICE_RUNNING, 5, 0, 0, 0, 0},
  };
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(seen[i] == expected[i]) << i << "\n" << Describe(seen);
  // Every later pending report has a check point of its own; stop reports accept stop.
  DWORD lastCheckPoint = 2;
  // Further restarts and the stop are checked by rule, as their number depends on timing. After
  // the restart's 2, a pending report with 3 passes and raises the bound, so the next one needs at
  // least 4. Running and stopped reports carry 0 and are skipped before the bound is touched, or
  // they would reset it.
  for (size_t i = 4; i < seen.size(); ++i) {
    if (seen[i].state == SERVICE_RUNNING || seen[i].state == SERVICE_STOPPED) {
      EXPECT_EQ(seen[i].checkPoint, 0u) << Describe(seen);
      continue;
    }
    EXPECT_GT(seen[i].checkPoint, lastCheckPoint) << Describe(seen);
    lastCheckPoint = seen[i].checkPoint;
    EXPECT_EQ(seen[i].controls, seen[i].state == SERVICE_START_PENDING ? 0u : 5u) << Describe(seen);
  }
  EXPECT_EQ(seen.back().state, static_cast<DWORD>(SERVICE_STOPPED)) << Describe(seen);
  EXPECT_EQ(seen.back().controls, 5u);
}

TEST_F(ServiceRuntimeTest, NoRestartEndsTheWrapperAfterAStopPendingReport) {
  installation.SetJavaArgs("-Dzandrel.test.exitCode=0 -Dzandrel.test.exitAfterStartMs=1500");
  ScopedService service(installation, "NoRestart");
  ASSERT_TRUE(service.installed());
  // The value goes into the installed service's key before the start, so that the wrapper finds it
  // there when the launcher ends.
  ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "NoRestart", 1));
  std::vector<SeenStatus> seen;
  {
    StatusRecorder recorder(service.name());
    ASSERT_TRUE(StartServiceSerialised(service.name()));
    DWORD wrapperId = ServiceProcessId(service.name());
    ASSERT_NE(wrapperId, 0u);
    WatchedProcess wrapper(wrapperId);
    ASSERT_TRUE(wrapper.valid());
    // The test waits for the process and not for a stopped state, because the wrapper's last
    // report here is stop pending and it exits with code 1.
    ASSERT_TRUE(wrapper.WaitForEnd(kPatienceMs));
    EXPECT_EQ(wrapper.ExitCode(), 1u);
    // The recorder polls, so it gets a moment to take in the last states before its record is
    // copied.
    Sleep(100);
    seen = FromFirstReport(recorder.Seen());
  }
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  std::vector<TracedEvent> noRestart = WithId(events, kEventNoRestart);
  ASSERT_EQ(noRestart.size(), 1u) << Describe(events);
  EXPECT_EQ(noRestart[0].type, 4u);
  EXPECT_EQ(noRestart[0].strings, std::vector<std::string>{service.name()});
  EXPECT_EQ(WithId(events, kEventServiceRunning).size(), 1u);
  EXPECT_TRUE(WithId(events, kEventLauncherRestarted).empty());
  // The wrapper's last report is stop pending with wait hint 0; what the manager shows
  // after the process has gone is its own.
  bool sawStopPending = false;
  // The flag is needed because the loop would pass without checking anything if no stop pending
  // report had been seen.
  for (const SeenStatus& s : seen) {
    if (s.state == SERVICE_STOP_PENDING) {
      sawStopPending = true;
      EXPECT_EQ(s.waitHint, 0u);
      EXPECT_EQ(s.controls, 5u);
    }
  }
  EXPECT_TRUE(sawStopPending) << Describe(seen) << Describe(events);
}

// The recording stand-in writes down both command lines the service ran it with.
TEST_F(ServiceRuntimeTest, BothCommandLinesUnderTheManager) {
  // This test uses an installation of its own in place of the fixture's. It is declared before the
  // service, so the service is destroyed first.
  Installation recording(LauncherKind::kRecording);
  ASSERT_TRUE(recording.ready());
  ScopedService service(recording, "Lines");
  ASSERT_TRUE(service.installed());
  // Tabs separate the arguments, and the double tab makes an empty one, which must leave no gap in
  // the command line. The user name and password are held back from the start line and appear only
  // at the end of the stop line.
  ASSERT_TRUE(WriteRegistryString(service.KeyPath(), "Parameters",
                                  "-Xmx64m\t-username\tadmin\t-password\tsecret\t\t-Dk=v"));
  // Arguments given with the start follow those from "Parameters" and belong to that start alone;
  // the stop line must not contain them.
  ASSERT_TRUE(StartServiceSerialised(service.name(), {"-Dextra=1", "console"}));
  ASSERT_TRUE(WaitForServiceState(service.name(), SERVICE_RUNNING, kPatienceMs));
  ASSERT_TRUE(SendStopControl(service.name(), kPatienceMs));
  ASSERT_TRUE(WaitForServiceState(service.name(), SERVICE_STOPPED, kPatienceMs));
  SERVICE_STATUS status = Status(service.name());
  EXPECT_EQ(status.dwWin32ExitCode, 0u);

  std::vector<std::string> lines = Lines(recording.RecordedLaunches());
  // Each launch is recorded as three lines, the second being its command line and the third its
  // working directory. Six lines therefore mean one start (0 to 2) and one stop (3 to 5).
  ASSERT_EQ(lines.size(), 6u) << recording.RecordedLaunches();
  EXPECT_EQ(lines[1], "cmdline zandrel.exe -Xmx64m -Dk=v -Dextra=1 console -nohup -ntservice \"" +
                          service.name() + "-StartEvent\" -startByNTService ");
  // Windows paths ignore case, so the directory may be recorded in a different spelling.
  EXPECT_EQ(_stricmp(lines[2].c_str(), ("cwd " + recording.BinDirectory()).c_str()), 0) << lines[2];
  // The comparison is exact, including the two spaces after -stop when credentials follow and the
  // trailing space of the start line.
  EXPECT_EQ(lines[4], "cmdline zandrel.exe -Xmx64m -Dk=v -nohup -stop  -username admin -password secret");
  EXPECT_EQ(_stricmp(lines[5].c_str(), ("cwd " + recording.BinDirectory()).c_str()), 0) << lines[5];

  // The password reaches no event; a captured log, if any, neither.
  ASSERT_TRUE(trace.WaitForEvent(service.name(), kEventServiceStopped, kPatienceMs));
  // The stop command is the one that carries the password, so the events are searched only after
  // the stopped event is in.
  for (const TracedEvent& event : trace.EventsOf(service.name())) {
    for (const std::string& text : event.strings) EXPECT_FALSE(Contains(text, "secret")) << text;
  }
  for (const char* log : {"logs/zandrel-out.log", "logs/zandrel-err.log"}) {
    EXPECT_FALSE(Contains(recording.tree().ReadFile(log), "secret")) << log;
  }
  // Under the manager the launcher's output goes to the capture pipes, not to a console
  // of its own: when the capture keeps logs, its line is there.
  if (recording.tree().Exists("logs/zandrel-out.log")) {
    EXPECT_TRUE(Contains(recording.tree().ReadFile("logs/zandrel-out.log"),
                         "recording launcher started"));
  }
}

// A "Parameters" value longer than its 4196 bytes is left out whole, and a warning says so
// at the launcher's start (not again at its stop).
TEST_F(ServiceRuntimeTest, ParametersTooLongAreLeftOutWithAWarning) {
  Installation recording(LauncherKind::kRecording);
  ASSERT_TRUE(recording.ready());
  ScopedService service(recording, "LongParams");
  ASSERT_TRUE(service.installed());
  std::string parameters = "-Xmx64m\t-username\tadmin\t-password\tsecret\t-Dpad=";
  // The text before the padding has 47 characters, so 4153 are added to reach 4200. With the
  // terminating zero the stored value is 4201 bytes, above the limit of 4196.
  parameters += std::string(4200 - parameters.size(), 'p');
  ASSERT_TRUE(WriteRegistryString(service.KeyPath(), "Parameters", parameters));
  ASSERT_TRUE(StartServiceSerialised(service.name()));
  ASSERT_TRUE(WaitForServiceState(service.name(), SERVICE_RUNNING, 30000));
  ASSERT_TRUE(SendStopControl(service.name(), 5000));
  ASSERT_TRUE(WaitForServiceState(service.name(), SERVICE_STOPPED, 30000));

  std::vector<std::string> lines = Lines(recording.RecordedLaunches());
  ASSERT_EQ(lines.size(), 6u) << recording.RecordedLaunches();
  // Nothing of the value survives, not even the short arguments at its front: a cut-off value
  // could pass on half an argument.
  EXPECT_EQ(lines[1], "cmdline zandrel.exe -nohup -ntservice \"" + service.name() +
                          "-StartEvent\" -startByNTService ");
  // The credentials were part of the dropped value, so the stop line ends after -stop and its
  // single space.
  EXPECT_EQ(lines[4], "cmdline zandrel.exe -nohup -stop ");

  // Waiting for the stopped event means that a second warning, written at the stop, would be
  // counted below.
  ASSERT_TRUE(trace.WaitForEvent(service.name(), kEventServiceStopped, 5000));
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  std::vector<TracedEvent> warnings = WithId(events, kEventParametersTooLong);
  ASSERT_EQ(warnings.size(), 1u) << Describe(events);
  EXPECT_EQ(warnings[0].type, 2u);
  // The registry's length counts the terminating zero.
  EXPECT_EQ(warnings[0].strings, (std::vector<std::string>{service.name(), "4201", "4196"}));
}

TEST_F(ServiceRuntimeTest, InterrogationRepeatsTheRunningState) {
  Installation recording(LauncherKind::kRecording);
  ASSERT_TRUE(recording.ready());
  ScopedService service(recording, "Interrogate");
  ASSERT_TRUE(service.installed());
  ASSERT_TRUE(StartServiceSerialised(service.name()));
  ASSERT_TRUE(WaitForServiceState(service.name(), SERVICE_RUNNING, kPatienceMs));
  // The state is asked for twice, through the wrapper's -status and by a direct query, and both
  // must say running. Check point and wait hint are 0 because no operation is pending.
  ProcessResult state = RunWrapper(recording.Wrapper(), {"-status", service.name()});
  EXPECT_EQ(state.out, "The " + service.name() + " display service is running.\n");
  SERVICE_STATUS status = Status(service.name());
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_EQ(status.dwCheckPoint, 0u);
  EXPECT_EQ(status.dwWaitHint, 0u);
  // Three lines are one launch, so asking for the status has started no further launcher.
  EXPECT_EQ(Lines(recording.RecordedLaunches()).size(), 3u) << "nothing else was started";
}

}  // namespace
