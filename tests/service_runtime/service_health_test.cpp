// The liveness probe under Wine's service manager, with the real launcher and the test Java
// runtime's server, which a switch file makes stop answering: a server that answers is
// never restarted, one that hangs or fails is stopped and started again within the same
// service run, a stop during a failing probe ends the service in the usual time, and
// without the values nothing probes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "service/common/event_ids.h"
#include "tests/service_runtime/runtime_test_support.h"
#include "testsupport/fixtures/net.h"
#include "testsupport/fixtures/patience.h"

namespace {

class ServiceHealthTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!trace.available()) GTEST_SKIP() << "run through run_in_service_prefix.sh";
    ASSERT_TRUE(installation.ready());
    installation.SetJavaArgs(
        "-Dzandrel.test.httpSwitch=" + installation.tree().Path("http-switch") +
        " -Dzandrel.test.httpRecord=" + installation.tree().Path("http-record.txt"));
  }

  void SetProbing(const std::string& key, DWORD interval, DWORD timeout, DWORD failures) {
    ASSERT_TRUE(WriteRegistryDword(key, "HealthCheckInterval", interval));
    ASSERT_TRUE(WriteRegistryDword(key, "HealthCheckTimeout", timeout));
    ASSERT_TRUE(WriteRegistryDword(key, "HealthCheckFailures", failures));
    ASSERT_TRUE(WriteRegistryString(key, "HealthCheckPath", "/health"));
  }

  void Switch(const std::string& mode) { installation.tree().WriteFile("http-switch", mode); }

  // The requests the server has seen so far (one line each).
  std::vector<std::string> Requests() {
    return Lines(installation.tree().ReadFile("http-record.txt"));
  }

  // Waits until the server has seen at least |count| requests.
  bool WaitForRequests(size_t count) {
    return WaitUntil([&] { return Requests().size() >= count; });
  }

  // Waits until |count| running events of |name| have come.
  bool WaitForRunningEvents(const std::string& name, size_t count) {
    return WaitUntil([&] { return WithId(trace.EventsOf(name), kEventServiceRunning).size() >= count; });
  }

  void StopAndWait(const std::string& name) {
    ASSERT_TRUE(SendStopControl(name, kPatienceMs));
    ASSERT_TRUE(WaitForServiceState(name, SERVICE_STOPPED, kPatienceMs)) << "did not finish";
  }

  EventTrace trace;
  Installation installation;
};

// Whether the wrapper reported the service stopped: before its first report the recorder
// sees the manager's own state of a service being started.
bool ReportedStopped(const std::vector<SeenStatus>& seen) {
  bool reporting = false;
  for (const SeenStatus& s : seen) {
    reporting = reporting || (s.state == SERVICE_START_PENDING && s.checkPoint == 1);
    if (reporting && s.state == SERVICE_STOPPED) return true;
  }
  return !reporting;
}

TEST_F(ServiceHealthTest, AServerThatKeepsAnsweringIsNeverRestarted) {
  ScopedService service(installation, "HealthOk");
  ASSERT_TRUE(service.installed());
  SetProbing(service.KeyPath(), 1, 5, 3);
  ASSERT_TRUE(StartServiceSerialised(service.name()));
  ASSERT_TRUE(WaitForRequests(20)) << "did not finish: " << Requests().size() << " probes";
  StopAndWait(service.name());
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  EXPECT_EQ(1u, WithId(events, kEventServiceRunning).size()) << Describe(events);
  EXPECT_TRUE(WithId(events, kEventServerHung).empty()) << Describe(events);
  EXPECT_TRUE(WithId(events, kEventLauncherRestarted).empty()) << Describe(events);
  EXPECT_TRUE(WithId(events, kEventHealthProbeOff).empty()) << Describe(events);
  for (const std::string& request : Requests()) EXPECT_EQ("GET /health HTTP/1.1", request);
}

