// Process containment under Wine's service manager: a stand-in launcher starts a
// grandchild that would live for minutes, and whatever ends the launcher (a stop time-out,
// a start time-out, a restart, a normal stop, the wrapper's own death) leaves no process
// of that tree, checked from outside by process id. KillProcessTree 0 leaves the grandchild
// as before.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "service/common/event_ids.h"
#include "tests/service_runtime/runtime_test_support.h"
#include "tests/service_runtime/scripted_launcher_support.h"
#include "testsupport/fixtures/patience.h"

namespace {

// The order in a test is Install, then any registry values, then StartAndWatch, so that the
// service starts with its values in place. A fatal failure in a helper only leaves that helper,
// which is why the tests wrap the calls in ASSERT_NO_FATAL_FAILURE.
class ContainmentTest : public testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so no service is installed without a
    // trace to check it by.
    if (!trace.available()) GTEST_SKIP() << "run through run_in_service_prefix.sh";
  }

  // Installs a service |tag| whose stand-in plays |script|.
  void Install(const std::vector<std::string>& script, const std::string& tag) {
    installation.reset(new ScriptedInstallation(script));
    ASSERT_TRUE(installation->scripted());
    service.reset(new ScopedService(*installation, tag));
    ASSERT_TRUE(service->installed());
  }

  // Starts the service and watches its first launcher and that launcher's grandchild.
  void StartAndWatch() {
    ASSERT_TRUE(StartServiceSerialised(service->name()));
    ASSERT_TRUE(WaitUntil([&] { return !installation->Grandchildren().empty(); }, kPatienceMs))
        << "did not finish";
    // Relies on the launcher's start line being in the log by the time the grandchild's line is;
    // at() throws if it is not.
    launcherId = installation->Launches().at(0).processId;
    grandchildId = installation->Grandchildren().at(0);
    // Both are opened while they should still be running. From then on their ends and exit codes
    // stay visible, and a reused id cannot mislead the test.
    launcher.reset(new ProcessWatch(launcherId));
    grandchild.reset(new ProcessWatch(grandchildId));
    ASSERT_TRUE(launcher->valid());
    ASSERT_TRUE(grandchild->valid());
  }

  std::vector<TracedEvent> LeftoverEvents(const std::string& name) {
    return WithId(trace.EventsOf(name), kEventLeftoversEnded);
  }

  EventTrace trace;
  // Must stay declared before the service: members are destroyed in reverse order, and the service
  // still refers to its installation while it is stopped and removed.
  std::unique_ptr<ScriptedInstallation> installation;
  std::unique_ptr<ScopedService> service;
  DWORD launcherId = 0;
  DWORD grandchildId = 0;
  std::unique_ptr<ProcessWatch> launcher;
  std::unique_ptr<ProcessWatch> grandchild;
};

// The script signals its start and then ignores the stop, so only the wrapper's time-out can end
// it. The same exit code in launcher and grandchild shows that both were terminated together
// instead of ending by themselves.
TEST_F(ContainmentTest, AStopTimeOutEndsTheLaunchersWholeTreeWith727727) {
  ASSERT_NO_FATAL_FAILURE(Install({"grandchild start ignore-stop"}, "TreeStopTimeout"));
  ASSERT_TRUE(WriteRegistryString(service->KeyPath(), "StopTimeout", "60"));
  ASSERT_NO_FATAL_FAILURE(StartAndWatch());
  ASSERT_TRUE(WaitForServiceState(service->name(), SERVICE_RUNNING, kPatienceMs));
  ASSERT_TRUE(SendStopControl(service->name(), kPatienceMs));
  ASSERT_TRUE(launcher->Ended(kPatienceMs)) << "did not finish";
  EXPECT_EQ(launcher->ExitCode(), 727727u);
  ASSERT_TRUE(grandchild->Ended(kPatienceMs)) << "the grandchild outlived the termination";
  EXPECT_EQ(grandchild->ExitCode(), 727727u);
  ASSERT_TRUE(WaitForServiceState(service->name(), SERVICE_STOPPED, kPatienceMs));
  SERVICE_STATUS status = {};
  ASSERT_TRUE(QueryStatus(service->name(), &status));
  EXPECT_EQ(status.dwWin32ExitCode, 170u);
  // Waiting for this event first makes sure that the snapshot taken next contains it.
  ASSERT_TRUE(trace.WaitForEvent(service->name(), kEventLauncherFailed, kPatienceMs));
  std::vector<TracedEvent> events = trace.EventsOf(service->name());
  std::vector<TracedEvent> terminated = WithId(events, kEventLauncherTerminated);
  ASSERT_GE(terminated.size(), 1u) << Describe(events);
  EXPECT_EQ(terminated[0].strings,
            (std::vector<std::string>{service->name(), std::to_string(launcherId)}));
  // A tree terminated in one go has nothing left over to count, so this event belongs only to
  // launchers that ended before their children.
  EXPECT_TRUE(WithId(events, kEventLeftoversEnded).empty()) << "ended as a whole";
  EXPECT_TRUE(WithId(events, kEventContainmentFailed).empty()) << Describe(events);
}

