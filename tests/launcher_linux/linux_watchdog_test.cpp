// The Linux watchdog: with WATCHDOG_USEC the launcher pings the service manager's socket
// while the server's HTTP port answers its probes, stops once health.failures probes in a
// row fail, and sends nothing of the kind without the variable; the stop command says
// STOPPING=1. The HTTP port here is a stand-in the test controls; the Java test server
// keeps ports of its own, from a properties file of its own.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/launcher_linux/linux_installation.h"
#include "tests/launcher_linux/notify_listener.h"
#include "testsupport/fixtures/net.h"
#include "testsupport/fixtures/patience.h"
#include "testsupport/fixtures/process.h"

namespace {

// An HTTP port on 127.0.0.1 that answers each request with 200 until it is told to hang;
// then it accepts nothing more, so that a probe's connection waits in the queue unanswered.
class StandInServer {
 public:
  explicit StandInServer(int port) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listening_ = bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 listen(listener_, 64) == 0;
    if (listening_) thread_ = std::thread([this] { Serve(); });
  }
  ~StandInServer() { Close(); }
  // Closes the port, so that the stop command finds it closed.
  void Close() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
  }
  bool listening() const { return listening_; }
  void Hang() { hung_ = true; }
  int answered() const { return answered_; }
  std::string firstRequestLine() {
    std::lock_guard<std::mutex> lock(mutex_);
    return firstLine_;
  }

 private:
  void Serve() {
    while (!done_) {
      pollfd entry = {listener_, POLLIN, 0};
      if (hung_ || poll(&entry, 1, 20) != 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      Answer(connection);
      close(connection);
    }
  }

  void Answer(int connection) {
    std::string request;
    char piece[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      pollfd entry = {connection, POLLIN, 0};
      if (poll(&entry, 1, kPatienceMs) != 1) return;
      ssize_t n = recv(connection, piece, sizeof piece, 0);
      if (n <= 0) return;
      request.append(piece, static_cast<size_t>(n));
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (firstLine_.empty()) firstLine_ = request.substr(0, request.find("\r\n"));
    }
    // Counted before the answer goes out: the launcher's ping for it can then never be seen
    // before the count.
    ++answered_;
    static const char kAnswer[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
    send(connection, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
  }

  int listener_ = -1;
  bool listening_ = false;
  std::atomic<bool> done_{false};
  std::atomic<bool> hung_{false};
  std::atomic<int> answered_{0};
  std::mutex mutex_;
  std::string firstLine_;
  std::thread thread_;
};

bool Has(const std::string& message, const std::string& line) {
  return ("\n" + message).find("\n" + line + "\n") != std::string::npos;
}

class LinuxWatchdogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(installation.ready());
    std::vector<int> ports = FindFreePorts(2);
    ASSERT_EQ(ports.size(), 2u);
    standInPort = ports[0];
    // The Java server's own ports: its HTTP port is not the one the launcher probes.
    ASSERT_TRUE(installation.tree.WriteFile(
        "server.properties", "zandrel.httpPort=" + std::to_string(ports[1]) +
                                 "\nzandrel.shutdownPort=" +
                                 std::to_string(installation.shutdownPort()) +
                                 "\nzandrel.ip=127.0.0.1\n"));
    ASSERT_TRUE(installation.tree.WriteFile(
        "config/application.properties",
        "zandrel.httpPort=" + std::to_string(standInPort) + "\nzandrel.shutdownPort=" +
            std::to_string(installation.shutdownPort()) +
            "\nzandrel.host=localhost\nzandrel.ip=127.0.0.1\n"));
    installation.WriteJvmConfig(kTestJdk, "-Dzandrel.test.properties=" +
                                              installation.tree.Path("server.properties"));
  }

  void AddHealthKeys(const std::string& lines) {
    installation.tree.WriteFile("config/jvm.config",
                                installation.tree.ReadFile("config/jvm.config") + lines);
  }

  bool Start(BackgroundProcess* server, const NotifyListener& listener,
             std::vector<std::pair<std::string, std::string>> environment) {
    environment.push_back({"NOTIFY_SOCKET", listener.name()});
    return server->Start({installation.Launcher(), "start"},
                         installation.Options(std::move(environment)));
  }

  // Receives until a message holds |line|; every message on the way goes to |seen|.
  bool ReceiveUntil(NotifyListener* listener, BackgroundProcess* server, const std::string& line,
                    std::vector<std::string>* seen) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    std::string message;
    while (std::chrono::steady_clock::now() < deadline) {
      if (listener->Receive(20, &message)) {
        seen->push_back(message);
        if (message.find(line) != std::string::npos) return true;
      } else if (server->Wait(0)) {
        return false;
      }
    }
    return false;
  }

  // Every message still queued (the launcher has ended, so all it sent has arrived).
  std::vector<std::string> Drain(NotifyListener* listener) {
    std::vector<std::string> rest;
    std::string message;
    while (listener->Receive(0, &message)) rest.push_back(message);
    return rest;
  }

  void Stop(BackgroundProcess* server, NotifyListener* listener) {
    ProcessResult stop = installation.Run({"stop"}, {{"NOTIFY_SOCKET", listener->name()}});
    EXPECT_EQ(stop.exitCode, 0u) << stop.err;
    ProcessResult result = server->Finish(kEndLimitMs);
    EXPECT_FALSE(result.timedOut) << "did not finish: the server outlived its stop";
  }

  LinuxInstallation installation;
  int standInPort = 0;
};