// The server reads application.properties as Java properties: a commented old port, a
// longer key and a byte order mark must leave the probe on the port the server opened.
TEST_F(ServiceHealthTest, ACommentedOldPortLeavesTheProbeOnTheLivePort) {
  std::vector<int> old = FindFreePorts(1);
  ASSERT_EQ(old.size(), 1u);
  installation.tree().WriteFile(
      "config/application.properties",
      "\xEF\xBB\xBFzandrel.httpPort=" + std::to_string(installation.httpPort()) +
          "\r\nzandrel.shutdownPort=" + std::to_string(installation.shutdownPort()) +
          "\r\nzandrel.host=localhost\r\nzandrel.ip=127.0.0.1\r\nzandrel.ipv6=::1\r\n"
          "# before the move: zandrel.httpPort=" + std::to_string(old[0]) + "\r\n");
  ScopedService service(installation, "HealthComment");
  ASSERT_TRUE(service.installed());
  SetProbing(service.KeyPath(), 1, 5, 3);
  ASSERT_TRUE(StartServiceSerialised(service.name()));
  ASSERT_TRUE(WaitForRequests(10)) << "did not finish: " << Requests().size() << " probes";
  StopAndWait(service.name());
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  EXPECT_EQ(1u, WithId(events, kEventServiceRunning).size()) << Describe(events);
  EXPECT_TRUE(WithId(events, kEventServerHung).empty()) << Describe(events);
  EXPECT_TRUE(WithId(events, kEventHealthProbeOff).empty()) << Describe(events);
}

struct Failing {
  const char* name;
  const char* mode;
  const char* reason;
};

class ServiceHealthFailureTest : public ServiceHealthTest,
                                 public testing::WithParamInterface<Failing> {};

TEST_P(ServiceHealthFailureTest, AServerThatStopsAnsweringIsRestartedInTheSameRun) {
  ScopedService service(installation, std::string("Hung") + GetParam().name);
  ASSERT_TRUE(service.installed());
  SetProbing(service.KeyPath(), 1, 2, 3);
  std::vector<SeenStatus> seen;
  {
    StatusRecorder recorder(service.name());
    ASSERT_TRUE(StartServiceSerialised(service.name()));
    ASSERT_TRUE(WaitForRequests(2)) << "did not finish: no probes";
    Switch(GetParam().mode);
    ASSERT_TRUE(trace.WaitForEvent(service.name(), kEventServerHung, kPatienceMs))
        << "did not finish: " << Describe(trace.EventsOf(service.name()));
    Switch("");
    ASSERT_TRUE(WaitForRunningEvents(service.name(), 2))
        << "did not finish: " << Describe(trace.EventsOf(service.name()));
    size_t before = Requests().size();
    ASSERT_TRUE(WaitForRequests(before + 2)) << "did not finish: the new server is not probed";
    EXPECT_TRUE(Contains(HttpGet(installation.httpPort()), "HTTP/1.")) << "a new server answers";
    seen = recorder.Seen();
    EXPECT_FALSE(ReportedStopped(seen)) << "the service never left its run: " << Describe(seen);
    StopAndWait(service.name());
  }
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  std::vector<TracedEvent> running = WithId(events, kEventServiceRunning);
  std::vector<TracedEvent> hung = WithId(events, kEventServerHung);
  ASSERT_EQ(1u, hung.size()) << Describe(events);
  ASSERT_GE(running.size(), 2u) << Describe(events);
  EXPECT_EQ(1u, hung[0].type);
  EXPECT_EQ(
      (std::vector<std::string>{service.name(), "3", GetParam().reason, running[0].strings[1]}),
      hung[0].strings);
  EXPECT_NE(running[0].strings[1], running[1].strings[1]) << "a new launcher process";
  EXPECT_EQ(1u, WithId(events, kEventLauncherRestarted).size()) << Describe(events);
  EXPECT_EQ(1u, WithId(events, kEventServiceStopped).size()) << Describe(events);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ServiceHealthFailureTest,
    testing::Values(Failing{"NeverAnswers", "hang", "no answer within the time-out"},
                    Failing{"Answers500", "500", "the answer had status code 500"}),
    [](const testing::TestParamInfo<Failing>& info) { return std::string(info.param.name); });

