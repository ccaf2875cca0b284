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

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tests/launcher_linux/linux_installation.h"
#include "testsupport/fixtures/process.h"

namespace {

// A datagram socket in the role of the service manager's notification socket: a path in
// the file system, or an abstract name (NOTIFY_SOCKET "@name").
class NotifyListener {
 public:
  explicit NotifyListener(const std::string& name) : name_(name) {
    socket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (socket_ < 0 || name.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, name.data(), name.size());
    if (name[0] == '@') address.sun_path[0] = '\0';
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() +
                                              (name[0] == '@' ? 0 : 1));
    bound_ = bind(socket_, reinterpret_cast<sockaddr*>(&address), length) == 0;
  }
  ~NotifyListener() {
    if (socket_ >= 0) close(socket_);
  }
  bool bound() const { return bound_; }
  const std::string& name() const { return name_; }

  // One message, waiting at most |timeoutMs| (0: only what has arrived); false when none.
  bool Receive(unsigned timeoutMs, std::string* message) {
    pollfd entry = {socket_, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(timeoutMs)) != 1) return false;
    char buffer[4096];
    ssize_t n = recv(socket_, buffer, sizeof buffer, 0);
    if (n < 0) return false;
    message->assign(buffer, static_cast<size_t>(n));
    return true;
  }

 private:
  std::string name_;
  int socket_ = -1;
  bool bound_ = false;
};

std::string AbstractName() {
  static int counter = 0;
  return "@zandrel-test-notify-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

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
