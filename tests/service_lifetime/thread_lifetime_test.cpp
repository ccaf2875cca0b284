// The runtime's threads never outlive the object that started them: once a liveness
// monitor or an output capture is gone, every thread it started has ended, even when it
// went in the middle of a probe or while its copy threads still had a pipe full to copy,
// round after round. A thread left running would go on using state that is freed under
// it, as threads left running at the process's exit used the wrapper's freed locks.
#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "rules/scoped_handle.h"
#include "service/common/event_reporting.h"
#include "service/common/service_context.h"
#include "service/runtime/capture/output_capture.h"
#include "service/runtime/probe/health_monitor.h"
#include "tests/service_capture/capture_test_support.h"
#include "testsupport/fixtures/patience.h"
#include "testsupport/fixtures/temp_tree.h"

namespace {

// The ids of the threads of this process.
std::set<DWORD> ThreadsOfThisProcess() {
  std::set<DWORD> ids;
  ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot.valid()) return ids;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot.get(), &entry); more;
       more = Thread32Next(snapshot.get(), &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids.insert(entry.th32ThreadID);
  }
  return ids;
}

// The threads of this process that are not in |before|.
std::vector<DWORD> ThreadsSince(const std::set<DWORD>& before) {
  std::vector<DWORD> added;
  for (DWORD id : ThreadsOfThisProcess()) {
    if (before.count(id) == 0) added.push_back(id);
  }
  return added;
}

// Those of |threads| that still run.
std::vector<DWORD> StillRunning(const std::vector<DWORD>& threads) {
  std::vector<DWORD> running;
  for (DWORD id : threads) {
    ScopedHandle thread(OpenThread(SYNCHRONIZE, FALSE, id));
    if (thread.valid() && WaitForSingleObject(thread.get(), 0) == WAIT_TIMEOUT) {
      running.push_back(id);
    }
  }
  return running;
}

// A server that takes every connection on 127.0.0.1 and never answers: a probe sent to it
// waits for its status line until its time-out.
class SilentServer {
 public:
  SilentServer() {
    WSADATA data;
    ready_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    listening_.Reset(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    ready_ = ready_ && listening_.valid() &&
             bind(listening_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
             listen(listening_.get(), 16) == 0 &&
             getsockname(listening_.get(), reinterpret_cast<sockaddr*>(&address), &size) == 0;
    port_ = ntohs(address.sin_port);
    if (ready_) accepting_ = std::thread([this] { Accept(); });
  }
  ~SilentServer() {
    quit_ = true;
    if (accepting_.joinable()) accepting_.join();
  }

  bool ready() const { return ready_; }
  int port() const { return port_; }
  int accepted() const { return accepted_; }

 private:
  void Accept() {
    while (!quit_) {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(listening_.get(), &readable);
      timeval slice = {0, 20000};
      if (select(0, &readable, nullptr, nullptr, &slice) != 1) continue;
      ScopedSocket connection(accept(listening_.get(), nullptr, nullptr));
      if (!connection.valid()) continue;
      held_.push_back(std::move(connection));
      ++accepted_;
    }
  }

  bool ready_ = false;
  int port_ = 0;
  ScopedSocket listening_;
  std::vector<ScopedSocket> held_;  // the accepting thread's own
  std::atomic<int> accepted_{0};
  std::atomic<bool> quit_{false};
  std::thread accepting_;
};

class ThreadLifetimeTest : public testing::Test {
 protected:
  void SetUp() override {
    tree_.MakeDirs("D/bin");
    std::string wrapper = tree_.Path("D/bin/zandrelsvc.exe");
    ASSERT_LT(wrapper.size(), sizeof context_.modulePath);
    strcpy(context_.modulePath, wrapper.c_str());
    strcpy(context_.serviceName, "ZandrelThreadLifetime");
    strcpy(context_.launcherBaseName, "zandrel");
    context_.events = &events_;
  }

  TempTree tree_;
  ServiceContext context_;
  EventLogSink events_{context_.serviceName, false};
};

TEST_F(ThreadLifetimeTest, TheProbesThreadHasEndedOnceItsMonitorIsGoneEvenMidProbe) {
  SilentServer server;
  ASSERT_TRUE(server.ready());
  ASSERT_TRUE(tree_.WriteFile(
      "D/config/application.properties",
      "zandrel.httpPort=" + std::to_string(server.port()) + "\nzandrel.ip=127.0.0.1\n"));
  HealthCheckSettings settings;
  ReadHealthCheckSettings(DefaultServiceSettings(), &settings);
  settings.intervalS = 1;
  settings.timeoutS = 600;  // each probe waits for its answer far longer than a round
  std::set<DWORD> before = ThreadsOfThisProcess();
  for (int round = 1; round <= 3; ++round) {
    std::vector<DWORD> started;
    {
      HealthMonitor monitor;
      ASSERT_TRUE(monitor.Start(context_, settings, 4242));
      ASSERT_TRUE(WaitUntil([&] { return server.accepted() >= round; }))
          << "did not finish: round " << round << " sent no probe";
      started = ThreadsSince(before);
      ASSERT_FALSE(started.empty()) << "round " << round;
    }
    EXPECT_EQ(std::vector<DWORD>(), StillRunning(started)) << "round " << round;
  }
}

TEST_F(ThreadLifetimeTest, TheCopyThreadsHaveEndedOnceTheirCaptureIsGoneEvenWhileCopying) {
  // Twice what a pipe holds: when the writes return, a pipe full is still to be copied.
  const std::string output(256 * 1024, 'o');
  const std::string error(256 * 1024, 'e');
  std::set<DWORD> before = ThreadsOfThisProcess();
  constexpr int kRounds = 10;
  for (int round = 1; round <= kRounds; ++round) {
    std::vector<DWORD> started;
    {
      OutputCapture capture;
      capture.Start(context_);
      started = ThreadsSince(before);
      ASSERT_EQ(2u, started.size()) << "round " << round;
      ASSERT_TRUE(WriteAllTo(capture.OutputWriteHandle(), output));
      ASSERT_TRUE(WriteAllTo(capture.ErrorWriteHandle(), error));
    }
    EXPECT_EQ(std::vector<DWORD>(), StillRunning(started)) << "round " << round;
  }
  // And each capture copied all of its pipes before it went.
  EXPECT_EQ(kRounds * 256LL * 1024, LogSeriesSize(tree_.Path("D/logs/zandrel-out")));
  EXPECT_EQ(kRounds * 256LL * 1024, LogSeriesSize(tree_.Path("D/logs/zandrel-err")));
}

}  // namespace
