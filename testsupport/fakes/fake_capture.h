// The capture role for the native tests: a record of the wrapper's lines.
#ifndef ZANDREL_TESTSUPPORT_FAKES_FAKE_CAPTURE_H_
#define ZANDREL_TESTSUPPORT_FAKES_FAKE_CAPTURE_H_

#include <vector>

#include "service/runtime/supervision/capture.h"
#include "testsupport/fakes/fake_clock.h"

class FakeCapture : public SupervisionCapture {
 public:
  explicit FakeCapture(FakeClock& clock) : clock_(clock) {}

  std::vector<WrapperLine> WrapperLines();

  void StartCapture() override;
  void StopCapture() override;
  void WriteWrapperLine(const WrapperLine& line) override;

 private:
  FakeClock& clock_;
  std::vector<WrapperLine> wrapperLines_;
};

#endif  // ZANDREL_TESTSUPPORT_FAKES_FAKE_CAPTURE_H_
