/*
 * Counts each capture role call on the shared clock and records the written lines under its lock;
 * reading them back is not counted.
 */
#include "testsupport/fakes/fake_capture.h"

void FakeCapture::StartCapture() { auto held = clock_.Call(); }

void FakeCapture::StopCapture() { auto held = clock_.Call(); }

void FakeCapture::WriteWrapperLine(const WrapperLine& line) {
  auto held = clock_.Call();
  wrapperLines_.push_back(line);
}

std::vector<WrapperLine> FakeCapture::WrapperLines() {
  auto held = clock_.Hold();
  return wrapperLines_;
}
