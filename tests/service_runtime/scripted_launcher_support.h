// Helpers for the tests that run the scripted stand-in for the launcher
// (testsupport/scripted_launcher): an installation that carries it and its script, what it
// recorded about each start, and processes watched from outside by their id.
#ifndef ZANDREL_TESTS_SERVICE_RUNTIME_SCRIPTED_LAUNCHER_SUPPORT_H_
#define ZANDREL_TESTS_SERVICE_RUNTIME_SCRIPTED_LAUNCHER_SUPPORT_H_

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/service_runtime/runtime_test_support.h"
#include "testsupport/fixtures/patience.h"

// An installation whose launcher is the scripted stand-in, playing |script| (one line per
// start, the last repeated).
class ScriptedInstallation : public Installation {
 public:
  explicit ScriptedInstallation(const std::vector<std::string>& script);
  bool scripted() const { return scripted_; }

  // One start of the stand-in as it recorded it; endMs is 0 while it has not ended by
  // itself. Times are milliseconds of the system clock.
  struct Launch {
    DWORD processId = 0;
    unsigned long long startMs = 0;
    unsigned long long endMs = 0;
  };
  std::vector<Launch> Launches();
  // The grandchildren the stand-in started, in order.
  std::vector<DWORD> Grandchildren();
  // Whether the stop command line ever ran.
  bool StopCommandRan();

 private:
  bool scripted_ = false;
};

// A process opened by its id while it runs, so that its end and exit code can be seen
// later whatever happens to its parent.
class ProcessWatch {
 public:
  explicit ProcessWatch(DWORD processId);
  ~ProcessWatch();
  ProcessWatch(const ProcessWatch&) = delete;
  ProcessWatch& operator=(const ProcessWatch&) = delete;

  bool valid() const { return handle_ != nullptr; }
  bool Ended(DWORD timeoutMs) const;
  DWORD ExitCode() const;
  void Terminate() const;

 private:
  HANDLE handle_;
};

#endif  // ZANDREL_TESTS_SERVICE_RUNTIME_SCRIPTED_LAUNCHER_SUPPORT_H_
