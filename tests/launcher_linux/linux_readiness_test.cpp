// Readiness and signals of the Linux launcher: READY=1 reaches the service manager's
// socket only once the server's main has returned, and never when it throws; the
// no-hang-up mode ignores SIGHUP while SIGINT and SIGTERM end the server as they end a
// plain java.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tests/launcher_linux/linux_installation.h"
#include "tests/launcher_linux/notify_listener.h"
#include "testsupport/fixtures/process.h"

namespace {

class LinuxReadinessTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(installation.ready()); }

  bool Start(BackgroundProcess* server, const NotifyListener& listener,
             std::vector<std::string> arguments = {"start"}) {
    arguments.insert(arguments.begin(), installation.Launcher());
    return server->Start(arguments, installation.Options({{"NOTIFY_SOCKET", listener.name()}}));
  }

  // Waits for the readiness message. Each message must come after main returned: the
  // record, read after the message arrived, must already say so.
  bool WaitForReady(BackgroundProcess* server, NotifyListener* listener, std::string* message) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (listener->Receive(20, message)) {
        EXPECT_EQ(CountLines(installation.Record(), "main-returned"), 1)
            << "readiness came before main returned:\n"
            << installation.Record();
        return true;
      }
      if (server->Wait(0)) return false;
    }
    return false;
  }

  void Stop(BackgroundProcess* server) {
    installation.Run({"stop"});
    ProcessResult result = server->Finish(kEndLimitMs);
    EXPECT_FALSE(result.timedOut) << "did not finish: the server outlived its stop";
    EXPECT_EQ(result.exitCode, 0u);
  }

  LinuxInstallation installation;
};

TEST_F(LinuxReadinessTest, ReadyOnlyAfterMainReturned) {
  // main sleeps 2 s with its ports open: time enough for an early message to show.
  installation.WriteJvmConfig(kTestJdk, "-Dzandrel.test.mainSleepMs=2000");
  for (const std::string& name : {installation.tree.Path("notify"), AbstractName()}) {
    installation.tree.Remove("record.txt");
    NotifyListener listener(name);
    ASSERT_TRUE(listener.bound()) << name;
    BackgroundProcess server;
    ASSERT_TRUE(Start(&server, listener));
    std::string message;
    ASSERT_TRUE(WaitForReady(&server, &listener, &message))
        << "did not finish: no readiness message (" << name << ")\n"
        << server.ErrorSoFar();
    EXPECT_EQ(message, "READY=1\nMAINPID=" + std::to_string(server.pid()) + "\n") << name;
    Stop(&server);
    EXPECT_FALSE(listener.Receive(0, &message)) << "a second message: " << message;
  }
}

// A service manager that does not read: its queue is full before the start. The launcher
// goes on without its message, and its stop still ends it.
TEST_F(LinuxReadinessTest, AReceiverThatDoesNotReadHoldsNothingUp) {
  NotifyListener listener(AbstractName());
  ASSERT_TRUE(listener.bound());
  ASSERT_GT(listener.FillQueue(), 0) << "the receiver's queue could not be filled";
  BackgroundProcess server;
  ASSERT_TRUE(Start(&server, listener));
  ASSERT_TRUE(installation.WaitForRecord("main-returned", 1, kStartLimitMs))
      << "did not finish: main never returned\n"
      << server.ErrorSoFar();
  Stop(&server);
}

TEST_F(LinuxReadinessTest, NoReadinessWhenMainThrows) {
  installation.WriteJvmConfig(kTestJdk, "-Dzandrel.test.mainThrows=true");
  NotifyListener listener(AbstractName());
  ASSERT_TRUE(listener.bound());
  BackgroundProcess server;
  ASSERT_TRUE(Start(&server, listener));
  ProcessResult result = server.Finish(kEndLimitMs);
  ASSERT_FALSE(result.timedOut) << "did not finish: the launcher outlived its failed main";
  EXPECT_EQ(result.exitCode, 1u);
  // The launcher has ended: anything it sent has arrived.
  std::string message;
  EXPECT_FALSE(listener.Receive(0, &message)) << message;
}

// Signals after main returned (the readiness message says so). The exit codes are the
// VM's own: 128 plus the signal, as a plain java gives.
TEST_F(LinuxReadinessTest, SignalsAfterMain) {
  const struct {
    bool noHangup;
    std::vector<int> signals;
    unsigned exitCode;
  } kCases[] = {
      {false, {SIGHUP}, 128 + SIGHUP},
      {false, {SIGTERM}, 128 + SIGTERM},
      {false, {SIGINT}, 128 + SIGINT},
      {true, {SIGINT}, 128 + SIGINT},
      {true, {SIGTERM}, 128 + SIGTERM},
      // The hang-up is dropped, so the termination that follows it decides.
      {true, {SIGHUP, SIGTERM}, 128 + SIGTERM},
  };
  for (const auto& c : kCases) {
    installation.tree.Remove("record.txt");
    NotifyListener listener(AbstractName());
    ASSERT_TRUE(listener.bound());
    BackgroundProcess server;
    std::vector<std::string> arguments = {"start"};
    if (c.noHangup) arguments.push_back("nohup");
    ASSERT_TRUE(Start(&server, listener, arguments));
    std::string message;
    ASSERT_TRUE(WaitForReady(&server, &listener, &message)) << "did not finish: no readiness";
    for (int signalNumber : c.signals) kill(static_cast<pid_t>(server.pid()), signalNumber);
    ProcessResult result = server.Finish(kEndLimitMs);
    ASSERT_FALSE(result.timedOut) << "did not finish: the server outlived signal "
                                  << c.signals.back();
    EXPECT_EQ(result.exitCode, c.exitCode) << "nohup " << c.noHangup << ", signal " << c.signals[0];
  }
}

TEST_F(LinuxReadinessTest, NoHangupModeOutlivesTheHangUp) {
  NotifyListener listener(AbstractName());
  ASSERT_TRUE(listener.bound());
  BackgroundProcess server;
  ASSERT_TRUE(Start(&server, listener, {"start", "-nohup"}));
  std::string message;
  ASSERT_TRUE(WaitForReady(&server, &listener, &message)) << "did not finish: no readiness";
  kill(static_cast<pid_t>(server.pid()), SIGHUP);
  // The server still ends through its stop, with its own exit code, not the hang-up's.
  Stop(&server);
  EXPECT_EQ(CountLines(installation.Record(), "stopped"), 1) << installation.Record();
}

}  // namespace
