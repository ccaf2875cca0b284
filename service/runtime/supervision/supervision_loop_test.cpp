// The supervision loop and the stop sequence on fakes of the host's roles and a clock of
// their own: each case runs a whole service run, minute-long time-outs included, in no
// time.
#include "service/runtime/supervision/supervision_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "service/common/event_ids.h"
#include "service/runtime/status/status_rules.h"
#include "testsupport/fakes/fake_capture.h"
#include "testsupport/fakes/fake_clock.h"
#include "testsupport/fakes/fake_probe.h"
#include "testsupport/fakes/fake_processes.h"
#include "testsupport/fakes/fake_run_events.h"
#include "testsupport/fakes/fake_status.h"
#include "testsupport/fixtures/recording_event_sink.h"

namespace {

// The service name each run reports under. It is the first string of the events checked here, so
// the expected lists begin with it.
constexpr char kService[] = "Svc";
// Stands as the module path in the context. The loop passes it only to the start time-out's event,
// which is why that event's expected strings are the ones that name it.
constexpr char kWrapper[] = "C:\\svc\\bin\\zandrelsvc.exe";
// The fake's first process id.
constexpr uint32_t kFirstId = 100;

// Builds the context a Supervision keeps by reference. The events pointer must be set:
// Supervision's constructor dereferences it for its sink. The names go into fixed buffers, so each
// snprintf is bounded by the size of its field and a longer name would be cut rather than overrun
// it.
ServiceContext MakeContext(EventSink* events, bool consoleMode) {
  ServiceContext context;
  snprintf(context.serviceName, sizeof context.serviceName, "%s", kService);
  snprintf(context.modulePath, sizeof context.modulePath, "%s", kWrapper);
  snprintf(context.launcherBaseName, sizeof context.launcherBaseName, "zandrel");
  context.consoleMode = consoleMode;
  context.events = events;
  return context;
}

// One service run over a fake of each role: the loop on the test's thread, stops on
// threads of their own.
struct ServiceRunUnderTest {
  // The clock gets the stop sequence as a callback, captured through this before supervision
  // exists. That holds because the callback is first needed for a stop asked for in a run, after
  // the constructor is done. Each fake takes the clock, so all of them share one time line.
  explicit ServiceRunUnderTest(bool consoleMode = false)
      : context(MakeContext(&events, consoleMode)),
        clock([this] { supervision.Stop(); }),
        runEvents(clock),
        status(clock),
        processes(clock),
        capture(clock),
        probe(clock, processes),
        supervision(context, {clock, runEvents, status, processes, capture, probe}) {
    // SupervisionSettings leaves this at 0, so a run needs a value of its own: 60000 ms is four of
    // the loop's 15000 ms slices. A case may change any setting until Go passes them to Run, which
    // copies them.
    settings.startTimeoutMs = 60000;
  }
  // No stop thread may outlive the fakes it uses.
  ~ServiceRunUnderTest() { clock.AwaitStops(); }

  // Runs the loop on the calling thread, then waits for the stop threads. The second wait matters
  // for what a case reads afterwards: in a service stop, Run signals its end and returns, and only
  // then does the stop sequence's thread record the final stopped report. Statuses, events and
  // terminations are complete once this returns.
  void Go() {
    clock.Join();
    supervision.Run(settings);
    clock.Leave();
    clock.AwaitStops();
    // An expectation, not an assertion: the case goes on to its own checks, whose messages show
    // how far the run got.
    EXPECT_FALSE(clock.Deadlocked()) << "did not finish";
  }

  std::vector<RecordedEvent> WithId(uint32_t id) { return events.WithId(id); }

  // Gives the strings of the event at the index among those with that id, counted from 0 in the
  // order recorded. A missing event yields the single string "(none)", so a comparison with the
  // expected strings fails with a readable message instead of reading past the end.
  std::vector<std::string> Strings(uint32_t id, size_t index = 0) {
    std::vector<RecordedEvent> found = WithId(id);
    return index < found.size() ? found[index].strings : std::vector<std::string>{"(none)"};
  }

