// Restart back-off and give-up under Wine's service manager, with the scripted stand-in
// for the launcher: the delays between short runs, the give-up and its exit code, a long
// run resetting the count, a stop during a long wait, and the console's own line.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "service/common/event_ids.h"
#include "tests/service_runtime/runtime_test_support.h"
#include "tests/service_runtime/scripted_launcher_support.h"

namespace {

// The service-specific exit code of a service that gave up restarting.
constexpr DWORD kGaveUp = 3;
// Slack for the clock's granularity below a delay, and the tolerance above it for the
// wrapper to notice the end and start the next stand-in.
constexpr long long kEarlyMs = 50;
constexpr long long kLateMs = 5000;

// The trace is a member, so it is listening before a test body starts its service and no early
// event is missed. A test reads the events by its own service's name, and calls RunUntilStopped
// inside ASSERT_NO_FATAL_FAILURE, since a fatal failure in a helper ends only the helper.
class RestartPolicyTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!trace.available()) GTEST_SKIP() << "run through run_in_service_prefix.sh";
  }

  // Starts the service and waits until it stopped by itself; its wrapper process must end.
  void RunUntilStopped(ScopedService& service, unsigned timeoutMs) {
    ASSERT_TRUE(StartServiceSerialised(service.name()));
    // The process id has to be taken while the service still runs, as the manager gives none for a
    // stopped service. The waits between runs keep the wrapper alive long enough for this.
    ProcessWatch wrapper(ServiceProcessId(service.name()));
    ASSERT_TRUE(WaitForServiceState(service.name(), SERVICE_STOPPED, timeoutMs))
        << "did not finish\n"
        << Describe(trace.EventsOf(service.name()));
    // The stopped state is reported before the process exits, so its end needs a wait of its own.
    // Without a valid watch there is nothing to wait for and the check passes.
    EXPECT_TRUE(!wrapper.valid() || wrapper.Ended(30000)) << "the wrapper process did not end";
  }

  EventTrace trace;
};

TEST_F(RestartPolicyTest, ShortRunsWaitOneTwoFourSecondsThenTheServiceGivesUp) {
  // One script line serves all four launches: when the lines run out, the last is played again.
  ScriptedInstallation installation({"start exit-after 0"});
  ASSERT_TRUE(installation.scripted());
  ScopedService service(installation, "BackOff");
  ASSERT_TRUE(service.installed());
  ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "RestartDelay", 1));
  // The limit counts runs, not waits: the fourth short run in a row ends the service, which leaves
  // three waits of 1, 2 and 4 seconds.
  ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "RestartLimit", 4));
  ASSERT_NO_FATAL_FAILURE(RunUntilStopped(service, 120000));

  SERVICE_STATUS status = {};
  ASSERT_TRUE(QueryStatus(service.name(), &status));
  // 1066 is ERROR_SERVICE_SPECIFIC_ERROR, which tells the manager to look for the real code in
  // dwServiceSpecificExitCode.
  EXPECT_EQ(status.dwWin32ExitCode, 1066u);
  EXPECT_EQ(status.dwServiceSpecificExitCode, kGaveUp);

  // The give-up is logged after every delay, so once it has arrived the list taken next holds the
  // delays too.
  ASSERT_TRUE(trace.WaitForEvent(service.name(), kEventRestartGaveUp, 10000));
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  std::vector<TracedEvent> delayed = WithId(events, kEventRestartDelayed);
  ASSERT_EQ(delayed.size(), 3u) << Describe(events);
  const std::string name = service.name();
  // The second string is the number of short runs so far and the third the wait in seconds. They
  // agree for the first two events; only the third, with count 3 and wait 4, shows that the wait
  // doubles rather than grows by one.
  EXPECT_EQ(delayed[0].strings, (std::vector<std::string>{name, "1", "1", "0"}));
  EXPECT_EQ(delayed[1].strings, (std::vector<std::string>{name, "2", "2", "0"}));
  EXPECT_EQ(delayed[2].strings, (std::vector<std::string>{name, "3", "4", "0"}));
  // Event types as Windows numbers them: 2 is a warning, and the give-up's 1 below is an error.
  EXPECT_EQ(delayed[0].type, 2u);
  EXPECT_TRUE(WithId(events, kEventLauncherRestarted).empty()) << "instead of, not beside";
  EXPECT_EQ(WithId(events, kEventServiceRunning).size(), 4u) << Describe(events);
  std::vector<TracedEvent> gaveUp = WithId(events, kEventRestartGaveUp);
  ASSERT_EQ(gaveUp.size(), 1u) << Describe(events);
  EXPECT_EQ(gaveUp[0].type, 1u);
  ASSERT_EQ(gaveUp[0].strings.size(), 4u);
  EXPECT_EQ(gaveUp[0].strings[0], name);
  EXPECT_EQ(gaveUp[0].strings[1], "4");
  // 1 + 2 + 4 = 7 seconds of waiting is the least the span can be; starting the processes only
  // adds to it.
  EXPECT_GE(std::stoul(gaveUp[0].strings[2]), 7u) << "the runs spanned the three waits";
  EXPECT_EQ(gaveUp[0].strings[3], "0");

  // From each run's end to the next start, as the stand-in's clock saw them.
  std::vector<ScriptedInstallation::Launch> launches = installation.Launches();
  ASSERT_EQ(launches.size(), 4u);
  const long long expectedMs[] = {1000, 2000, 4000};
  for (size_t i = 0; i < 3; ++i) {
    // An end time of 0 means no end was recorded, and the subtraction below would then yield a
    // meaningless gap.
    ASSERT_NE(launches[i].endMs, 0u);
    long long gapMs = static_cast<long long>(launches[i + 1].startMs - launches[i].endMs);
    // The lower bounds tell the delays apart, since the ranges overlap: 950 to 6000 ms, 1950 to
    // 7000 ms and 3950 to 9000 ms.
    EXPECT_GE(gapMs, expectedMs[i] - kEarlyMs) << "delay " << i + 1;
    EXPECT_LE(gapMs, expectedMs[i] + kLateMs) << "delay " << i + 1;
    printf("delay %zu: %lld ms\n", i + 1, gapMs);
  }
}

