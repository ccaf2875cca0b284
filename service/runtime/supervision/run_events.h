// The run's own events: the stop event (the stop sequence tells the loop), the start event
// (the launcher tells that its server runs) and the loop's end (the loop tells the stop
// sequence). Only the loop and the stop sequence use them; what waits on them waits on the
// clock.
#ifndef ZANDREL_SERVICE_RUNTIME_SUPERVISION_RUN_EVENTS_H_
#define ZANDREL_SERVICE_RUNTIME_SUPERVISION_RUN_EVENTS_H_

#include <cstdint>

class RunEvents {
 public:
  virtual ~RunEvents() = default;

  // The stop and start events. False when either could not be made (reported as a failed
  // system call; |errorCode| gets the code).
  virtual bool CreateRunEvents(uint32_t* errorCode) = 0;
  virtual void SetStopEvent() = 0;
  virtual void ResetStartEvent() = 0;
  virtual void CloseRunEvents() = 0;
  // Sets kLoopEnded, which exists from the run's start to its end.
  virtual void SignalLoopEnded() = 0;
};

#endif  // ZANDREL_SERVICE_RUNTIME_SUPERVISION_RUN_EVENTS_H_
