// Where the liveness probe may go, end to end in console mode with the scripted stand-in
// for the launcher and a listener of the test's own: only to loopback or to an address of
// this machine's interfaces, only to a port from 1 to 65535, and only with a usable
// HealthCheckPath. Every run that is not probed says why, and its listener sees nothing;
// a run at this machine's own non-loopback address is probed there.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/runtime/probe/interface_addresses.h"
#include "tests/service_runtime/scripted_launcher_support.h"
#include "testsupport/fixtures/patience.h"
#include "testsupport/server/loopback_socket.h"

namespace {

std::string DottedAddress(uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// The first address of this machine's interfaces outside 127.0.0.0/8, or "".
std::string OwnNonLoopbackAddress() {
  std::vector<uint32_t> own;
  if (!ReadInterfaceAddresses(&own)) return "";
  for (uint32_t address : own) {
    if ((address >> 24) != 127) return DottedAddress(address);
  }
  return "";
}

bool IsOwnAddress(const std::string& dotted) {
  std::vector<uint32_t> own;
  ReadInterfaceAddresses(&own);
  for (uint32_t address : own) {
    if (DottedAddress(address) == dotted) return true;
  }
  return false;
}

// Listens at an address on a free port and keeps the head of every request that comes,
// then closes the connection without an answer (a probe of it fails).
class Listener {
 public:
  explicit Listener(const std::string& address) {
    std::string error;
    socket_ = ListenTcp(address, 0, &port_, &error);
    error_ = error;
    if (socket_ != kNoSocket) thread_ = std::thread([this] { Run(); });
  }
  ~Listener() {
    quit_ = true;
    if (thread_.joinable()) thread_.join();
    CloseSocket(socket_);
  }
  bool listening() const { return socket_ != kNoSocket; }
  const std::string& error() const { return error_; }
  int port() const { return port_; }
  size_t Connections() {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
  }
  std::vector<std::string> Heads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return heads_;
  }

 private:
  void Run() {
    while (!quit_) {
      if (!WaitReadable(socket_, 50)) continue;
      SocketHandle connection = AcceptConnection(socket_);
      if (connection == kNoSocket) continue;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ++connections_;
      }
      std::string head = ReadHead(connection);
      CloseSocket(connection);
      std::lock_guard<std::mutex> lock(mutex_);
      heads_.push_back(head);
    }
  }
  std::string ReadHead(SocketHandle connection) {
    std::string head;
    char buffer[1024];
    while (!quit_ && head.find("\r\n\r\n") == std::string::npos && head.size() < 8192) {
      if (!WaitReadable(connection, 50)) continue;
      int n = ReceiveSome(connection, buffer, sizeof buffer);
      if (n <= 0) break;
      head.append(buffer, static_cast<size_t>(n));
    }
    return head;
  }

  SocketHandle socket_ = kNoSocket;
  int port_ = 0;
  std::string error_;
  std::atomic<bool> quit_{false};
  std::mutex mutex_;
  size_t connections_ = 0;
  std::vector<std::string> heads_;
  std::thread thread_;
};

class ServiceProbeTargetTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(installation.scripted());
    ASSERT_TRUE(CreateRegistryKey(key));
    ASSERT_TRUE(WriteRegistryDword(key, "HealthCheckInterval", 1));
    ASSERT_TRUE(WriteRegistryDword(key, "HealthCheckTimeout", 2));
    ASSERT_TRUE(WriteRegistryDword(key, "HealthCheckFailures", 2));
    ASSERT_TRUE(WriteRegistryString(key, "HealthCheckPath", "/health"));
    ASSERT_TRUE(WriteRegistryDword(key, "NoRestart", 1));
  }
  void TearDown() override { DeleteRegistryKey(key); }

  void ServerAt(const std::string& ip, long long httpPort) {
    ASSERT_TRUE(installation.tree().WriteFile(
        "config/application.properties",
        "zandrel.shutdownPort=" + std::to_string(installation.shutdownPort()) +
            "\nzandrel.httpPort=" + std::to_string(httpPort) + "\nzandrel.ip=" + ip + "\n"));
  }

  // Runs the wrapper until its one launcher has ended (NoRestart).
  ProcessResult Run() {
    BackgroundProcess wrapper;
    RunOptions options;
    options.timeoutMs = kPatienceMs;
    if (!wrapper.Start({installation.Wrapper(), "-console", name}, options)) {
      ADD_FAILURE() << "the wrapper did not start";
      return {};
    }
    ProcessResult result = wrapper.Finish(kPatienceMs);
    EXPECT_FALSE(result.timedOut) << "did not finish: " << result.out;
    return result;
  }

  // A run that must not be probed: the launcher lives three probe intervals, the warning
  // names |why| and the listener sees no connection.
  void ExpectNotProbed(Listener& listener, const std::string& why) {
    ProcessResult result = Run();
    EXPECT_EQ(1u, result.exitCode) << result.out;
    EXPECT_TRUE(Contains(result.out, "Not probing " + name + ": " + why + ".\n")) << result.out;
    EXPECT_EQ(0u, listener.Connections()) << "the probe was sent";
    EXPECT_EQ(1u, installation.Launches().size());
  }

  ScriptedInstallation installation{{"start exit-after 3000"}};
  std::string name = UniqueServiceName(
      "Target" +
      std::string(testing::UnitTest::GetInstance()->current_test_info()->name()).substr(0, 10));
  std::string key = ServiceKeyPath(name);
};

