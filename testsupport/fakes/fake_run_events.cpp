/*
 * Keeps the run's events as signal times on the shared clock, where waits look them up.
 * SetStopEvent signals only between CreateRunEvents and CloseRunEvents, while SignalLoopEnded
 * works without them.
 */
#include "testsupport/fakes/fake_run_events.h"

bool FakeRunEvents::CreateRunEvents(uint32_t*) {
  auto held = clock_.Call();
  made_ = true;
  clock_.SignalAt(Waitable::kStopEvent, kNever);
  clock_.SignalAt(Waitable::kStartEvent, kNever);
  return true;
}

void FakeRunEvents::SetStopEvent() {
  auto held = clock_.Call();
  // Signalled from the current time on, so a waiter sees it without time moving.
  if (made_) clock_.SignalAt(Waitable::kStopEvent, clock_.now());
  clock_.Notify();
}

void FakeRunEvents::ResetStartEvent() {
  auto held = clock_.Call();
  clock_.SignalAt(Waitable::kStartEvent, kNever);
}

void FakeRunEvents::CloseRunEvents() {
  auto held = clock_.Call();
  made_ = false;
}

void FakeRunEvents::SignalLoopEnded() {
  auto held = clock_.Call();
  clock_.SignalAt(Waitable::kLoopEnded, clock_.now());
  clock_.Notify();
}