TEST_F(RestartPolicyTest, ARunLongerThanTheResetTimeStartsTheCountAgain) {
  ScriptedInstallation installation(
      {"start exit-after 0", "start exit-after 0", "start exit-after 5000", "start exit-after 0"});
  ASSERT_TRUE(installation.scripted());
  ScopedService service(installation, "Reset");
  ASSERT_TRUE(service.installed());
  ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "RestartDelay", 1));
  ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "RestartLimit", 3));
  // Only the third script line, at 5000 ms, outlasts these 3 seconds. Without the reset it or the
  // next short run would reach the limit of 3, and the service would give up early.
  ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "RestartResetTime", 3));
  ASSERT_NO_FATAL_FAILURE(RunUntilStopped(service, 120000));
  SERVICE_STATUS status = {};
  ASSERT_TRUE(QueryStatus(service.name(), &status));
  EXPECT_EQ(status.dwServiceSpecificExitCode, kGaveUp);

  ASSERT_TRUE(trace.WaitForEvent(service.name(), kEventRestartGaveUp, 10000));
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  // Short, short, long (restarted at once, as without back-off), short, short, short.
  std::vector<std::string> counts;
  // All three kinds go into one list in the order logged, so the comparison checks their sequence
  // as well as their number.
  for (const TracedEvent& event : events) {
    if (event.id == kEventRestartDelayed) counts.push_back("delayed " + event.strings[1]);
    if (event.id == kEventLauncherRestarted) counts.push_back("at once");
    if (event.id == kEventRestartGaveUp) counts.push_back("gave up " + event.strings[1]);
  }
  EXPECT_EQ(counts, (std::vector<std::string>{"delayed 1", "delayed 2", "at once", "delayed 1",
                                              "delayed 2", "gave up 3"}))
      << Describe(events);
  // Four scripted runs, then the last line played twice more until the count reaches 3 again.
  EXPECT_EQ(installation.Launches().size(), 6u);
}