const char kNotThisMachine[] =
    "zandrel.ip is neither a loopback address nor an address of this machine";

// 65536 more than the listener's port: cut to 16 bits it would reach the listener.
TEST_F(ServiceProbeTargetTest, APortAbove65535IsNotProbedAndNotCutToOne) {
  Listener listener("127.0.0.1");
  ASSERT_TRUE(listener.listening()) << listener.error();
  ServerAt("127.0.0.1", listener.port() + 65536LL);
  ExpectNotProbed(listener, "zandrel.httpPort is not a port from 1 to 65535");
}

// A connection to 0.0.0.0 would reach a listener on every address of this machine.
TEST_F(ServiceProbeTargetTest, TheAnyAddressIsNotProbed) {
  Listener listener("0.0.0.0");
  ASSERT_TRUE(listener.listening()) << listener.error();
  ServerAt("0.0.0.0", listener.port());
  ExpectNotProbed(listener, kNotThisMachine);
}

// An address of another machine: a probe that left could not be seen here; what can be
// seen is the warning, and that no request reached any local address.
TEST_F(ServiceProbeTargetTest, AnotherMachinesAddressIsNotProbed) {
  const std::string foreign = "198.51.100.7";
  ASSERT_FALSE(IsOwnAddress(foreign)) << "pick an address this machine does not have";
  Listener listener("0.0.0.0");
  ASSERT_TRUE(listener.listening()) << listener.error();
  ServerAt(foreign, listener.port());
  ExpectNotProbed(listener, kNotThisMachine);
}

struct UnusablePath {
  const char* name;
  DWORD type;
  std::string bytes;
};

TEST_F(ServiceProbeTargetTest, AnUnusableHealthCheckPathIsNotProbedAsTheDefault) {
  const UnusablePath paths[] = {
      {"too long", REG_SZ, "/" + std::string(1500, 'a') + '\0'},
      {"multi-string", REG_MULTI_SZ, std::string("/health\0\0", 9)},
      {"expandable", REG_EXPAND_SZ, std::string("/health\0", 8)},
  };
  Listener listener("127.0.0.1");
  ASSERT_TRUE(listener.listening()) << listener.error();
  ServerAt("127.0.0.1", listener.port());
  for (const UnusablePath& path : paths) {
    SCOPED_TRACE(path.name);
    ASSERT_TRUE(WriteRegistryValue(key, "HealthCheckPath", path.type, path.bytes));
    ProcessResult result = Run();
    EXPECT_EQ(1u, result.exitCode) << result.out;
    EXPECT_TRUE(Contains(result.out, "Not probing " + name +
                                         ": HealthCheckPath is not a REG_SZ of fewer than "
                                         "1024 characters.\n"))
        << result.out;
  }
  EXPECT_EQ(0u, listener.Connections()) << "the default path was probed";
}

// The listener answers nothing, so two probes fail and the hung server's launcher is
// stopped: the run ends by itself once the probes have come.
TEST_F(ServiceProbeTargetTest, ThisMachinesOwnAddressIsProbedThere) {
  std::string own = OwnNonLoopbackAddress();
  if (own.empty()) GTEST_SKIP() << "this machine has no address outside loopback";
  ASSERT_TRUE(installation.tree().WriteFile("bin/launcher-script.txt", "start until-stop\n"));
  Listener listener(own);
  ASSERT_TRUE(listener.listening()) << listener.error();
  ServerAt(own, listener.port());
  ProcessResult result = Run();
  ASSERT_TRUE(WaitUntil([&] { return listener.Heads().size() >= 2; })) << "did not finish";
  EXPECT_EQ(1u, result.exitCode) << result.out;
  EXPECT_TRUE(Contains(result.out, name + " did not answer 2 probes in a row (the connection "
                                          "was closed before an answer came); stopping launcher"))
      << result.out;
  EXPECT_FALSE(Contains(result.out, "Not probing")) << result.out;
  std::vector<std::string> heads = listener.Heads();
  ASSERT_EQ(2u, heads.size());
  for (const std::string& head : heads) {
    EXPECT_EQ(0u, head.find("GET /health HTTP/1.1\r\nHost: " + own + ":" +
                            std::to_string(listener.port()) + "\r\n"))
        << head;
  }
  EXPECT_TRUE(installation.StopCommandRan());
}

}  // namespace
