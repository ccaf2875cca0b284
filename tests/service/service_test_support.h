// Helpers for the service wrapper's end-to-end tests: running zandrelsvc, installing the
// probe service, reading what landed in the registry, and cleaning up. Every service a
// test creates gets a name of its own (test tag and process id) and is removed by the
// ScopedTestService that owns it, also when the test fails.
#ifndef ZANDREL_TESTS_SERVICE_SERVICE_TEST_SUPPORT_H_
#define ZANDREL_TESTS_SERVICE_SERVICE_TEST_SUPPORT_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/fixtures/process.h"
#include "testsupport/fixtures/registry_values.h"

// Runs zandrelsvc.exe with |arguments|.
ProcessResult RunServiceWrapper(const std::vector<std::string>& arguments);

// The usage text as zandrelsvc.exe prints it.
std::string UsageText();

// "Zsvc" + |tag| + the process id: unique on the machine while the test runs.
std::string UniqueServiceName(const std::string& tag);

// "SYSTEM\CurrentControlSet\Services\" + |name|, and the event-log source key of |name|.
std::string ServiceKeyPath(const std::string& name);
std::string EventSourceKeyPath(const std::string& name);


// True when the service manager knows |name|.
bool ServiceExists(const std::string& name);
// The current state of |name|, 0 when it cannot be queried.
DWORD ServiceState(const std::string& name);
// Waits up to |timeoutMs| for |name| to reach |state|.
bool WaitForState(const std::string& name, DWORD state, unsigned timeoutMs);

// Owns one service name: removes the service (stopping it first) and its event-log source
// key when it goes. Install() creates the probe service under the name.
class ScopedTestService {
 public:
  explicit ScopedTestService(const std::string& tag);
  ~ScopedTestService();
  ScopedTestService(const ScopedTestService&) = delete;
  ScopedTestService& operator=(const ScopedTestService&) = delete;

  const std::string& name() const { return name_; }
  const std::string& display() const { return display_; }

  // Installs the probe service (demand start) with ProbeMode |mode| ("" for none).
  bool InstallProbe(const std::string& mode = "");

 private:
  std::string name_;
  std::string display_;
};

// Removes |name| and its event-source key, stopping it first; quiet when absent.
void RemoveServiceQuietly(const std::string& name);

#endif  // ZANDREL_TESTS_SERVICE_SERVICE_TEST_SUPPORT_H_