  // Members are built in the order they are declared here, whatever the initializer list says, and
  // destroyed in reverse. The sink comes before the context that points to it, the clock before
  // the fakes that take it, the processes before the probe, and all of them before supervision,
  // which holds on to the context and the roles. Moving one can hand out an object that is not
  // built yet.
  RecordingEventSink events;
  ServiceContext context;
  FakeClock clock;
  FakeRunEvents runEvents;
  FakeStatus status;
  FakeProcesses processes;
  FakeCapture capture;
  FakeProbe probe;
  Supervision supervision;
  SupervisionSettings settings;
};

using Strings = std::vector<std::string>;

// Renders statuses for failure messages, in the field order the braced expectations use: state,
// Win32 exit code, service-specific exit code, wait hint, then the fake time in ms. A stop with
// specific code 2 at one minute ends in ",0,2,0 @60000}".
std::string Describe(const std::vector<SeenStatus>& seen) {
  std::string text;
  for (const SeenStatus& s : seen) {
    text += "{" + std::to_string(s.state) + "," + std::to_string(s.win32ExitCode) + "," +
            std::to_string(s.specificExitCode) + "," + std::to_string(s.waitHint) + " @" +
            std::to_string(s.atMs) + "} ";
  }
  return text;
}

// A launcher that neither signals its start nor obeys a stop command, so a run with it goes on
// until something terminates it.
FakeLaunch NeverStarts() {
  FakeLaunch launch;
  launch.startEventAfterMs = kNever;
  launch.endsAfterStopMs = kNever;
  return launch;
}

// The time counts from the launcher's start, not from its start event. The start event comes after
// 1000 ms by default, so EndsAfter(3000, 3) gives a run of 2000 ms in the restart policy's eyes
// but of 3000 ms in the wrapper line.
FakeLaunch EndsAfter(int64_t ms, uint32_t exitCode) {
  FakeLaunch launch;
  launch.endsAfterMs = ms;
  launch.exitCode = exitCode;
  return launch;
}

// The launcher stays silent, so each 15000 ms wait in Watch times out. The first three, at 15000,
// 30000 and 45000, leave start time and are reported; the fourth, at 60000, leaves none, and
// StartTimedOut ends the run with no further pending report.
TEST(SupervisionLoop, AStartTimeOutTerminatesTheLauncherWith2AfterFourSlices) {
  ServiceRunUnderTest run;
  run.processes.launches = {NeverStarts()};
  run.Go();
  // The first hint is the slice plus the loop's extra for a start, 15000 + 5000; those from Watch
  // are the bare slice.
  std::vector<SeenStatus> expected = {
      {kStateStartPending, 0, 0, 20000, 0},     {kStateStartPending, 0, 0, 15000, 15000},
      {kStateStartPending, 0, 0, 15000, 30000}, {kStateStartPending, 0, 0, 15000, 45000},
      {kStateStopped, 0, 2, 0, 60000}};
  EXPECT_EQ(run.status.Statuses(), expected) << Describe(run.status.Statuses());
  ASSERT_EQ(run.processes.Terminations().size(), 1u);
  EXPECT_EQ(run.processes.Terminations()[0].processId, kFirstId);
  EXPECT_EQ(run.processes.Terminations()[0].exitCode, 2u);
  EXPECT_EQ(run.Strings(kEventLauncherTerminated), (Strings{kService, "100"}));
  // The seconds are startTimeoutMs / 1000, here 60000 / 1000. The event repeats the service name
  // as its last string.
  EXPECT_EQ(run.Strings(kEventStartTimedOut), (Strings{kService, "60", kWrapper, kService}));
  EXPECT_EQ(run.WithId(kEventStartTimedOut)[0].type, 1u);
  EXPECT_EQ(run.processes.LeftoversEnded(), std::vector<uint32_t>{kFirstId});
  // Run closes its events and signals its end before it makes the stopped report, so nothing may
  // come to the clock after that report.
  EXPECT_EQ(run.clock.CallsAfterStopped(), 0u);
  EXPECT_EQ(run.supervision.ConsoleExitCode(), 2);
}

TEST(SupervisionLoop, ALauncherThatCannotStartStopsTheServiceWithItsErrorLast) {
  ServiceRunUnderTest run;
  run.processes.launches = {FakeLaunch()};
  // Makes StartLauncher fail with this error code. StartOnce puts it in the Win32 field of the
  // final report and leaves the specific code 0, unlike a launcher that started and then timed
  // out.
  run.processes.startFailsWith = 2;
  run.Go();
  // The start pending report is there although nothing started, since StartOnce reports before it
  // tries. Both carry time 0: a launcher that cannot be started is not tried again.
  std::vector<SeenStatus> expected = {{kStateStartPending, 0, 0, 20000, 0},
                                      {kStateStopped, 2, 0, 0, 0}};
  EXPECT_EQ(run.status.Statuses(), expected) << Describe(run.status.Statuses());
  EXPECT_EQ(run.clock.CallsAfterStopped(), 0u);
  EXPECT_EQ(run.supervision.ConsoleExitCode(), 2) << "the Win32 code, as the service has no other";
}

// The stop at 5000 has 60000 ms. Its slices end at 20000, 35000, 50000 and 65000 with 45000,
// 30000, 15000 and 0 ms left, and the last of these ends the wait.
TEST(SupervisionLoop, AStopTimeOutTerminatesTheLauncherWith727727AndReportsBusy) {
  ServiceRunUnderTest run;
  FakeLaunch ignoresStop;
  // Only the answer to the stop command is changed: the launcher still signals its start, so the
  // service is running when the stop comes.
  ignoresStop.endsAfterStopMs = kNever;
  run.processes.launches = {ignoresStop};
  run.processes.stopTimeoutMs = 60000;
  run.clock.RequestStopAt(5000);
  run.Go();
  // The stop's report, then one for each timed-out slice until 3000 ms or less are left.
  std::vector<SeenStatus> expected = {
      {kStateStartPending, 0, 0, 20000, 0},    {kStateRunning, 0, 0, 0, 1000},
      {kStateStopPending, 0, 0, 15000, 5000},  {kStateStopPending, 0, 0, 15000, 20000},
      {kStateStopPending, 0, 0, 15000, 35000}, {kStateStopPending, 0, 0, 15000, 50000},
      {kStateStopPending, 0, 0, 15000, 65000}, {kStateStopped, 170, 0, 0, 65000}};
  EXPECT_EQ(run.status.Statuses(), expected) << Describe(run.status.Statuses());
  ASSERT_EQ(run.processes.Terminations().size(), 1u);
  EXPECT_EQ(run.processes.Terminations()[0].processId, kFirstId);
  EXPECT_EQ(run.processes.Terminations()[0].exitCode, 727727u);
  EXPECT_EQ(run.Strings(kEventLauncherTerminated), (Strings{kService, "100"}));
  EXPECT_EQ(run.Strings(kEventLauncherFailed), Strings{kService});
  EXPECT_TRUE(run.WithId(kEventServiceStopped).empty());
  EXPECT_EQ(run.processes.StopCommandsStarted(), 1u);
  EXPECT_EQ(run.clock.CallsAfterStopped(), 0u);
  // The 170 went out through ReportStopped. ConsoleExitCode looks at the loop's own final report,
  // which is never due when the stop sequence ends the run.
  EXPECT_EQ(run.supervision.ConsoleExitCode(), 0) << "a stop asked for, however it ended";
}

// The launcher ends 500 ms after its stop command, inside the first slice. No slice times out, so
// there is just one stop pending report, and the end at 5500 is the launcher's own with nothing
// terminated.
TEST(SupervisionLoop, AStopCommandThatWorksEndsTheServiceCleanly) {
  ServiceRunUnderTest run;
  run.processes.launches = {FakeLaunch()};
  run.clock.RequestStopAt(5000);
  run.Go();
  std::vector<SeenStatus> expected = {{kStateStartPending, 0, 0, 20000, 0},
                                      {kStateRunning, 0, 0, 0, 1000},
                                      {kStateStopPending, 0, 0, 15000, 5000},
                                      {kStateStopped, 0, 0, 0, 5500}};
  EXPECT_EQ(run.status.Statuses(), expected) << Describe(run.status.Statuses());
  EXPECT_TRUE(run.processes.Terminations().empty());
  EXPECT_EQ(run.Strings(kEventServiceRunning), (Strings{kService, "100"}));
  EXPECT_EQ(run.Strings(kEventServiceStopped), Strings{kService});
  // The launcher's leftovers, then the stop command's.
  EXPECT_EQ(run.processes.LeftoversEnded(), (std::vector<uint32_t>{kFirstId, kFirstId + 1}));
}

// How a launcher's end once running goes on, by its exit code and NoRestart.
struct EndCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must differ from the other rows.
  const char* name;
  uint32_t exitCode;
  bool noRestart;
  size_t starts;           // launcher starts in the run
  uint32_t eventId;        // the event of the end
  uint16_t eventType;
  int64_t endedWith;       // EndProcess's code, -1 for none
  uint32_t finalSpecific;  // of the last report when it is stopped
};

