// -start, -stop and -remove of the wrapper itself as the service, with the recording
// stand-in for the launcher: a service that runs well within a second of its start and
// stops well within the first half of its stop-pending wait hint. Each command prints one
// dot and its message; the whole output is compared, so that returning as soon as the
// service is there changes nothing of what a user sees.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/service_runtime/runtime_test_support.h"
#include "testsupport/fixtures/patience.h"

namespace {

TEST(ServiceQuickControlTest, StartStopAndRemovePrintOneDotAndTheirMessages) {
  Installation installation(LauncherKind::kRecording);
  ASSERT_TRUE(installation.ready());
  ScopedService service(installation, "Quick");
  ASSERT_TRUE(service.installed());
  const std::string wrapper = installation.Wrapper();
  const std::string name = service.name();
  const std::string the = "The " + name + " display service ";

  ProcessResult result = RunWrapper(wrapper, {"-start", name});
  EXPECT_EQ(0u, result.exitCode);
  EXPECT_EQ(".\n" + the + "was started.\n", result.out);
  EXPECT_EQ("", result.err);

  // The wrapper's process may outlive its stopped report for a moment; the next start
  // waits until it has gone.
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, ServiceProcessId(name));
  ASSERT_NE(nullptr, process);
  result = RunWrapper(wrapper, {"-stop", name});
  EXPECT_EQ(0u, result.exitCode);
  EXPECT_EQ(".\n" + the + "was stopped.\n", result.out);
  EXPECT_EQ("", result.err);
  DWORD ended = WaitForSingleObject(process, kPatienceMs);
  CloseHandle(process);
  ASSERT_EQ(WAIT_OBJECT_0, ended) << "did not finish: the wrapper's process did not end";

  result = RunWrapper(wrapper, {"-start", name});
  ASSERT_EQ(0u, result.exitCode) << result.out;
  result = RunWrapper(wrapper, {"-remove", name});
  EXPECT_EQ(0u, result.exitCode);
  EXPECT_EQ(".\n" + the + "was stopped.\n" + the + "was removed.\n", result.out);
  EXPECT_EQ("", result.err);
  DeleteRegistryKey("SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\" + name);
}

}  // namespace