TEST_F(LinuxWatchdogTest, PingsWhileTheServerAnswersAndNoneOnceItHangs) {
  AddHealthKeys("health.path=/health/live\nhealth.timeout=2\nhealth.failures=2\n");
  StandInServer standIn(standInPort);
  ASSERT_TRUE(standIn.listening());
  NotifyListener listener(AbstractName());
  ASSERT_TRUE(listener.bound());
  BackgroundProcess server;
  // Pings every 200 ms.
  ASSERT_TRUE(Start(&server, listener, {{"WATCHDOG_USEC", "400000"}}));

  std::vector<std::string> seen;
  ASSERT_TRUE(ReceiveUntil(&listener, &server, "READY=1", &seen))
      << "did not finish: no readiness\n" << server.ErrorSoFar();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "STATUS=Starting the server's VM\n");
  EXPECT_FALSE(Has(seen[0] + seen[1], "WATCHDOG=1")) << "a ping before the server was ready";

  // Three pings while the stand-in answers; the first says what is probed.
  seen.clear();
  for (int ping = 0; ping < 3; ++ping) {
    ASSERT_TRUE(ReceiveUntil(&listener, &server, "WATCHDOG=1", &seen))
        << "did not finish: ping " << ping << "\n" << server.ErrorSoFar();
  }
  EXPECT_EQ(seen[0], "WATCHDOG=1\nSTATUS=Server started; probing port " +
                         std::to_string(standInPort) + " at /health/live every 200 ms\n");
  EXPECT_EQ(seen[1], "WATCHDOG=1\n");
  EXPECT_GE(standIn.answered(), 3);
  EXPECT_EQ(standIn.firstRequestLine(), "GET /health/live HTTP/1.1");

  // Hung: one counted failure still pings, the second in a row ends the pings.
  standIn.Hang();
  seen.clear();
  ASSERT_TRUE(ReceiveUntil(&listener, &server, "Server hung", &seen))
      << "did not finish: the pings never stopped\n" << server.ErrorSoFar();
  EXPECT_EQ(seen.back(),
            "STATUS=Server hung: 2 probes in a row failed (no answer within the time-out); "
            "watchdog pings stopped\n");
  bool counted = false;
  for (const std::string& message : seen)
    counted = counted || message == "WATCHDOG=1\nSTATUS=Probe failed (1 of 2 in a row): no "
                                    "answer within the time-out\n";
  EXPECT_TRUE(counted) << "no ping said the first failure";

  standIn.Close();
  Stop(&server, &listener);
  // After the last ping only the stop command spoke.
  std::vector<std::string> rest = Drain(&listener);
  ASSERT_EQ(rest.size(), 1u) << (rest.empty() ? "" : rest[0]);
  EXPECT_EQ(rest[0], "STOPPING=1\nSTATUS=Stopping the server\n");
  EXPECT_NE(server.ErrorSoFar().find("zandrel: Server hung: 2 probes in a row failed"),
            std::string::npos)
      << server.ErrorSoFar();
}

// Without a request for this process, the start sends only its readiness and nothing probes
// the port.
TEST_F(LinuxWatchdogTest, NoPingsWithoutTheVariable) {
  const std::vector<std::pair<std::string, std::string>> kCases[] = {
      {},
      {{"WATCHDOG_USEC", "400000"}, {"WATCHDOG_PID", "1"}},  // another process's
      {{"WATCHDOG_USEC", "0"}},
  };
  for (const auto& environment : kCases) {
    installation.tree.Remove("record.txt");
    StandInServer standIn(standInPort);
    ASSERT_TRUE(standIn.listening());
    NotifyListener listener(AbstractName());
    ASSERT_TRUE(listener.bound());
    BackgroundProcess server;
    ASSERT_TRUE(Start(&server, listener, environment));
    std::vector<std::string> seen;
    ASSERT_TRUE(ReceiveUntil(&listener, &server, "READY=1", &seen))
        << "did not finish: no readiness\n" << server.ErrorSoFar();
    EXPECT_EQ(seen.size(), 1u) << seen[0];
    ProcessResult status = installation.Run({"status"});
    EXPECT_EQ(status.exitCode, 0u);
    standIn.Close();
    installation.Run({"stop"});
    ProcessResult result = server.Finish(kEndLimitMs);
    EXPECT_FALSE(result.timedOut) << "did not finish: the server outlived its stop";
    std::vector<std::string> rest = Drain(&listener);
    EXPECT_TRUE(rest.empty()) << rest[0];
    EXPECT_EQ(standIn.answered(), 0);
  }
}

}  // namespace
