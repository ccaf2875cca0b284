// Helpers for the service runtime's end-to-end tests: a service installation in a fresh
// tree (the wrapper, the launcher or its recording stand-in, the message file, the
// server's configuration and a test Java runtime), the services made from it, what the
// service manager reports, and the events the services wrote (read from the Wine trace
// that run_in_service_prefix.sh collects).
#ifndef ZANDREL_TESTS_SERVICE_RUNTIME_RUNTIME_TEST_SUPPORT_H_
#define ZANDREL_TESTS_SERVICE_RUNTIME_RUNTIME_TEST_SUPPORT_H_

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/fixtures/process.h"
#include "testsupport/fixtures/registry_values.h"
#include "testsupport/fixtures/temp_tree.h"

enum class LauncherKind { kReal, kRecording };

// D\bin\zandrelsvc.exe, D\bin\zandrel.exe, D\bin\zandrelsvcmsg.dll,
// D\config\application.properties (two free ports) and D\config\jvm.config (java.home:
// a test runtime home in D\runtime).
class Installation {
 public:
  explicit Installation(LauncherKind kind = LauncherKind::kReal);
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  bool ready() const { return ready_; }
  std::string Wrapper() const;       // D\bin\zandrelsvc.exe
  std::string BinDirectory() const;  // D\bin
  int httpPort() const { return httpPort_; }
  int shutdownPort() const { return shutdownPort_; }
  // Writes config\jvm.config with these java.args.
  void SetJavaArgs(const std::string& javaArgs);
  // The recording launcher's record (bin\recorded-launches.txt), line ends as written.
  std::string RecordedLaunches() const;
  TempTree& tree() { return tree_; }

 private:
  TempTree tree_;
  bool ready_ = false;
  int httpPort_ = 0;
  int shutdownPort_ = 0;
  std::string home_;
};

// Runs |wrapper| with |arguments|.
ProcessResult RunWrapper(const std::string& wrapper, const std::vector<std::string>& arguments,
                         const RunOptions& options = {});

// "Zrt" + |tag| + the process id.
std::string UniqueServiceName(const std::string& tag);
std::string ServiceKeyPath(const std::string& name);


// Under Wine, service-manager calls that two threads of one process make at the same time
// fail now and then with error 6 (ERROR_INVALID_HANDLE): 1 to 9 of 4,000 to 8,000 opens and
// queries from two to four threads, none from one thread or under one lock. So every
// service-manager call of a test process, a handle's close included, is made under this
// lock (the status recorder's thread and the test's own); it is held for calls only, never
// across a wait. It may be taken again by the thread that holds it.
class ServiceManagerCalls {
 public:
  ServiceManagerCalls();
  ~ServiceManagerCalls();
  ServiceManagerCalls(const ServiceManagerCalls&) = delete;
  ServiceManagerCalls& operator=(const ServiceManagerCalls&) = delete;
};

// The manager's view of a service; false, with GetLastError saying why, when it cannot be
// queried.
bool QueryStatus(const std::string& name, SERVICE_STATUS* status);
// The service's process id (0 when none).
DWORD ServiceProcessId(const std::string& name);
// Waits up to |timeoutMs| for |name| to reach |state|.
bool WaitForServiceState(const std::string& name, DWORD state, unsigned timeoutMs);

// Wine's manager mixes up services started at the same moment, so every start in the
// prefix is made under this lock (a named mutex, shared by all test processes).
class ServiceStartLock {
 public:
  ServiceStartLock();
  ~ServiceStartLock();
  ServiceStartLock(const ServiceStartLock&) = delete;
  ServiceStartLock& operator=(const ServiceStartLock&) = delete;

 private:
  HANDLE mutex_;
};

// Starts |name| with start parameters |arguments| (StartServiceA) under the lock, held
// until the service has made its first report. False when StartServiceA failed.
bool StartServiceSerialised(const std::string& name, std::vector<std::string> arguments = {});
// Sends the stop control, retrying while the service does not accept it (start pending)
// for up to |timeoutMs|.
bool SendStopControl(const std::string& name, unsigned timeoutMs);

// Owns an installed service: installed with the wrapper's -install from |installation|,
// stopped and removed when it goes, also when the test failed.
class ScopedService {
 public:
  ScopedService(Installation& installation, const std::string& tag);
  ~ScopedService();
  ScopedService(const ScopedService&) = delete;
  ScopedService& operator=(const ScopedService&) = delete;

  bool installed() const { return installed_; }
  const std::string& name() const { return name_; }
  std::string KeyPath() const { return ServiceKeyPath(name_); }

 private:
  Installation& installation_;
  std::string name_;
  bool installed_ = false;
};

// One status as a poller saw it.
struct SeenStatus {
  DWORD state, controls, win32, specific, checkPoint, waitHint;
  bool operator==(const SeenStatus& o) const {
    return state == o.state && controls == o.controls && win32 == o.win32 &&
           specific == o.specific && checkPoint == o.checkPoint && waitHint == o.waitHint;
  }
};
std::string Describe(const std::vector<SeenStatus>& statuses);

// Polls a service's status on a thread of its own and keeps every change.
class StatusRecorder {
 public:
  explicit StatusRecorder(const std::string& name);
  ~StatusRecorder();
  std::vector<SeenStatus> Seen();

 private:
  void Run();
  std::string name_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<SeenStatus> seen_;
  std::thread thread_;
};

// The launcher processes (children of |parentId| whose image is |imageName|) that run now.
std::vector<DWORD> ChildProcesses(DWORD parentId, const std::string& imageName);

// An event as a service handed it to the event log (source, type, id, strings).
struct TracedEvent {
  std::string source;
  unsigned type = 0;
  uint32_t id = 0;
  std::vector<std::string> strings;
};

// Reads the services' event trace from where it stood when the reader was made.
class EventTrace {
 public:
  EventTrace();
  bool available() const { return !path_.empty(); }
  // The events of source |source| written since.
  std::vector<TracedEvent> EventsOf(const std::string& source) const;
  // Waits up to |timeoutMs| until an event |id| of |source| has come.
  bool WaitForEvent(const std::string& source, uint32_t id, unsigned timeoutMs) const;

 private:
  std::string path_;
  long long offset_ = 0;
};
std::string Describe(const std::vector<TracedEvent>& events);
// The events with identifier |id|.
std::vector<TracedEvent> WithId(const std::vector<TracedEvent>& events, uint32_t id);

std::vector<std::string> Lines(const std::string& text);
bool Contains(const std::string& text, const std::string& part);

#endif  // ZANDREL_TESTS_SERVICE_RUNTIME_RUNTIME_TEST_SUPPORT_H_