TEST_F(RestartPolicyTest, AStopDuringALongWaitEndsTheServiceAtOnceWithoutALauncher) {
  // The second line should never be played. If the stop failed to cancel the wait, it would show
  // up as a second launch.
  ScriptedInstallation installation({"start exit-after 0", "start until-stop"});
  ASSERT_TRUE(installation.scripted());
  ScopedService service(installation, "StopInWait");
  ASSERT_TRUE(service.installed());
  // Far longer than the 2 seconds allowed for the stop below, so a quick end can only come from
  // the control and not from the wait running out.
  ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "RestartDelay", 60));
  std::vector<SeenStatus> seen;
  size_t ownReports = 0;
  {
    StatusRecorder recorder(service.name());
    ASSERT_TRUE(StartServiceSerialised(service.name()));
    ASSERT_TRUE(trace.WaitForEvent(service.name(), kEventRestartDelayed, 30000))
        << "did not finish\n"
        << Describe(trace.EventsOf(service.name()));
    // Two reports of the wait, so that its check point is seen to advance.
    auto waitReports = [&recorder] {
      int count = 0;
      for (const SeenStatus& s : recorder.Seen()) count += s.state == SERVICE_CONTINUE_PENDING;
      return count;
    };
    ASSERT_TRUE(WaitUntil([&] { return waitReports() >= 2; }, 30000)) << "did not finish\n"
                                                                      << Describe(recorder.Seen());
    // The status command interrogates, and an interrogation repeats the state with wait
    // hint 0: the wait's own reports come before it.
    ownReports = recorder.Seen().size();

    ProcessResult state = RunWrapper(installation.Wrapper(), {"-status", service.name()});
    // One text covers three states, so the query below pins down which of them it is.
    EXPECT_EQ(state.out,
              "The " + service.name() + " display service is paused, pausing or resuming.\n");
    SERVICE_STATUS status = {};
    ASSERT_TRUE(QueryStatus(service.name(), &status)) << "query failed, error " << GetLastError();
    EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_CONTINUE_PENDING));
    // 5 is SERVICE_ACCEPT_STOP (1) plus SERVICE_ACCEPT_SHUTDOWN (4).
    EXPECT_EQ(status.dwControlsAccepted, 5u);

    ULONGLONG stopAt = GetTickCount64();
    ASSERT_TRUE(SendStopControl(service.name(), 5000));
    ASSERT_TRUE(WaitForServiceState(service.name(), SERVICE_STOPPED, 30000)) << "did not finish";
    ULONGLONG stoppedMs = GetTickCount64() - stopAt;
    printf("stopped %llu ms after the stop control\n", static_cast<unsigned long long>(stoppedMs));
    EXPECT_LT(stoppedMs, 2000u);
    // The recorder polls, so it gets a moment to see the final state before its list is copied.
    Sleep(100);
    seen = recorder.Seen();
  }
  SERVICE_STATUS status = {};
  ASSERT_TRUE(QueryStatus(service.name(), &status));
  EXPECT_EQ(status.dwWin32ExitCode, 0u);
  EXPECT_EQ(status.dwServiceSpecificExitCode, 0u);
  EXPECT_EQ(installation.Launches().size(), 1u) << "no launcher was started";
  EXPECT_FALSE(installation.StopCommandRan()) << "no stop command either";

  // The wait: continue pending, accepting stop, each report with a check point of its own
  // and a wait hint that covers its step; never running without a launcher.
  DWORD lastCheckPoint = 0;
  bool waiting = false;
  for (size_t i = 0; i < seen.size(); ++i) {
    const SeenStatus& s = seen[i];
    if (s.state == SERVICE_CONTINUE_PENDING) {
      waiting = true;
      EXPECT_EQ(s.controls, 5u) << Describe(seen);
      EXPECT_GT(s.checkPoint, lastCheckPoint) << Describe(seen);
      if (i < ownReports) {
        EXPECT_GE(s.waitHint, 5000u) << Describe(seen);
      }
      lastCheckPoint = s.checkPoint;
    } else if (waiting) {
      // The first run's own running report comes before the wait and is allowed; from the first
      // continue-pending report on, none may follow.
      EXPECT_NE(s.state, static_cast<DWORD>(SERVICE_RUNNING)) << Describe(seen);
    }
  }
  // Waiting for the stop's event first gives the absence of a termination event below its meaning.
  ASSERT_TRUE(trace.WaitForEvent(service.name(), kEventServiceStopped, 5000));
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  EXPECT_EQ(WithId(events, kEventServiceRunning).size(), 1u) << Describe(events);
  EXPECT_TRUE(WithId(events, kEventLauncherTerminated).empty()) << Describe(events);
}

TEST_F(RestartPolicyTest, ConsoleModeAnnouncesTheWaitOnALineOfItsOwn) {
  ScriptedInstallation installation({"start exit-after 0"});
  ASSERT_TRUE(installation.scripted());
  std::string name = UniqueServiceName("ConsoleWait");
  // Console mode needs no installed service, only the key its settings are read from, so the test
  // creates and deletes that key itself.
  ASSERT_TRUE(CreateRegistryKey(ServiceKeyPath(name)));
  ASSERT_TRUE(WriteRegistryDword(ServiceKeyPath(name), "RestartDelay", 1));
  ASSERT_TRUE(WriteRegistryDword(ServiceKeyPath(name), "RestartLimit", 2));
  RunOptions options;
  options.timeoutMs = 60000;
  ProcessResult result = RunWrapper(installation.Wrapper(), {"-console", name}, options);
  // Deleted before the assertion that follows, which would otherwise return and leave the key
  // behind.
  DeleteRegistryKey(ServiceKeyPath(name));
  ASSERT_FALSE(result.timedOut) << "did not finish\n" << result.out;
  std::vector<std::string> announced;
  for (const std::string& line : Lines(result.out)) {
    // rfind with position 0 matches only at the start of the line. Other output is dropped, so the
    // comparison covers exactly the restart lines and their order.
    if (line.rfind("Waiting", 0) == 0 || line.rfind("Restarting", 0) == 0 ||
        line.rfind("Not restarting", 0) == 0) {
      announced.push_back(line);
    }
  }
  EXPECT_EQ(announced,
            (std::vector<std::string>{
                "Waiting 1 seconds before restarting " + name + ".", "Restarting " + name + ".",
                "Not restarting " + name + " again after 2 short runs in a row."}))
      << result.out;
  // With a limit of 2, the first short run is followed by the 1 second wait and the second by the
  // give-up.
  EXPECT_EQ(installation.Launches().size(), 2u);
}

}  // namespace
