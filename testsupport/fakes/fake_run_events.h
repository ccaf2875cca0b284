// The run's events for the native tests, as signal times on the fake clock. The start
// event's time is the launcher's (FakeProcesses sets it at each launch).
#ifndef ZANDREL_TESTSUPPORT_FAKES_FAKE_RUN_EVENTS_H_
#define ZANDREL_TESTSUPPORT_FAKES_FAKE_RUN_EVENTS_H_

#include "service/runtime/supervision/run_events.h"
#include "testsupport/fakes/fake_clock.h"

class FakeRunEvents : public RunEvents {
 public:
  explicit FakeRunEvents(FakeClock& clock) : clock_(clock) {}

  bool CreateRunEvents(uint32_t* errorCode) override;
  void SetStopEvent() override;
  void ResetStartEvent() override;
  void CloseRunEvents() override;
  void SignalLoopEnded() override;

 private:
  FakeClock& clock_;
  bool made_ = false;
};

#endif  // ZANDREL_TESTSUPPORT_FAKES_FAKE_RUN_EVENTS_H_