class LauncherEndTest : public ::testing::TestWithParam<EndCase> {};

// The first launcher signals its start at 1000 and ends at 4000 with the row's code. Where it is
// restarted, the second launcher runs until the stop at 20000; the other rows end the run at 4000
// themselves.
TEST_P(LauncherEndTest, AnEndOnceRunningGoesOnAsItsCodeSays) {
  const EndCase& c = GetParam();
  ServiceRunUnderTest run;
  run.settings.noRestart = c.noRestart;
  run.processes.launches = {EndsAfter(4000, c.exitCode), FakeLaunch()};
  run.clock.RequestStopAt(20000);
  run.Go();
  EXPECT_EQ(run.processes.LauncherStarts().size(), c.starts);
  ASSERT_EQ(run.WithId(c.eventId).size(), 1u);
  EXPECT_EQ(run.WithId(c.eventId)[0].type, c.eventType);
  EXPECT_EQ(run.Strings(c.eventId), Strings{kService});
  EXPECT_EQ(run.processes.EndedProcessWith(), c.endedWith);
  std::vector<SeenStatus> seen = run.status.Statuses();
  ASSERT_FALSE(seen.empty());
  if (c.endedWith >= 0) {
    // With NoRestart the loop reports stop pending with no hint and asks the host to end the
    // process. The fake returns from that call, which shows that no stopped report follows: the
    // loop's final report is not due.
    EXPECT_EQ(seen.back(), (SeenStatus{kStateStopPending, 0, 0, 0, 4000})) << Describe(seen);
  } else {
    EXPECT_EQ(seen.back().state, kStateStopped) << Describe(seen);
    EXPECT_EQ(seen.back().specificExitCode, c.finalSpecific) << Describe(seen);
  }
  // LauncherEnded ends the leftovers before it decides how to go on, so this holds for every row.
  EXPECT_EQ(run.processes.LeftoversEnded()[0], kFirstId);
  // Console mode ends with the code the service reports, or 0 after the stop at 20 s.
  if (c.endedWith < 0) {
    EXPECT_EQ(run.supervision.ConsoleExitCode(), static_cast<int>(c.finalSpecific));
  }
}