// The script lacks the word start, so the service never gets as far as running and the test does
// not wait for that state.
TEST_F(ContainmentTest, AStartTimeOutEndsTheLaunchersWholeTreeWith2) {
  ASSERT_NO_FATAL_FAILURE(Install({"grandchild ignore-stop"}, "TreeStartTimeout"));
  ASSERT_TRUE(WriteRegistryString(service->KeyPath(), "StartTimeout", "60"));
  ASSERT_NO_FATAL_FAILURE(StartAndWatch());
  ASSERT_TRUE(launcher->Ended(kPatienceMs)) << "did not finish";
  EXPECT_EQ(launcher->ExitCode(), 2u);
  ASSERT_TRUE(grandchild->Ended(kPatienceMs)) << "the grandchild outlived the termination";
  EXPECT_EQ(grandchild->ExitCode(), 2u);
  ASSERT_TRUE(WaitForServiceState(service->name(), SERVICE_STOPPED, kPatienceMs));
  SERVICE_STATUS status = {};
  ASSERT_TRUE(QueryStatus(service->name(), &status));
  // 1066 says that the real code is in the service-specific field, here the 2 that the processes
  // were ended with.
  EXPECT_EQ(status.dwWin32ExitCode, 1066u);
  EXPECT_EQ(status.dwServiceSpecificExitCode, 2u);
  ASSERT_TRUE(trace.WaitForEvent(service->name(), kEventStartTimedOut, kPatienceMs));
  // The slices, reports and events of the time-out are the supervision loop's own tests;
  // here the Windows host has to carry its strings through.
  std::vector<TracedEvent> events = trace.EventsOf(service->name());
  std::vector<TracedEvent> timedOut = WithId(events, kEventStartTimedOut);
  ASSERT_EQ(timedOut.size(), 1u) << Describe(events);
  ASSERT_EQ(timedOut[0].strings.size(), 4u);
  EXPECT_EQ(timedOut[0].strings[1], "60");
  // Compared without regard to case, as Windows paths are.
  EXPECT_EQ(_stricmp(timedOut[0].strings[2].c_str(), installation->Wrapper().c_str()), 0)
      << timedOut[0].strings[2];
  std::vector<TracedEvent> terminated = WithId(events, kEventLauncherTerminated);
  ASSERT_GE(terminated.size(), 1u) << Describe(events);
  EXPECT_EQ(terminated[0].strings,
            (std::vector<std::string>{service->name(), std::to_string(launcherId)}));
}

// The first script line leaves a grandchild behind and exits at once; the second, played by the
// restarted launcher, runs until the stop and has no grandchild.
TEST_F(ContainmentTest, WhatAnEndedLauncherLeftIsEndedBeforeTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(
      Install({"grandchild start exit-after 0", "start until-stop"}, "TreeRestart"));
  ASSERT_NO_FATAL_FAILURE(StartAndWatch());
  ASSERT_TRUE(launcher->Ended(kPatienceMs)) << "did not finish";
  EXPECT_EQ(launcher->ExitCode(), 0u);
  ASSERT_TRUE(grandchild->Ended(kPatienceMs)) << "the grandchild outlived its launcher";
  // The second running event comes from the restarted launcher, so the leftover and restart events
  // should be in the trace by then.
  ASSERT_TRUE(WaitUntil(
      [&] { return WithId(trace.EventsOf(service->name()), kEventServiceRunning).size() >= 2; },
      kPatienceMs))
      << "did not finish";
  std::vector<TracedEvent> events = trace.EventsOf(service->name());
  // The leftover was reported before the restart.
  std::vector<uint32_t> order;
  // Keeps just the two kinds of event whose order matters. Comparing the whole list also proves
  // that each came exactly once.
  for (const TracedEvent& event : events) {
    if (event.id == kEventLeftoversEnded || event.id == kEventLauncherRestarted) {
      order.push_back(event.id);
    }
  }
  EXPECT_EQ(order, (std::vector<uint32_t>{kEventLeftoversEnded, kEventLauncherRestarted}))
      << Describe(events);
  std::vector<TracedEvent> leftovers = WithId(events, kEventLeftoversEnded);
  ASSERT_EQ(leftovers.size(), 1u);
  // Type 2 is a warning.
  EXPECT_EQ(leftovers[0].type, 2u);
  // The strings are the service, the number of processes ended (one grandchild) and the id of the
  // launcher that left them.
  EXPECT_EQ(leftovers[0].strings,
            (std::vector<std::string>{service->name(), "1", std::to_string(launcherId)}));
  ASSERT_TRUE(SendStopControl(service->name(), kPatienceMs));
  ASSERT_TRUE(WaitForServiceState(service->name(), SERVICE_STOPPED, kPatienceMs));
  EXPECT_EQ(LeftoverEvents(service->name()).size(), 1u) << "the second launcher left nothing";
}