// A hung server's run counts as a short one for the restart policy however long it lasted:
// with a reset time of one second and a limit of one short run, the first hang gives up.
TEST_F(ServiceHealthTest, AHungRunCountsAsShortForTheRestartPolicy) {
  ScopedService service(installation, "HealthGiveUp");
  ASSERT_TRUE(service.installed());
  SetProbing(service.KeyPath(), 1, 2, 2);
  ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "RestartResetTime", 1));
  ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "RestartLimit", 1));
  ASSERT_TRUE(StartServiceSerialised(service.name()));
  ASSERT_TRUE(WaitForRequests(1)) << "did not finish: no probe";
  Switch("hang");
  ASSERT_TRUE(WaitForServiceState(service.name(), SERVICE_STOPPED, kPatienceMs))
      << "did not finish: " << Describe(trace.EventsOf(service.name()));
  SERVICE_STATUS status = {};
  ASSERT_TRUE(QueryStatus(service.name(), &status));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_SPECIFIC_ERROR), status.dwWin32ExitCode);
  EXPECT_EQ(3u, status.dwServiceSpecificExitCode);
  ASSERT_TRUE(trace.WaitForEvent(service.name(), kEventRestartGaveUp, kPatienceMs));
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  EXPECT_EQ(1u, WithId(events, kEventServerHung).size()) << Describe(events);
  EXPECT_EQ(1u, WithId(events, kEventServiceRunning).size()) << Describe(events);
}

// A probe that waits for a hung server must not hold up the stop: its time-out here is
// ten minutes.
TEST_F(ServiceHealthTest, AStopDuringAFailingProbeStopsTheServiceInTheUsualTime) {
  ScopedService service(installation, "HealthStop");
  ASSERT_TRUE(service.installed());
  SetProbing(service.KeyPath(), 1, 600, 3);
  Switch("hang");
  ASSERT_TRUE(StartServiceSerialised(service.name()));
  ASSERT_TRUE(WaitForRequests(1)) << "did not finish: no probe";
  ASSERT_TRUE(SendStopControl(service.name(), kPatienceMs));
  ASSERT_TRUE(WaitForServiceState(service.name(), SERVICE_STOPPED, kPatienceMs))
      << "the stop waited for the probe";
  SERVICE_STATUS status = {};
  ASSERT_TRUE(QueryStatus(service.name(), &status));
  EXPECT_EQ(0u, status.dwWin32ExitCode);
  ASSERT_TRUE(trace.WaitForEvent(service.name(), kEventServiceStopped, kPatienceMs));
  EXPECT_TRUE(WithId(trace.EventsOf(service.name()), kEventServerHung).empty());
}

// A server whose HTTP answers are 503 for its first eight seconds. With a start period
// of ten seconds its failures do not count and its first pass ends the period; without
// one, two failures in a row make it hung.
class ServiceHealthStartPeriodTest : public ServiceHealthTest {
 protected:
  std::vector<std::string> Probes() {
    std::vector<std::string> probes;
    for (const std::string& request : Requests()) {
      if (request == "GET /health HTTP/1.1") probes.push_back(request);
    }
    return probes;
  }
  void StartLateServer(ScopedService& service, DWORD startPeriodS) {
    ASSERT_TRUE(service.installed());
    SetProbing(service.KeyPath(), 1, 2, 2);
    ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "HealthCheckStartPeriod", startPeriodS));
    Switch("late 8");
    ASSERT_TRUE(StartServiceSerialised(service.name()));
  }
};

TEST_F(ServiceHealthStartPeriodTest, ALateServerIsNotRestartedWithinTheStartPeriod) {
  ScopedService service(installation, "HealthLate");
  StartLateServer(service, 10);
  auto hung = [&] { return !WithId(trace.EventsOf(service.name()), kEventServerHung).empty(); };
  ASSERT_TRUE(
      WaitUntil([&] { return hung() || Contains(HttpGet(installation.httpPort()), " 200 OK"); },
                kPatienceMs, 200))
      << "did not finish: the server never answered";
  ASSERT_FALSE(hung()) << "hung within its start period: "
                       << Describe(trace.EventsOf(service.name()));
  // Every probe so far but the last few got a 503; at least as many as make a server hung.
  size_t failed = Probes().size();
  EXPECT_GE(failed, 2u);
  ASSERT_TRUE(WaitUntil([&] { return Probes().size() >= failed + 3; }))
      << "did not finish: probing ended";
  StopAndWait(service.name());
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  EXPECT_TRUE(WithId(events, kEventServerHung).empty()) << Describe(events);
  EXPECT_TRUE(WithId(events, kEventLauncherRestarted).empty()) << Describe(events);
  EXPECT_EQ(1u, WithId(events, kEventServiceRunning).size()) << Describe(events);
}