// The rows use the default restart policy, without back-off. That is why a restart happens at once
// and is told by kEventLauncherRestarted; with back-off the delayed event takes its place.
INSTANTIATE_TEST_SUITE_P(
    Codes, LauncherEndTest,
    ::testing::Values(
        EndCase{"Restarted", 1, false, 2, kEventLauncherRestarted, 2, -1, 0},
        EndCase{"Code727727StopsTheService", 727727, false, 1, kEventLauncherFailed, 1, -1, 727727},
        EndCase{"NoRestartEndsTheProcess", 1, true, 1, kEventNoRestart, 4, 1, 0}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// ExitActions once the server runs: stop ends the service with success, fail with its own
// code, restart restarts whatever NoRestart says; a code it does not name goes on as
// without it; before the start event, and for 727727, the codes mean what they always did.
struct ExitActionCase {
  const char* name;
  // In the text form of the value, one "code=action" each, where the code is decimal, hexadecimal
  // or the word default. An empty list means no action is set.
  std::vector<std::string> actions;
  uint32_t exitCode;
  bool noRestart;
  // The launcher ends without having signalled its start.
  bool beforeStart;
  size_t starts;
  uint32_t eventId;
  Strings eventStrings;
  int64_t endedWith;       // EndProcess's code, -1 for none
  uint32_t finalSpecific;  // of the last report when it is stopped (at 20 s by the stop)
  uint32_t finalWin32;
};

class ExitActionTest : public ::testing::TestWithParam<ExitActionCase> {};

TEST_P(ExitActionTest, TheActionForTheCodeDecides) {
  const ExitActionCase& c = GetParam();
  ServiceRunUnderTest run;
  run.settings.noRestart = c.noRestart;
  // Goes through the real parser, so a row covers the text of the value as well as the decision.
  // Only the parsed actions are used.
  run.settings.exitActions = ParseExitActions(c.actions).actions;
  FakeLaunch first = EndsAfter(4000, c.exitCode);
  // Without a start event the loop's running flag is still false at the end at 4000, and
  // DecideLauncherEnd then treats it as a launcher that ended too early.
  if (c.beforeStart) first.startEventAfterMs = kNever;
  run.processes.launches = {first, FakeLaunch()};
  run.clock.RequestStopAt(20000);
  run.Go();
  EXPECT_EQ(run.processes.LauncherStarts().size(), c.starts);
  ASSERT_EQ(run.WithId(c.eventId).size(), 1u);
  EXPECT_EQ(run.Strings(c.eventId), c.eventStrings);
  EXPECT_EQ(run.processes.EndedProcessWith(), c.endedWith);
  std::vector<SeenStatus> seen = run.status.Statuses();
  ASSERT_FALSE(seen.empty());
  if (c.endedWith < 0) {
    EXPECT_EQ(seen.back().state, kStateStopped) << Describe(seen);
    EXPECT_EQ(seen.back().win32ExitCode, c.finalWin32) << Describe(seen);
    EXPECT_EQ(seen.back().specificExitCode, c.finalSpecific) << Describe(seen);
  }
}

// A fail reports service-specific code 5, and the event names both: the launcher's code, then 5.
// In HexAndDefault 0x2A is 42, so exit code 7 is not named and falls to default. In
// Code727727KeepsItsMeaning default does not catch 727727, which still stops the service as
// failed.
INSTANTIATE_TEST_SUITE_P(
    Actions, ExitActionTest,
    ::testing::Values(
        ExitActionCase{"StopEndsWithSuccess", {"0=stop", "42=fail"}, 0, false, false, 1,
                       kEventExitActionStop, {kService, "0"}, -1, 0, 0},
        ExitActionCase{"FailEndsWithItsOwnCode", {"0=stop", "42=fail"}, 42, false, false, 1,
                       kEventExitActionFail, {kService, "42", "5"}, -1, 5, 0},
        ExitActionCase{"HexAndDefault", {"0x2A=stop", "default=fail"}, 7, false, false, 1,
                       kEventExitActionFail, {kService, "7", "5"}, -1, 5, 0},
        ExitActionCase{"AnUnnamedCodeRestarts", {"0=stop", "42=fail"}, 1, false, false, 2,
                       kEventLauncherRestarted, {kService}, -1, 0, 0},
        ExitActionCase{"WithoutTheValueZeroRestarts", {}, 0, false, false, 2,
                       kEventLauncherRestarted, {kService}, -1, 0, 0},
        ExitActionCase{"WithoutTheValue42Restarts", {}, 42, false, false, 2,
                       kEventLauncherRestarted, {kService}, -1, 0, 0},
        ExitActionCase{"NoRestartEndsWhereNothingNamesTheCode", {"0=stop"}, 1, true, false, 1,
                       kEventNoRestart, {kService}, 1, 0, 0},
        ExitActionCase{"RestartOverridesNoRestart", {"1=restart"}, 1, true, false, 2,
                       kEventLauncherRestarted, {kService}, -1, 0, 0},
        ExitActionCase{"NoRestartYieldsToStop", {"1=stop"}, 1, true, false, 1,
                       kEventExitActionStop, {kService, "1"}, -1, 0, 0},
        ExitActionCase{"Code727727KeepsItsMeaning", {"default=stop"}, 727727, false, false, 1,
                       kEventLauncherFailed, {kService}, -1, 727727, 0},
        ExitActionCase{"BeforeTheStartAsAlways", {"0=stop"}, 0, false, true, 1,
                       kEventLauncherEndedEarly, {kService}, -1, 2, 0}),
    [](const ::testing::TestParamInfo<ExitActionCase>& info) {
      return std::string(info.param.name);
    });

TEST(SupervisionLoop, AnExitActionTellsItsWrapperLine) {
  ServiceRunUnderTest run;
  run.settings.exitActions = ParseExitActions({"42=fail"}).actions;
  // Needs no stop request: the fail action ends the run by itself at 4000.
  run.processes.launches = {EndsAfter(4000, 42)};
  run.Go();
  bool told = false;
  for (const WrapperLine& line : run.capture.WrapperLines()) {
    // The line has no process id, and its count field carries the action's number. The loop looks
    // for it anywhere, as the lines for the launcher's start and end are written around it.
    told |= line == WrapperLine{WrapperLineKind::kExitAction, 0, 42,
                                static_cast<uint32_t>(ExitAction::kFail)};
  }
  EXPECT_TRUE(told);
}

// Renders hook starts and ends for failure messages, such as "PreStartCommand started @0
// PreStartCommand ended @30000 ".
std::string Describe(const std::vector<SeenHook>& hooks) {
  std::string text;
  for (const SeenHook& h : hooks) {
    text += std::string(HookValueName(h.hook)) + (h.started ? " started @" : " ended @") +
            std::to_string(h.atMs) + " ";
  }
  return text;
}

// A pre-start hook that hangs past HookTimeout is ended with its tree at the time-out; the
// start fails with its event, the back-off applies (1 s, then the give-up at RestartLimit 2),
// and no launcher starts. Start pending is reported every second meanwhile.
TEST(SupervisionLoop, AHangingPreStartHookEndsAtItsTimeOutAndCountsForTheBackOff) {
  ServiceRunUnderTest run;
  // The first number is the first back-off in seconds, the last the number of short runs in a row
  // at which the loop gives up.
  run.settings.restartPolicy = {1, 300, 600, 2};
  run.settings.hookTimeoutMs = 30000;
  // A hook is given as its run time in ms, its exit code and its output. The last line of the
  // output reaches the event without its line end.
  run.processes.hooks[Hook::kPreStart] = {kNever, 0, "waiting for the database\r\n"};
  run.processes.launches = {FakeLaunch()};
  run.Go();
  EXPECT_TRUE(run.processes.LauncherStarts().empty());
  std::vector<Termination> ended = run.processes.Terminations();
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended[0].exitCode, kHookTimedOutExitCode);
  ASSERT_EQ(run.WithId(kEventPreStartHookFailed).size(), 2u);
  EXPECT_EQ(run.Strings(kEventPreStartHookFailed),
            (Strings{kService, "PreStartCommand", "timed out after 30 s",
                     "waiting for the database"}));
  EXPECT_EQ(run.WithId(kEventPreStartHookFailed)[0].type, 1u);
  // Short runs in a row, seconds to wait, then the exit code of the hook that was ended at its
  // time-out.
  EXPECT_EQ(run.Strings(kEventRestartDelayed), (Strings{kService, "1", "1", "2"}));
  EXPECT_EQ(run.Strings(kEventRestartGaveUp)[1], "2");
  std::vector<SeenHook> hooks = run.processes.Hooks();
  // Two attempts with a start and an end each: 0 to 30000, one second of back-off, then 31000 to
  // 61000. The second failure reaches the limit of 2.
  ASSERT_EQ(hooks.size(), 4u) << Describe(hooks);
  EXPECT_EQ(hooks[1].atMs, 30000);
  EXPECT_EQ(hooks[2].atMs, 31000) << "after the back-off's second";
  std::vector<SeenStatus> seen = run.status.Statuses();
  size_t pending = 0;
  // Adds 1 for each start pending report before the first time-out. One a second gives at least 29
  // in those 30 seconds; without them the manager would see no progress while the hook runs.
  for (const SeenStatus& s : seen) pending += s.state == kStateStartPending && s.atMs < 30000;
  EXPECT_GE(pending, 29u) << Describe(seen);
  EXPECT_EQ(seen.back(), (SeenStatus{kStateStopped, 0, kGaveUpExitCode, 0, 61000}))
      << Describe(seen);
}

// Without back-off a failing pre-start hook stops the service as a launcher that ended before
// its start does, without starting one; one that succeeds lets the launcher start after it.
TEST(SupervisionLoop, APreStartHookDecidesWhetherTheLauncherStarts) {
  {
    ServiceRunUnderTest run;
    // With no back-off the policy answers restart now. RunPreStartHook turns that into a failed
    // start, since going on would run a failing hook over and over with no pause.
    run.processes.hooks[Hook::kPreStart] = {500, 3, "no licence\n"};
    run.processes.launches = {FakeLaunch()};
    run.Go();
    EXPECT_TRUE(run.processes.LauncherStarts().empty());
    EXPECT_EQ(run.Strings(kEventPreStartHookFailed),
              (Strings{kService, "PreStartCommand", "exit code 3", "no licence"}));
    EXPECT_EQ(run.status.Statuses().back().specificExitCode, kSpecificStartFailed);
    EXPECT_EQ(run.supervision.ConsoleExitCode(), static_cast<int>(kSpecificStartFailed));
  }
  {
    ServiceRunUnderTest run;
    run.processes.hooks[Hook::kPreStart] = {500, 0, "ready\n"};
    run.processes.launches = {FakeLaunch()};
    run.clock.RequestStopAt(10000);
    run.Go();
    // The hook took 500 ms and the launcher starts only once it has ended.
    EXPECT_EQ(run.processes.LauncherStarts(), (std::vector<int64_t>{500}));
    EXPECT_TRUE(run.WithId(kEventPreStartHookFailed).empty());
  }
}

// Each hook at its place: pre-start before the launcher, post-start once it runs, pre-stop
// before the stop command, post-stop once the launcher has ended; the wrapper lines tell
// each. A failing post-start or pre-stop hook is reported and the sequence goes on.
TEST(SupervisionLoop, EveryHookRunsInItsPlaceAndTheOthersFailuresDoNotStopTheSequence) {
  ServiceRunUnderTest run;
  run.processes.hooks[Hook::kPreStart] = {100, 0, ""};
  run.processes.hooks[Hook::kPostStart] = {100, 1, "warm-up failed\n"};
  // This hook never ends by itself, so HookTimeout ends it, and the stop command has to wait until
  // then.
  run.processes.hooks[Hook::kPreStop] = {kNever, 0, "draining\n"};
  run.processes.hooks[Hook::kPostStop] = {100, 0, ""};
  run.settings.hookTimeoutMs = 5000;
  run.processes.launches = {FakeLaunch()};
  run.clock.RequestStopAt(10000);
  run.Go();
  std::vector<SeenHook> hooks = run.processes.Hooks();
  // A start and an end for each of the four hooks, so the even entries are starts. Pre-start runs
  // from 0 to 100, post-start from 1100, once the launcher started at 100 has signalled, and
  // pre-stop from 10000 to its time-out at 15000.
  ASSERT_EQ(hooks.size(), 8u) << Describe(hooks);
  const Hook order[] = {Hook::kPreStart, Hook::kPostStart, Hook::kPreStop, Hook::kPostStop};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(hooks[2 * i].hook, order[i]) << Describe(hooks);
    EXPECT_TRUE(hooks[2 * i].started);
  }
  EXPECT_EQ(run.processes.LauncherStarts(), (std::vector<int64_t>{100}));
  EXPECT_EQ(hooks[2].atMs, 1100) << "once the start event came";
  EXPECT_EQ(hooks[4].atMs, 10000);
  EXPECT_EQ(hooks[5].atMs, 15000) << "the pre-stop hook's time-out";
  ASSERT_EQ(run.WithId(kEventHookFailed).size(), 2u);
  EXPECT_EQ(run.Strings(kEventHookFailed, 0),
            (Strings{kService, "PostStartCommand", "exit code 1", "warm-up failed"}));
  EXPECT_EQ(run.Strings(kEventHookFailed, 1),
            (Strings{kService, "PreStopCommand", "timed out after 5 s", "draining"}));
  // The failure of a hook that does not hold up the sequence has type 2; that of a pre-start hook,
  // which keeps the launcher from starting, has type 1.
  EXPECT_EQ(run.WithId(kEventHookFailed)[0].type, 2u);
  EXPECT_EQ(run.processes.StopCommandsStarted(), 1u);
  EXPECT_EQ(run.Strings(kEventServiceStopped), Strings{kService});
  std::vector<WrapperLine> lines = run.capture.WrapperLines();
  std::vector<WrapperLineKind> kinds;
  for (const WrapperLine& line : lines) {
    // Keeps only the kinds that fix the hooks' places. Lines such as the start event and the
    // launcher's end are left out, so they are missing from the expected order too.
    if (line.kind == WrapperLineKind::kHookStarted || line.kind == WrapperLineKind::kHookEnded ||
        line.kind == WrapperLineKind::kLauncherStarted ||
        line.kind == WrapperLineKind::kStopAskedFor ||
        line.kind == WrapperLineKind::kStopCommandEnded) {
      kinds.push_back(line.kind);
    }
  }
  using K = WrapperLineKind;
  // The request to stop is told before the pre-stop hook starts, because Stop writes that line
  // right after it has signalled the loop.
  EXPECT_EQ(kinds, (std::vector<K>{K::kHookStarted, K::kHookEnded, K::kLauncherStarted,
                                   K::kHookStarted, K::kHookEnded, K::kStopAskedFor,
                                   K::kHookStarted, K::kHookEnded, K::kStopCommandEnded,
                                   K::kHookStarted, K::kHookEnded}));
}