// Here the launcher obeys the stop and exits with 0, so the service ends without an error although
// its grandchild had to be ended.
TEST_F(ContainmentTest, WhatALauncherLeavesAtANormalStopIsEndedAndCounted) {
  ASSERT_NO_FATAL_FAILURE(Install({"grandchild start until-stop"}, "TreeStop"));
  ASSERT_NO_FATAL_FAILURE(StartAndWatch());
  ASSERT_TRUE(WaitForServiceState(service->name(), SERVICE_RUNNING, kPatienceMs));
  ASSERT_TRUE(SendStopControl(service->name(), kPatienceMs));
  ASSERT_TRUE(WaitForServiceState(service->name(), SERVICE_STOPPED, kPatienceMs)) << "did not finish";
  EXPECT_TRUE(launcher->Ended(kPatienceMs));
  EXPECT_EQ(launcher->ExitCode(), 0u);
  ASSERT_TRUE(grandchild->Ended(kPatienceMs)) << "the grandchild outlived the stop";
  SERVICE_STATUS status = {};
  ASSERT_TRUE(QueryStatus(service->name(), &status));
  EXPECT_EQ(status.dwWin32ExitCode, 0u);
  ASSERT_TRUE(trace.WaitForEvent(service->name(), kEventServiceStopped, kPatienceMs));
  std::vector<TracedEvent> leftovers = LeftoverEvents(service->name());
  // The launcher ended by itself before the grandchild was dealt with, so unlike after a time-out
  // the event is expected.
  ASSERT_EQ(leftovers.size(), 1u) << Describe(trace.EventsOf(service->name()));
  EXPECT_EQ(leftovers[0].strings,
            (std::vector<std::string>{service->name(), "1", std::to_string(launcherId)}));
}

TEST_F(ContainmentTest, AKilledWrapperTakesTheLaunchersTreeWithIt) {
  ASSERT_NO_FATAL_FAILURE(Install({"grandchild start until-stop"}, "TreeKilled"));
  ASSERT_NO_FATAL_FAILURE(StartAndWatch());
  ASSERT_TRUE(WaitForServiceState(service->name(), SERVICE_RUNNING, kPatienceMs));
  // The id is asked for while the service runs, because the manager gives 0 once there is no
  // process.
  ProcessWatch wrapper(ServiceProcessId(service->name()));
  ASSERT_TRUE(wrapper.valid());
  // A terminated process runs no cleanup code, so the end of the tree cannot depend on the wrapper
  // doing anything at its own end.
  wrapper.Terminate();
  ASSERT_TRUE(wrapper.Ended(kPatienceMs));
  EXPECT_TRUE(launcher->Ended(kPatienceMs)) << "the launcher outlived the wrapper";
  EXPECT_TRUE(grandchild->Ended(kPatienceMs)) << "the grandchild outlived the wrapper";
}

TEST_F(ContainmentTest, KillProcessTreeZeroLeavesTheGrandchildAsBefore) {
  ASSERT_NO_FATAL_FAILURE(Install({"grandchild start until-stop"}, "TreeOff"));
  // Written before the start, so that the first launcher already runs with it.
  ASSERT_TRUE(WriteRegistryDword(service->KeyPath(), "KillProcessTree", 0));
  ASSERT_NO_FATAL_FAILURE(StartAndWatch());
  ASSERT_TRUE(WaitForServiceState(service->name(), SERVICE_RUNNING, kPatienceMs));
  ASSERT_TRUE(SendStopControl(service->name(), kPatienceMs));
  ASSERT_TRUE(WaitForServiceState(service->name(), SERVICE_STOPPED, kPatienceMs)) << "did not finish";
  EXPECT_TRUE(launcher->Ended(kPatienceMs));
  // A time-out of 0 only looks at the present state. Ended() is false for an unopened process too,
  // but StartAndWatch has already checked that the handle is valid.
  EXPECT_FALSE(grandchild->Ended(0)) << "the grandchild was ended";
  // Nothing else ends the grandchild in this mode, so the test does it to leave no process behind.
  grandchild->Terminate();
  ASSERT_TRUE(trace.WaitForEvent(service->name(), kEventServiceStopped, kPatienceMs));
  std::vector<TracedEvent> events = trace.EventsOf(service->name());
  EXPECT_TRUE(WithId(events, kEventLeftoversEnded).empty()) << Describe(events);
  // Containment that was switched off must not be reported as containment that failed.
  EXPECT_TRUE(WithId(events, kEventContainmentFailed).empty()) << Describe(events);
}

}  // namespace
