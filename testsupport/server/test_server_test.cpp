// The test server program, run as the launcher's tests run it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "testsupport/fixtures/net.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/process.h"
#include "testsupport/fixtures/temp_tree.h"
#include "testsupport/server/loopback_socket.h"
#include "testsupport/server/test_server.h"

namespace {

const char kWord[] = "HMMMUHZFIQL";
using Clock = std::chrono::steady_clock;

// Counts line ends, so a line still being written does not count yet.
size_t CountLines(const std::string& text) {
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

class TestServerProgram : public ::testing::Test {
 protected:
  // Starts the server with |arguments| after --properties; true once it listens.
  bool Start(std::vector<std::string> arguments = {}, const std::string& extraProperties = "") {
    std::vector<int> ports = FindFreePorts(2);
    if (ports.size() != 2) return false;
    httpPort_ = ports[0];
    shutdownPort_ = ports[1];
    // The extra properties come last, so they would override the ports if they named them again.
    tree_.WriteFile("application.properties",
                    "zandrel.httpPort=" + std::to_string(httpPort_) + "\nzandrel.shutdownPort=" +
                        std::to_string(shutdownPort_) + "\n" + extraProperties);
    arguments.insert(arguments.begin(),
                     {BinaryPath("zandrel_test_server"), "--properties", tree_.Path("application.properties")});
    // The program prints this line after opening its ports, so a test can connect right after
    // Start without retrying.
    return server_.Start(arguments) && server_.WaitForOutput("listening\n", kPatienceMs);
  }
  std::vector<std::string> RecordArguments() { return {"--record", tree_.Path("record.txt")}; }
  // Sends |payload| and waits until the server has recorded connection number |count|.
  void SendAndAwaitRecord(const std::string& payload, size_t count) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(SendToPort(shutdownPort_, payload));
    // Waits for at least |count| lines and then demands exactly that number, so a record too many,
    // say from a bare connection, fails the test.
    ASSERT_TRUE(WaitUntil([&] { return CountLines(tree_.ReadFile("record.txt")) >= count; }, kPatienceMs, 10))
        << "connection " << count << " was not recorded";
    ASSERT_EQ(count, CountLines(tree_.ReadFile("record.txt")));
  }

  TempTree tree_;
  BackgroundProcess server_;
  int httpPort_ = 0;
  int shutdownPort_ = 0;
};

TEST_F(TestServerProgram, EndsOnlyOnTheExactWord) {
  ASSERT_TRUE(Start(RecordArguments()));
  // A bare connection leaves no record; the ones after it show it has been dealt with.
  ASSERT_TRUE(SendToPort(shutdownPort_, ""));
  // Near misses: a byte too many, a byte too few, the wrong case, a trailing newline and a leading
  // byte. Any trimming or prefix match in the server would end it on one of them.
  const std::string others[] = {std::string(kWord) + "x", "HMMMUHZFIQ", "hmmmuhzfiql",
                                std::string(kWord) + "\n", std::string("x") + kWord};
  size_t count = 0;
  for (const std::string& payload : others) {
    SendAndAwaitRecord(payload, ++count);
    // The record is written before the word is compared, so the server gets a little more time to
    // end wrongly.
    EXPECT_FALSE(server_.Wait(100)) << "ended on \"" << payload << "\"";
  }
  EXPECT_TRUE(PortAccepts(shutdownPort_));
  ASSERT_TRUE(SendToPort(shutdownPort_, kWord));
  ProcessResult result = server_.Finish(kPatienceMs);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(0u, result.exitCode);
  // The exact comparison also shows that the server printed nothing else.
  EXPECT_EQ("listening\n", result.out);
  EXPECT_EQ("", result.err);
  EXPECT_FALSE(PortAccepts(shutdownPort_));
  EXPECT_FALSE(PortAccepts(httpPort_));
}

TEST_F(TestServerProgram, RecordsEachConnectionWithBytesInHex) {
  ASSERT_TRUE(Start(RecordArguments()));
  // This probe sends no bytes, so the payload below must still be record number 1.
  EXPECT_TRUE(PortAccepts(shutdownPort_));
  // The explicit length 3 keeps the zero byte and what follows it; as a plain C string the payload
  // would end after "A".
  SendAndAwaitRecord(std::string("A\0\xff", 3), 1);
  SendAndAwaitRecord(kWord, 2);
  EXPECT_TRUE(server_.Wait(kPatienceMs));
  // Two hex digits per byte: "A", 0 and 0xff give 4100ff, and the 11 characters of the word give
  // 22 digits.
  EXPECT_EQ("3 4100ff\n11 484d4d4d55485a4649514c\n", tree_.ReadFile("record.txt"));
}

TEST_F(TestServerProgram, SlowStopKeepsThePortsOpen) {
  // Long enough for the checks after the word has arrived to fall within it, however
  // loaded the machine.
  constexpr int kSlowStopSeconds = 10;
  ASSERT_TRUE(Start({"--slow-stop", std::to_string(kSlowStopSeconds), "--record",
                     tree_.Path("record.txt")}));
  // Taken before the word is sent, so the measured time includes the server's whole slow stop.
  auto sent = Clock::now();
  // Once the record is there, the server has received the word, so the open ports below are not
  // just those of a server that has yet to read it.
  SendAndAwaitRecord(kWord, 1);
  EXPECT_TRUE(PortAccepts(shutdownPort_));
  EXPECT_TRUE(PortAccepts(httpPort_));
  ASSERT_TRUE(server_.Wait(kSlowStopSeconds * 1000 + kPatienceMs)) << "the server did not finish";
  auto took = Clock::now() - sent;
  // The slow stop is 10000 ms; 100 ms of leeway makes 9900 the least accepted.
  EXPECT_GE(took, std::chrono::milliseconds(kSlowStopSeconds * 1000 - 100));
  EXPECT_FALSE(PortAccepts(shutdownPort_));
  EXPECT_FALSE(PortAccepts(httpPort_));
}

TEST_F(TestServerProgram, IgnoreModeKeepsRunning) {
  ASSERT_TRUE(Start({"--ignore-word", "--record", tree_.Path("record.txt")}));
  // The word is recorded even in this mode, which proves that it arrived and was then passed over.
  SendAndAwaitRecord(kWord, 1);
  EXPECT_FALSE(server_.Wait(300));
  EXPECT_TRUE(PortAccepts(shutdownPort_));
}

TEST_F(TestServerProgram, TakesTheWordFromTheProperties) {
  ASSERT_TRUE(Start(RecordArguments(), "zandrel.ip=127.0.0.1\nzandrel.shutdownCommand=STOP NOW\n"));
  // With another word configured, the default one is just a payload to record.
  SendAndAwaitRecord(kWord, 1);
  EXPECT_FALSE(server_.Wait(100));
  ASSERT_TRUE(SendToPort(shutdownPort_, "STOP NOW"));
  EXPECT_TRUE(server_.Wait(kPatienceMs));
  // The process has already ended, so collecting its result needs no waiting time.
  EXPECT_EQ(0u, server_.Finish(0).exitCode);
}

TEST_F(TestServerProgram, AnswersHttp) {
  ASSERT_TRUE(Start({}, "zandrel.ip=127.0.0.1\n"));
  // Asked twice to show that the server goes on serving after an answer.
  EXPECT_EQ("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nZandrel test server\n", HttpGet(httpPort_));
  EXPECT_EQ("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nZandrel test server\n", HttpGet(httpPort_));
}

// The switch file is read at every request, so a running server can be made to fail.
TEST_F(TestServerProgram, HttpSwitchMakesARunningServerFailOrHangAndRecordsEachRequest) {
  std::string switchPath = tree_.Path("http-switch");
  ASSERT_TRUE(Start({"--http-switch", switchPath, "--http-record", tree_.Path("http-record.txt")}));
  // The switch file does not exist yet, which gives the usual answer.
  EXPECT_NE(std::string::npos, HttpGet(httpPort_).find(" 200 OK\r\n"));
  tree_.WriteFile("http-switch", "500");
  EXPECT_EQ(0u, HttpGet(httpPort_).find("HTTP/1.0 500 Internal Server Error\r\n"));
  tree_.WriteFile("http-switch", "hang");
  // The hung server takes the request (it records it) and then sends nothing while the
  // connection stays open; a second is room enough for an answer that must not come.
  SocketHandle hung = ConnectTcp("127.0.0.1", httpPort_);
  ASSERT_NE(kNoSocket, hung);
  ASSERT_TRUE(SendAll(hung, "GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"));
  // The hung request is the third: the 200 and the 500 answers before it left one line each.
  EXPECT_TRUE(WaitUntil([&] { return CountLines(tree_.ReadFile("http-record.txt")) >= 3; }))
      << "the request to the hung server was not recorded";
  EXPECT_FALSE(WaitReadable(hung, 1000)) << "the hung server answered";
  CloseSocket(hung);
  tree_.WriteFile("http-switch", "");
  // The hung connection's thread is still waiting in the server, but this request gets its own
  // thread. An empty switch file restores the 200 answer.
  EXPECT_NE(std::string::npos, HttpGet(httpPort_).find(" 200 OK\r\n"));
  // One line each for the 200, the 500, the hung request and the last 200.
  EXPECT_EQ(4u, CountLines(tree_.ReadFile("http-record.txt")));
  EXPECT_EQ(0u, tree_.ReadFile("http-record.txt").find("GET / HTTP/1.0\n"));
}

// A late server answers 503 until its time has come; the time counts from its start.
TEST_F(TestServerProgram, HttpSwitchMakesAServerAnswerOnlyLate) {
  ASSERT_TRUE(Start({"--http-switch", tree_.Path("http-switch")}));
  // An hour after the start lies well beyond the test's run, while "late 0" below has passed at
  // once, so neither check depends on timing.
  tree_.WriteFile("http-switch", "late 3600");
  EXPECT_EQ(0u, HttpGet(httpPort_).find("HTTP/1.0 503 Service Unavailable\r\n"));
  tree_.WriteFile("http-switch", "late 0");
  EXPECT_EQ(0u, HttpGet(httpPort_).find("HTTP/1.0 200 OK\r\n"));
}

TEST_F(TestServerProgram, AnswersHttpOnLoopbackWhenTheIpIsNoAddress) {
  ASSERT_TRUE(Start({}, "zandrel.ip=localhost\n"));
  EXPECT_NE(std::string::npos, HttpGet(httpPort_).find("Zandrel test server"));
}

TEST(TestServerInProcess, EndsOnTheWordAndClosesItsPorts) {
  TempTree tree;
  std::vector<int> ports = FindFreePorts(2);
  ASSERT_EQ(2u, ports.size());
  tree.WriteFile("p", "zandrel.httpPort=" + std::to_string(ports[0]) +
                          "\nzandrel.shutdownPort=" + std::to_string(ports[1]) + "\n");
  TestServerOptions options;
  options.propertiesPath = tree.Path("p");
  std::string error;
  TestServer* server = StartTestServer(options, &error);
  ASSERT_NE(nullptr, server) << error;
  EXPECT_TRUE(PortAccepts(ports[0]));
  // Sent from another thread because WaitForTestServer blocks this one. It does not matter whether
  // the word arrives before or after the wait begins.
  std::thread client([&] { SendToPort(ports[1], kWord); });
  WaitForTestServer(server);
  client.join();
  // |server| is freed by now, so only the port numbers are used.
  EXPECT_FALSE(PortAccepts(ports[0]));
  EXPECT_FALSE(PortAccepts(ports[1]));

  options.propertiesPath = tree.Path("missing");
  EXPECT_EQ(nullptr, StartTestServer(options, &error));
  EXPECT_NE(std::string::npos, error.find("missing")) << error;
}

TEST(TestServerProgramFailures, ExitsWithTwo) {
  TempTree tree;
  std::string server = BinaryPath("zandrel_test_server");
  std::string properties = tree.Path("application.properties");
  // The properties file is not written until further down. The first three runs fail on their
  // arguments: no --properties, an unknown option, and "x" where strtol finds no number.
  EXPECT_EQ(2u, RunProcess({server}).exitCode);
  EXPECT_EQ(2u, RunProcess({server, "--properties", properties, "--bogus"}).exitCode);
  EXPECT_EQ(2u, RunProcess({server, "--properties", properties, "--slow-stop", "x"}).exitCode);
  // These arguments are valid, so this run gets as far as the missing file and must name it.
  ProcessResult missing = RunProcess({server, "--properties", properties});
  EXPECT_EQ(2u, missing.exitCode);
  EXPECT_NE(std::string::npos, missing.err.find("application.properties")) << missing.err;

  std::string error;
  int busy = 0;
  // Port 0 lets the system choose a free port, returned in |busy|. The holder stays open until the
  // server has been run, so the server cannot open that port.
  SocketHandle holder = ListenTcp("127.0.0.1", 0, &busy, &error);
  ASSERT_NE(kNoSocket, holder) << error;
  tree.WriteFile("application.properties", "zandrel.shutdownPort=" + std::to_string(busy) +
                                               "\nzandrel.httpPort=" + std::to_string(FindFreePort()) + "\n");
  ProcessResult inUse = RunProcess({server, "--properties", properties});
  EXPECT_EQ(2u, inUse.exitCode);
  // "listening" must not appear when a port could not be opened, since tests take it as the sign
  // to connect.
  EXPECT_EQ("", inUse.out);
  CloseSocket(holder);
}

}  // namespace