// A launcher whose job passes JobMemoryLimitMB is ended with its tree (727729), reported as
// the wrapper's own event, then restarted as a short run; without the value nothing is
// watched.
TEST(SupervisionLoop, AJobPastItsMemoryLimitIsEndedThenRestartedByThePolicy) {
  ServiceRunUnderTest run;
  // Adds the memory event to the loop's wait set after the others. When StartProbe returns false
  // the event lands in slot 2, the number the hung event otherwise has, so Watch has to compare
  // with memorySlot before it compares with kHungSlot.
  run.settings.jobMemoryLimitMB = 512;
  run.settings.restartPolicy = {1, 300, 600, 0};
  FakeLaunch greedy;
  greedy.memoryLimitAfterMs = 5000;
  // Termination alone can end this launcher, so the exit code seen is the one the wrapper gave it.
  greedy.endsAfterStopMs = kNever;
  run.processes.launches = {greedy, FakeLaunch()};
  run.clock.RequestStopAt(20000);
  run.Go();
  std::vector<Termination> ended = run.processes.Terminations();
  ASSERT_FALSE(ended.empty());
  EXPECT_EQ(ended[0].processId, kFirstId);
  EXPECT_EQ(ended[0].exitCode, kLauncherExitCodeMemoryLimit);
  EXPECT_EQ(run.Strings(kEventJobMemoryLimitReached), (Strings{kService, "100", "512"}));
  // The loop counts the run as 0 ms long, as for a hung server, so the policy takes it for short
  // and the first back-off of 1 s applies. The last string is the code the launcher was terminated
  // with.
  EXPECT_EQ(run.Strings(kEventRestartDelayed), (Strings{kService, "1", "1", "727729"}))
      << "a short run, whatever its length";
  EXPECT_EQ(run.processes.LauncherStarts().size(), 2u);

  ServiceRunUnderTest unwatched;
  unwatched.processes.launches = {greedy, FakeLaunch()};
  // Lets the launcher obey the stop at 20000, so this run ends without a termination. With no
  // limit set WatchMemoryLimit adds no slot, and the first launcher runs through to the stop.
  unwatched.processes.launches[0].endsAfterStopMs = 500;
  unwatched.clock.RequestStopAt(20000);
  unwatched.Go();
  EXPECT_TRUE(unwatched.WithId(kEventJobMemoryLimitReached).empty());
  EXPECT_EQ(unwatched.processes.LauncherStarts().size(), 1u);
}

