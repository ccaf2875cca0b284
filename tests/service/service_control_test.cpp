// -status, -start, -stop and -remove against the probe service, by key name and by display
// name, with the messages and exit codes a user sees.
#include <windows.h>

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "tests/service/service_test_support.h"

namespace {

// Progress dots, then the message on a line of its own.
std::string DotsThen(const std::string& message) { return "\\.+\\n" + message; }

// Puts a backslash before each character that has a meaning in a regular expression, so a service
// name is matched literally. In the replacement, $& stands for the matched character: "started."
// becomes "started\.".
std::string Escaped(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

::testing::AssertionResult Matches(const std::string& pattern, const std::string& text) {
  // regex_match must cover the whole text, so extra output before or after the expected message
  // fails the comparison.
  if (std::regex_match(text, std::regex(pattern))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text << "\" does not match " << pattern;
}

// Googletest builds a new fixture object for each test, so service_ is set up and destroyed once
// per test and no service is shared between them.
class ServiceControlTest : public ::testing::Test {
 protected:
  // Returns a pattern for Matches, not plain text. The tests that compare with EXPECT_EQ spell the
  // sentence out instead, since the escapes would not be equal to real output.
  std::string Message(const std::string& middle) {
    return Escaped("The " + service_.display() + " service " + middle);
  }
  ScopedTestService service_{"Ctl"};
};

// The steps build on each other: the second start needs the service running, and the second stop
// needs it stopped.
TEST_F(ServiceControlTest, StartStatusStopByKeyName) {
  ASSERT_TRUE(service_.InstallProbe());
  ProcessResult result = RunServiceWrapper({"-status", service_.name()});
  EXPECT_EQ(0u, result.exitCode);
  EXPECT_EQ("The " + service_.display() + " service is stopped.\n", result.out);

  result = RunServiceWrapper({"-start", service_.name()});
  EXPECT_EQ(0u, result.exitCode);
  EXPECT_TRUE(Matches(DotsThen(Message("was started.\n")), result.out));
  // Asks the manager for the state, so the test does not rest on the printed message alone.
  EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), ServiceState(service_.name()));

  result = RunServiceWrapper({"-status", service_.name()});
  EXPECT_EQ(0u, result.exitCode);
  EXPECT_EQ("The " + service_.display() + " service is running.\n", result.out);

  result = RunServiceWrapper({"-start", service_.name()});
  EXPECT_EQ(1u, result.exitCode);
  // 1056 is ERROR_SERVICE_ALREADY_RUNNING. Only the first line is compared, which leaves room for
  // any text after it.
  EXPECT_EQ(0u, result.out.rfind("StartService failed with error 1056.\n", 0)) << result.out;

  result = RunServiceWrapper({"-stop", service_.name()});
  EXPECT_EQ(0u, result.exitCode);
  EXPECT_TRUE(Matches(DotsThen(Message("was stopped.\n")), result.out));
  EXPECT_EQ(static_cast<DWORD>(SERVICE_STOPPED), ServiceState(service_.name()));

  result = RunServiceWrapper({"-stop", service_.name()});
  EXPECT_EQ(0u, result.exitCode);
  // 1062 is ERROR_SERVICE_NOT_ACTIVE. The error is printed but the exit code is 0, unlike the
  // second start above, which returns 1.
  EXPECT_EQ(0u, result.out.rfind("ControlService failed with error 1062.\n", 0)) << result.out;
}

TEST_F(ServiceControlTest, StartStatusStopRemoveByDisplayName) {
  ASSERT_TRUE(service_.InstallProbe());
  // The commands in this test are given the display name only; the key name serves for the final
  // check that the service is gone.
  ProcessResult result = RunServiceWrapper({"/START", service_.display()});
  EXPECT_EQ(0u, result.exitCode);
  EXPECT_TRUE(Matches(DotsThen(Message("was started.\n")), result.out));

  result = RunServiceWrapper({"/STATUS", service_.display()});
  EXPECT_EQ(0u, result.exitCode);
  EXPECT_EQ("The " + service_.display() + " service is running.\n", result.out);

  result = RunServiceWrapper({"-Stop", service_.display()});
  EXPECT_EQ(0u, result.exitCode);
  EXPECT_TRUE(Matches(DotsThen(Message("was stopped.\n")), result.out));

  result = RunServiceWrapper({"-remove", service_.display()});
  EXPECT_EQ(0u, result.exitCode);
  EXPECT_EQ("The " + service_.display() + " service was removed.\n", result.out);
  EXPECT_FALSE(ServiceExists(service_.name()));
}

TEST_F(ServiceControlTest, RemoveStopsARunningServiceFirst) {
  ASSERT_TRUE(service_.InstallProbe());
  ASSERT_EQ(0u, RunServiceWrapper({"-start", service_.name()}).exitCode);
  ProcessResult result = RunServiceWrapper({"-remove", service_.name()});
  EXPECT_EQ(0u, result.exitCode);
  // One run of dots is expected, for the stop; the removal message follows directly on the next
  // line without dots of its own.
  EXPECT_TRUE(Matches(DotsThen(Message("was stopped.\n") + Message("was removed.\n")),
                      result.out));
  // Windows deletes a service only when it has stopped and its last handle is closed, so the check
  // below waits for that.
  EXPECT_TRUE(WaitForState(service_.name(), 0, kPatienceMs));  // gone
  EXPECT_FALSE(ServiceExists(service_.name()));
}

TEST_F(ServiceControlTest, UnknownServices) {
  const std::string name = UniqueServiceName("Missing");
  for (const char* command : {"-start", "-stop", "-remove"}) {
    ProcessResult result = RunServiceWrapper({command, name});
    EXPECT_EQ(1u, result.exitCode) << command;
    // 1060 is ERROR_SERVICE_DOES_NOT_EXIST. The name is never installed, so all three commands
    // fail when they open the service.
    EXPECT_EQ(0u, result.out.rfind("OpenService failed with error 1060.\n", 0)) << result.out;
  }
  ProcessResult result = RunServiceWrapper({"-status", name});
  EXPECT_EQ(1u, result.exitCode);
  // -status signals an unknown service by its exit code alone, where the other commands print an
  // error.
  EXPECT_EQ("", result.out);
}

TEST_F(ServiceControlTest, AStartThatStallsFails) {
  ASSERT_TRUE(service_.InstallProbe("stall-start"));
  ProcessResult result = RunServiceWrapper({"-start", service_.name()});
  EXPECT_EQ(1u, result.exitCode);
  EXPECT_TRUE(Matches(
      DotsThen(Message("did not start: it stopped making progress before it was running.\n")),
      result.out));
  // Giving up on the wait does not stop the service: the manager still has it as starting. This
  // must be asked right away, because the probe reaches the stopped state later, as the last check
  // expects.
  result = RunServiceWrapper({"-status", service_.name()});
  EXPECT_EQ(0u, result.exitCode);
  EXPECT_EQ("The " + service_.display() + " service is starting.\n", result.out);
  EXPECT_TRUE(WaitForState(service_.name(), SERVICE_STOPPED, kPatienceMs));
}

TEST_F(ServiceControlTest, AStopThatStallsIsReported) {
  ASSERT_TRUE(service_.InstallProbe("stall-stop"));
  ASSERT_EQ(0u, RunServiceWrapper({"-start", service_.name()}).exitCode);
  ProcessResult result = RunServiceWrapper({"-stop", service_.name()});
  // A stalled stop still returns 0, while a stalled start returns 1; only the message tells the
  // stalled stop from a completed one.
  EXPECT_EQ(0u, result.exitCode);
  EXPECT_TRUE(Matches(
      DotsThen(Message("did not stop: it stopped making progress before it was stopped.\n")),
      result.out));
  result = RunServiceWrapper({"-status", service_.name()});
  EXPECT_EQ(0u, result.exitCode);
  EXPECT_EQ("The " + service_.display() + " service is stopping.\n", result.out);
  // Waits for the stop to finish, so the test does not end with the service still stopping.
  EXPECT_TRUE(WaitForState(service_.name(), SERVICE_STOPPED, kPatienceMs));
}

TEST_F(ServiceControlTest, APausedServiceHasAStatusOfItsOwn) {
  ASSERT_TRUE(service_.InstallProbe("paused"));
  ProcessResult result = RunServiceWrapper({"-start", service_.name()});
  // The service ends up paused rather than running, so the start counts as failed even though the
  // process is up.
  EXPECT_EQ(1u, result.exitCode);
  result = RunServiceWrapper({"-status", service_.name()});
  EXPECT_EQ(0u, result.exitCode);
  // One sentence covers the paused state and both transitions around it, so the test does not tell
  // them apart.
  EXPECT_EQ("The " + service_.display() + " service is paused, pausing or resuming.\n",
            result.out);
  // A paused service can be stopped directly, without being resumed first.
  result = RunServiceWrapper({"-stop", service_.name()});
  EXPECT_EQ(0u, result.exitCode);
  EXPECT_TRUE(Matches(DotsThen(Message("was stopped.\n")), result.out));
}

}  // namespace
