// The status role for the native tests: a record of every report and console line, each
// at the fake clock's time.
#ifndef ZANDREL_TESTSUPPORT_FAKES_FAKE_STATUS_H_
#define ZANDREL_TESTSUPPORT_FAKES_FAKE_STATUS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "service/runtime/supervision/status.h"
#include "testsupport/fakes/fake_clock.h"

struct SeenStatus {
  uint32_t state, win32ExitCode, specificExitCode, waitHint;
  int64_t atMs;
  bool operator==(const SeenStatus& other) const;
};

class FakeStatus : public SupervisionStatus {
 public:
  explicit FakeStatus(FakeClock& clock) : clock_(clock) {}

  std::vector<SeenStatus> Statuses();
  std::vector<std::string> Lines();

  void ReportStatus(uint32_t state, uint32_t win32ExitCode, uint32_t specificExitCode,
                    uint32_t waitHint) override;
  void PrintLine(const char* text) override;

 private:
  FakeClock& clock_;
  std::vector<SeenStatus> statuses_;
  std::vector<std::string> lines_;
};

#endif  // ZANDREL_TESTSUPPORT_FAKES_FAKE_STATUS_H_