TEST(SupervisionLoop, ARestartReportsAFreshStartAndItsOwnRunning) {
  ServiceRunUnderTest run;
  run.processes.launches = {EndsAfter(4000, 1), FakeLaunch()};
  run.clock.RequestStopAt(20000);
  run.Go();
  std::vector<SeenStatus> seen = run.status.Statuses();
  ASSERT_GE(seen.size(), 4u);
  // The second start has the full hint of 20000 again because LauncherEnded puts the slice back to
  // 15000 ms. While the service runs the slice is the endless wait, which would spoil both the
  // hint and the start time-out of the next launcher.
  std::vector<SeenStatus> expected = {{kStateStartPending, 0, 0, 20000, 0},
                                      {kStateRunning, 0, 0, 0, 1000},
                                      {kStateStartPending, 0, 0, 20000, 4000},
                                      {kStateRunning, 0, 0, 0, 5000}};
  // Compares the first four reports only; those of the stop at 20000 come after them.
  EXPECT_EQ(std::vector<SeenStatus>(seen.begin(), seen.begin() + 4), expected) << Describe(seen);
  EXPECT_EQ(run.processes.LauncherStarts(), (std::vector<int64_t>{0, 4000}));
  EXPECT_EQ(run.Strings(kEventServiceRunning, 1), (Strings{kService, "101"}));
}

TEST(SupervisionLoop, ShortRunsWaitTheirBackOffThenTheServiceGivesUp) {
  ServiceRunUnderTest run(true);
  run.settings.restartPolicy = {1, 300, 600, 4};
  // A single entry serves all four starts: the fake uses the last launch again when the list runs
  // out.
  run.processes.launches = {EndsAfter(3000, 3)};
  run.Go();
  // Each run: its start event after 1 s, its end 2 s later, then 1, 2, 4 s of back-off.
  EXPECT_EQ(run.processes.LauncherStarts(), (std::vector<int64_t>{0, 4000, 9000, 16000}));
  ASSERT_EQ(run.WithId(kEventRestartDelayed).size(), 3u);
  EXPECT_EQ(run.Strings(kEventRestartDelayed, 0), (Strings{kService, "1", "1", "3"}));
  EXPECT_EQ(run.Strings(kEventRestartDelayed, 1), (Strings{kService, "2", "2", "3"}));
  EXPECT_EQ(run.Strings(kEventRestartDelayed, 2), (Strings{kService, "3", "4", "3"}));
  // From the first short run's start event to the give-up.
  EXPECT_EQ(run.Strings(kEventRestartGaveUp), (Strings{kService, "4", "18", "3"}));
  // This event belongs to restarts made at once. After a back-off, kEventRestartDelayed has
  // already told of the restart.
  EXPECT_TRUE(run.WithId(kEventLauncherRestarted).empty());
  std::vector<SeenStatus> seen = run.status.Statuses();
  EXPECT_EQ(seen.back(), (SeenStatus{kStateStopped, 0, 3, 0, 19000})) << Describe(seen);
  EXPECT_EQ(run.supervision.ConsoleExitCode(), 3);
  // The waits and the give-up have their console lines through the sink.
  EXPECT_EQ(run.status.Lines(), std::vector<std::string>(3, "Restarting Svc.\n"));
}

TEST(SupervisionLoop, ABackOffWaitIsReportedAsContinuePendingInStepsOfFiveSeconds) {
  ServiceRunUnderTest run;
  // The first back-off is 12 s, which the loop waits in steps of 5, 5 and 2 s. Each step is
  // preceded by a report with a 10000 ms hint, longer than the step, so the next report comes in
  // time. The second short run reaches the limit of 2, so there is no second wait.
  run.settings.restartPolicy = {12, 300, 600, 2};
  run.processes.launches = {EndsAfter(3000, 3)};
  run.Go();
  std::vector<SeenStatus> pending;
  for (const SeenStatus& s : run.status.Statuses()) {
    if (s.state == kStateContinuePending) pending.push_back(s);
  }
  std::vector<SeenStatus> expected = {{kStateContinuePending, 0, 0, 10000, 3000},
                                      {kStateContinuePending, 0, 0, 10000, 8000},
                                      {kStateContinuePending, 0, 0, 10000, 13000}};
  EXPECT_EQ(pending, expected) << Describe(run.status.Statuses());
  EXPECT_EQ(run.processes.LauncherStarts(), (std::vector<int64_t>{0, 15000}));
}

