// StopOnPreshutdown under Wine's service manager: with the value 1 the service accepts the
// pre-shutdown control beside stop and shutdown, raises the manager's pre-shutdown
// time-out to cover its stop, and stops on the control with its whole StopTimeout; without
// it, every status field is what it always was and the time-out is left alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "rules/scoped_handle.h"
#include "tests/service_runtime/runtime_test_support.h"
#include "tests/service_runtime/scripted_launcher_support.h"
#include "testsupport/fixtures/patience.h"

namespace {

// Far below what any stop needs, so that the wrapper has to raise it.
constexpr DWORD kShortPreshutdownMs = 1000;

// Callers hold ServiceManagerCalls while they use the handle.
ScopedServiceHandle OpenService(const std::string& name, DWORD access) {
  ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager.valid()) return ScopedServiceHandle();
  return ScopedServiceHandle(OpenServiceA(manager.get(), name.c_str(), access));
}

bool SetPreshutdownTimeout(const std::string& name, DWORD timeoutMs) {
  ServiceManagerCalls calls;
  ScopedServiceHandle service = OpenService(name, SERVICE_CHANGE_CONFIG);
  SERVICE_PRESHUTDOWN_INFO info = {timeoutMs};
  return service.valid() &&
         ChangeServiceConfig2A(service.get(), SERVICE_CONFIG_PRESHUTDOWN_INFO, &info);
}

DWORD PreshutdownTimeout(const std::string& name) {
  ServiceManagerCalls calls;
  ScopedServiceHandle service = OpenService(name, SERVICE_QUERY_CONFIG);
  SERVICE_PRESHUTDOWN_INFO info = {};
  DWORD needed = 0;
  if (!service.valid() ||
      !QueryServiceConfig2A(service.get(), SERVICE_CONFIG_PRESHUTDOWN_INFO,
                            reinterpret_cast<LPBYTE>(&info), sizeof info, &needed)) {
    return 0;
  }
  return info.dwPreshutdownTimeout;
}

// The control's result: 0, or the error ControlService failed with.
DWORD SendControl(const std::string& name, DWORD control) {
  ServiceManagerCalls calls;
  ScopedServiceHandle service = OpenService(name, SERVICE_STOP | SERVICE_USER_DEFINED_CONTROL);
  SERVICE_STATUS status;
  if (!service.valid()) return GetLastError();
  return ControlService(service.get(), control, &status) ? 0 : GetLastError();
}

// The wait hints the reports of each state have always carried.
bool HintAsBefore(const SeenStatus& s) {
  switch (s.state) {
    case SERVICE_START_PENDING:
      return s.waitHint == 20000 || s.waitHint == 15000;
    case SERVICE_STOP_PENDING:
      return s.waitHint == 5000 || s.waitHint == 15000;
    default:
      return s.waitHint == 0;
  }
}

class PreshutdownTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!trace.available()) GTEST_SKIP() << "run through run_in_service_prefix.sh";
  }

  // Installs |tag| playing |script|, with the manager's pre-shutdown time-out made short.
  void Install(const std::string& script, const std::string& tag) {
    installation.reset(new ScriptedInstallation({script}));
    ASSERT_TRUE(installation->scripted());
    service.reset(new ScopedService(*installation, tag));
    ASSERT_TRUE(service->installed());
    ASSERT_TRUE(SetPreshutdownTimeout(service->name(), kShortPreshutdownMs));
    ASSERT_TRUE(WriteRegistryString(service->KeyPath(), "StopTimeout", "60"));
  }

  void StartAndAwaitRunning() {
    ASSERT_TRUE(StartServiceSerialised(service->name()));
    ASSERT_TRUE(WaitForServiceState(service->name(), SERVICE_RUNNING, kPatienceMs))
        << "did not finish starting";
    ASSERT_TRUE(WaitUntil([&] { return !installation->Launches().empty(); }));
    launcher.reset(new ProcessWatch(installation->Launches()[0].processId));
  }

  EventTrace trace;
  std::unique_ptr<ScriptedInstallation> installation;
  std::unique_ptr<ScopedService> service;
  std::unique_ptr<ProcessWatch> launcher;
};

// The recorder's reports once it has seen the service stopped: it polls, so the manager
// may show the stop before the recorder has.
std::vector<SeenStatus> SeenUntilStopped(StatusRecorder& recorder) {
  WaitUntil([&] {
    std::vector<SeenStatus> seen = recorder.Seen();
    return !seen.empty() && seen.back().state == SERVICE_STOPPED;
  });
  return recorder.Seen();
}