TEST_F(ServiceHealthStartPeriodTest, ALateServerIsRestartedWithoutAStartPeriod) {
  ScopedService service(installation, "HealthNoPeriod");
  StartLateServer(service, 0);
  ASSERT_TRUE(trace.WaitForEvent(service.name(), kEventServerHung, kPatienceMs))
      << "did not finish: " << Describe(trace.EventsOf(service.name()));
  StopAndWait(service.name());
  std::vector<TracedEvent> hung = WithId(trace.EventsOf(service.name()), kEventServerHung);
  ASSERT_FALSE(hung.empty());
  ASSERT_EQ(4u, hung[0].strings.size());
  EXPECT_EQ("2", hung[0].strings[1]);
  EXPECT_EQ("the answer had status code 503", hung[0].strings[2]);
}

TEST_F(ServiceHealthTest, WithoutTheValuesNothingProbes) {
  ScopedService service(installation, "HealthNone");
  ASSERT_TRUE(service.installed());
  ASSERT_TRUE(StartServiceSerialised(service.name()));
  ASSERT_TRUE(WaitForRunningEvents(service.name(), 1)) << "did not finish";
  // A probe would have come within its first second; five give it room.
  Sleep(5000);
  StopAndWait(service.name());
  EXPECT_TRUE(Requests().empty()) << Requests().front();
  EXPECT_TRUE(WithId(trace.EventsOf(service.name()), kEventHealthProbeOff).empty());
}

TEST_F(ServiceHealthTest, AServerWithoutAnHttpPortIsNotProbedAndTheWarningSaysWhy) {
  installation.tree().WriteFile(
      "config/application.properties",
      "zandrel.shutdownPort=" + std::to_string(installation.shutdownPort()) +
          "\nzandrel.host=localhost\nzandrel.ip=127.0.0.1\n");
  ScopedService service(installation, "HealthNoPort");
  ASSERT_TRUE(service.installed());
  SetProbing(service.KeyPath(), 1, 5, 3);
  ASSERT_TRUE(StartServiceSerialised(service.name()));
  ASSERT_TRUE(trace.WaitForEvent(service.name(), kEventHealthProbeOff, kPatienceMs))
      << "did not finish: " << Describe(trace.EventsOf(service.name()));
  StopAndWait(service.name());
  std::vector<TracedEvent> off = WithId(trace.EventsOf(service.name()), kEventHealthProbeOff);
  ASSERT_EQ(1u, off.size());
  EXPECT_EQ(2u, off[0].type);
  EXPECT_EQ((std::vector<std::string>{service.name(), "zandrel.httpPort is missing or 0"}),
            off[0].strings);
}

// Console mode probes the same way and says so on the console; with NoRestart the hung
// server's launcher, once stopped, ends the wrapper.
TEST_F(ServiceHealthTest, InConsoleModeAHungServerIsStoppedWithAConsoleLine) {
  std::string name = UniqueServiceName("HealthConsole");
  ASSERT_TRUE(CreateRegistryKey(ServiceKeyPath(name)));
  SetProbing(ServiceKeyPath(name), 1, 2, 2);
  ASSERT_TRUE(WriteRegistryDword(ServiceKeyPath(name), "NoRestart", 1));
  Switch("hang");
  BackgroundProcess wrapper;
  RunOptions options;
  options.timeoutMs = kPatienceMs;
  ASSERT_TRUE(wrapper.Start({installation.Wrapper(), "-console", name}, options));
  std::string hung = name +
                     " did not answer 2 probes in a row (no answer within the time-out); "
                     "stopping launcher ";
  EXPECT_TRUE(wrapper.WaitForOutput(hung, kPatienceMs))
      << "did not finish: " << wrapper.OutputSoFar();
  ProcessResult result = wrapper.Finish(kPatienceMs);
  DeleteRegistryKey(ServiceKeyPath(name));
  EXPECT_FALSE(result.timedOut) << "did not finish";
  EXPECT_EQ(1u, result.exitCode) << result.out;
  EXPECT_EQ(2u, Requests().size());
}

}  // namespace