TEST(SupervisionLoop, AHealthyRunStartsTheCountOfShortRunsAgain) {
  ServiceRunUnderTest run;
  run.settings.restartPolicy = {1, 300, 600, 2};
  // The launchers start at 0, 4000, 704000 and 708000, the last one using the third entry again.
  // The long run counts 699 s from its start event, enough to clear the count, so the next short
  // run is number 1 with a delay of 1 s, not number 2.
  run.processes.launches = {EndsAfter(3000, 3), EndsAfter(700000, 3), EndsAfter(3000, 3)};
  run.Go();
  // Short (1 of 2), healthy (back to 0, restarted at once), short, short: gives up.
  EXPECT_EQ(run.processes.LauncherStarts().size(), 4u);
  EXPECT_EQ(run.WithId(kEventRestartDelayed).size(), 2u);
  EXPECT_EQ(run.Strings(kEventRestartDelayed, 1), (Strings{kService, "1", "1", "3"}));
  EXPECT_EQ(run.WithId(kEventLauncherRestarted).size(), 1u);
  EXPECT_EQ(run.Strings(kEventRestartGaveUp)[1], "2");
}

TEST(SupervisionLoop, AStopDuringTheBackOffWaitEndsTheServiceWithoutALauncher) {
  ServiceRunUnderTest run;
  // The launcher ends at 2000 and the wait would last until 62000, so the stop at 10000 falls in
  // its second step, reported at 7000.
  run.settings.restartPolicy = {60, 300, 600, 0};
  run.processes.launches = {EndsAfter(2000, 3)};
  run.clock.RequestStopAt(10000);
  run.Go();
  EXPECT_EQ(run.processes.LauncherStarts().size(), 1u);
  EXPECT_EQ(run.processes.StopCommandsStarted(), 0u);
  std::vector<SeenStatus> seen = run.status.Statuses();
  ASSERT_GE(seen.size(), 3u);
  std::vector<SeenStatus> last = {seen.end() - 3, seen.end()};
  // SignalStop finds the loop waiting, so Stop skips the hooks and the stop command, reports a
  // short stop pending and finishes within the same fake instant.
  std::vector<SeenStatus> expected = {{kStateContinuePending, 0, 0, 10000, 7000},
                                      {kStateStopPending, 0, 0, 5000, 10000},
                                      {kStateStopped, 0, 0, 0, 10000}};
  EXPECT_EQ(last, expected) << Describe(seen);
  EXPECT_EQ(run.Strings(kEventServiceStopped), Strings{kService});
  EXPECT_EQ(run.clock.CallsAfterStopped(), 0u);
}

// The hang counts from the start event: 1000 + 5000 puts the stop command at 6000. The launcher
// ignores it, the stop time-out of 20000 ms runs out at 26000, and the next launcher starts at
// that moment.
TEST(SupervisionLoop, AHungServerIsStoppedWithoutAReportThenTerminatedWith727728) {
  ServiceRunUnderTest run;
  run.probe.probeOn = true;
  FakeLaunch hangs;
  hangs.hungAfterStartMs = 5000;
  hangs.endsAfterStopMs = kNever;
  run.processes.launches = {hangs, FakeLaunch()};
  run.clock.RequestStopAt(60000);
  run.Go();
  EXPECT_EQ(run.probe.HungReports(), 1u);
  // Its stop command at 6000 ends by itself; the launcher gets the stop time-out.
  ASSERT_GE(run.processes.Terminations().size(), 1u);
  EXPECT_EQ(run.processes.Terminations()[0].processId, kFirstId);
  EXPECT_EQ(run.processes.Terminations()[0].exitCode, 727728u);
  EXPECT_EQ(run.processes.LauncherStarts(), (std::vector<int64_t>{0, 26000}));
  std::vector<SeenStatus> seen = run.status.Statuses();
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[1], (SeenStatus{kStateRunning, 0, 0, 0, 1000}));
  // Follows the running report directly: the manager hears nothing of the hang until the restart,
  // since the hung stop reports no status of its own.
  EXPECT_EQ(seen[2], (SeenStatus{kStateStartPending, 0, 0, 20000, 26000})) << Describe(seen);
  // A hung run is restarted as any other run's end; the stop then ends the second.
  EXPECT_EQ(run.WithId(kEventLauncherRestarted).size(), 1u);
  // One from the loop for the hung launcher, one from the service stop for its successor.
  EXPECT_EQ(run.processes.StopCommandsStarted(), 2u);
  EXPECT_EQ(seen.back(), (SeenStatus{kStateStopped, 0, 0, 0, 60500})) << Describe(seen);
}

TEST(SupervisionLoop, AHungServerWhoseLauncherObeysItsStopCommandIsNotTerminated) {
  ServiceRunUnderTest run;
  run.probe.probeOn = true;
  FakeLaunch hangs;
  hangs.hungAfterStartMs = 5000;
  // The stop command goes out at 6000 and the launcher ends at 8000, well before the deadline at
  // 26000. Its end then reaches Watch as any other would, and the restart follows at 8000.
  hangs.endsAfterStopMs = 2000;
  run.processes.launches = {hangs, FakeLaunch()};
  run.clock.RequestStopAt(30000);
  run.Go();
  EXPECT_TRUE(run.processes.Terminations().empty());
  EXPECT_EQ(run.processes.LauncherStarts(), (std::vector<int64_t>{0, 8000}));
}

TEST(SupervisionLoop, AServiceStopDuringTheHungStopTakesOverTheLauncher) {
  ServiceRunUnderTest run;
  run.probe.probeOn = true;
  FakeLaunch hangs;
  hangs.hungAfterStartMs = 5000;
  hangs.endsAfterStopMs = kNever;
  run.processes.launches = {hangs};
  run.processes.stopTimeoutMs = 20000;
  // The hung stop began at 6000 and would terminate at 26000. The stop event cuts its wait short
  // at 10000, and StopHungLauncher returns without touching the launcher, leaving it to the
  // service stop.
  run.clock.RequestStopAt(10000);
  run.Go();
  // Never 727728: the service stop ends it with 727727 after its own time-out.
  ASSERT_EQ(run.processes.Terminations().size(), 1u);
  EXPECT_EQ(run.processes.Terminations()[0].exitCode, 727727u);
  EXPECT_EQ(run.processes.LauncherStarts().size(), 1u);
  std::vector<SeenStatus> seen = run.status.Statuses();
  // The service stop has its own 20000 ms from 10000. After the slice ending at 25000 there are
  // 5000 ms left, more than 3000, so one more whole slice is waited, and the end comes at 40000
  // instead of 30000.
  EXPECT_EQ(seen.back(), (SeenStatus{kStateStopped, 170, 0, 0, 40000})) << Describe(seen);
}