// Wine's manager, like Windows's, sends the pre-shutdown control only at a shutdown and
// refuses it from ControlService (87); the stop it starts is the stop control's, which
// shows here how every report of it carries the pre-shutdown control. That the control
// itself starts the whole stop is shown by service_stop_path_test, in-process.
TEST_F(PreshutdownTest, WithTheValueTheServiceAcceptsItAndRaisesTheManagersTimeOut) {
  ASSERT_NO_FATAL_FAILURE(Install("start ignore-stop", "PreshutdownOn"));
  ASSERT_TRUE(WriteRegistryDword(service->KeyPath(), "StopOnPreshutdown", 1));
  StatusRecorder recorder(service->name());
  ASSERT_NO_FATAL_FAILURE(StartAndAwaitRunning());
  // StopTimeout 60 s: four 15 s slices, one for the capture, one for the rest.
  EXPECT_EQ(PreshutdownTimeout(service->name()), 90000u) << "raised to cover the stop";
  SERVICE_STATUS status = {};
  ASSERT_TRUE(QueryStatus(service->name(), &status));
  EXPECT_EQ(status.dwControlsAccepted, 0x105u) << "stop, shutdown and pre-shutdown";
  EXPECT_EQ(SendControl(service->name(), SERVICE_CONTROL_PRESHUTDOWN),
            static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  ASSERT_TRUE(SendStopControl(service->name(), kPatienceMs));
  // A launcher that ignores its stop command lasts the whole StopTimeout, then is
  // terminated.
  ASSERT_TRUE(WaitForServiceState(service->name(), SERVICE_STOPPED, kPatienceMs))
      << "did not finish stopping";
  EXPECT_TRUE(installation->StopCommandRan());
  ASSERT_TRUE(launcher->Ended(kPatienceMs));
  EXPECT_EQ(launcher->ExitCode(), 727727u);
  std::vector<SeenStatus> seen = SeenUntilStopped(recorder);
  std::vector<SeenStatus> stopping;
  for (const SeenStatus& s : seen) {
    if (s.state == SERVICE_STOP_PENDING) stopping.push_back(s);
  }
  // The slices' reports come 15 s apart: the poller sees each of them.
  ASSERT_GE(stopping.size(), 4u) << Describe(seen);
  for (size_t i = 0; i < stopping.size(); ++i) {
    EXPECT_EQ(stopping[i].controls, 0x105u) << Describe(seen);
    if (i > 0) {
      EXPECT_GT(stopping[i].checkPoint, stopping[i - 1].checkPoint) << Describe(seen);
    }
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), (SeenStatus{SERVICE_STOPPED, 0x105, 170, 0, 0, 0})) << Describe(seen);
}

TEST_F(PreshutdownTest, WithoutTheValueEveryStatusFieldIsAsBefore) {
  ASSERT_NO_FATAL_FAILURE(Install("start until-stop", "PreshutdownOff"));
  StatusRecorder recorder(service->name());
  ASSERT_NO_FATAL_FAILURE(StartAndAwaitRunning());
  EXPECT_EQ(PreshutdownTimeout(service->name()), kShortPreshutdownMs) << "left alone";
  EXPECT_TRUE(SendStopControl(service->name(), kPatienceMs));
  ASSERT_TRUE(WaitForServiceState(service->name(), SERVICE_STOPPED, kPatienceMs))
      << "did not finish stopping";
  std::vector<SeenStatus> seen = SeenUntilStopped(recorder);
  // Every field of every report the wrapper made (the manager's own before the first):
  // start pending takes nothing, the rest stop and shutdown.
  size_t first = 0;
  while (first < seen.size() && seen[first].win32 == ERROR_SERVICE_NEVER_STARTED) ++first;
  ASSERT_LT(first, seen.size()) << Describe(seen);
  for (size_t i = first; i < seen.size(); ++i) {
    const SeenStatus& s = seen[i];
    SCOPED_TRACE(Describe(seen));
    EXPECT_EQ(s.controls, s.state == SERVICE_START_PENDING ? 0u : 5u);
    EXPECT_EQ(s.win32, 0u);
    EXPECT_EQ(s.specific, 0u);
    bool pending = s.state == SERVICE_START_PENDING || s.state == SERVICE_STOP_PENDING;
    EXPECT_EQ(s.checkPoint != 0, pending);
    EXPECT_TRUE(HintAsBefore(s));
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), (SeenStatus{SERVICE_STOPPED, 5, 0, 0, 0, 0})) << Describe(seen);
}

}  // namespace