// The run's last report is the last thing it does: once the manager hears of the stop,
// the process may end. A probe thread or a release after it would touch freed memory.
TEST(SupervisionLoop, EveryStopOfAProbedServiceEndsWithItsReport) {
  // Real threads take part, so one pass could succeed by luck of scheduling. The stop moves by 1
  // ms per pass, from 2000 to 2099, always after the start event at 1000.
  for (int i = 0; i < 100; ++i) {
    // On the heap so that a pass can free the whole run at a chosen point, before the next begins.
    auto run = std::make_unique<ServiceRunUnderTest>();
    run->probe.probeOn = true;
    run->probe.probeThread = true;
    run->processes.launches = {FakeLaunch()};
    run->clock.RequestStopAt(2000 + i);
    run->Go();
    std::vector<SeenStatus> seen = run->status.Statuses();
    ASSERT_FALSE(seen.empty());
    // Assertions here, so the first failing pass ends the test and its number is in the message.
    ASSERT_EQ(seen.back().state, kStateStopped) << i << ": " << Describe(seen);
    ASSERT_FALSE(run->probe.ProbeRanAtStopped()) << i;
    ASSERT_EQ(run->clock.CallsAfterStopped(), 0u) << i;
    // As the process ends: nothing of the run may be in use any more.
    run.reset();
  }
}

// The wrapper lines as the logs would show them, without the marker and the line end.
std::vector<std::string> WrapperLineWords(const std::vector<WrapperLine>& lines) {
  std::vector<std::string> words;
  for (const WrapperLine& line : lines) {
    char text[kWrapperLineSize];
    size_t length = FormatWrapperLine(line, text, sizeof text);
    // The size of the marker array counts its terminating null, hence the 1. The 2 taken off below
    // are the line end, so a formatted line has to be at least the marker and those two characters
    // long.
    size_t marker = sizeof kWrapperLineMarker - 1;
    words.push_back(std::string(text + marker, length - marker - 2));
  }
  return words;
}

TEST(SupervisionLoop, EveryRunBoundaryTellsItsWrapperLine) {
  FakeLaunch shortWithLeftover = EndsAfter(3000, 3);
  // One process outlives the launcher, which brings in the "leftovers ended" line. That line is
  // written after the launcher's end because EndLeftovers runs after it.
  shortWithLeftover.leftovers = 1;
  FakeLaunch hangs;
  hangs.hungAfterStartMs = 5000;
  hangs.endsAfterStopMs = kNever;
  // The expected lines are the full list in order. The time a launcher ran counts from its start:
  // the hung one has 26.000 s, and its successor, from 26000 to 60500, has 34.500 s. That
  // successor is process 102, as the hung launcher's stop command took 101.
  struct Case {
    const char* scenario;
    std::vector<FakeLaunch> launches;
    RestartPolicy policy;
    bool probeOn;
    // kNever where the run ends by itself, through the give-up or the start time-out.
    int64_t stopAtMs;
    Strings expected;
  } cases[] = {
      {"short runs with leftovers, a delayed restart, the give-up",
       {shortWithLeftover},
       {1, 300, 600, 2},
       false,
       kNever,
       {"launcher started: process id 100, run 1",
        "start event seen: process id 100, the service runs",
        "launcher ended: process id 100, exit code 3, ran 3.000 s",
        "leftovers ended: 1 processes left by process id 100",
        "restart delayed: 1 s after 1 short runs in a row",
        "launcher started: process id 101, run 2",
        "start event seen: process id 101, the service runs",
        "launcher ended: process id 101, exit code 3, ran 3.000 s",
        "leftovers ended: 1 processes left by process id 101",
        "gave up restarting: 2 short runs in a row, last exit code 3"}},
      {"a service stop the launcher obeys",
       {FakeLaunch()},
       {},
       false,
       5000,
       {"launcher started: process id 100, run 1",
        "start event seen: process id 100, the service runs",
        "stop asked for: process id 100", "stop command ended: exit code 0",
        "launcher ended: process id 100, exit code 0, ran 5.500 s"}},
      {"a hung server terminated, restarted at once, then stopped",
       {hangs, FakeLaunch()},
       {},
       true,
       60000,
       {"launcher started: process id 100, run 1",
        "start event seen: process id 100, the service runs",
        "hung server stopped: process id 100 failed its liveness probes",
        "stop command ended: exit code 0",
        "terminated: process id 100 with exit code 727728",
        "launcher ended: process id 100, exit code 727728, ran 26.000 s",
        "launcher started: process id 102, run 2",
        "start event seen: process id 102, the service runs",
        "stop asked for: process id 102", "stop command ended: exit code 0",
        "launcher ended: process id 102, exit code 0, ran 34.500 s"}},
      {"a start time-out",
       {NeverStarts()},
       {},
       false,
       kNever,
       {"launcher started: process id 100, run 1",
        "terminated: process id 100 with exit code 2",
        "launcher ended: process id 100, exit code 2, ran 60.000 s"}},
  };
  // A fresh run for each case, so process ids and the clock start over at 100 and 0.
  for (const Case& c : cases) {
    ServiceRunUnderTest run;
    run.processes.launches = c.launches;
    run.settings.restartPolicy = c.policy;
    run.probe.probeOn = c.probeOn;
    if (c.stopAtMs != kNever) run.clock.RequestStopAt(c.stopAtMs);
    run.Go();
    // Compares whole lists, so a line too many or out of order fails as much as a missing one.
    EXPECT_EQ(c.expected, WrapperLineWords(run.capture.WrapperLines())) << c.scenario;
  }
}

}  // namespace
