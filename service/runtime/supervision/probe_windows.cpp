/*
 * Passes the loop's probe calls on to the HealthMonitor given in SetUp; without one, starting
 * reports false and the other calls do nothing.
 */
#include "service/runtime/supervision/probe_windows.h"

void WindowsProbe::SetUp(const HealthCheckSettings& health, HealthMonitor* monitor) {
  health_ = health;
  monitor_ = monitor;
}

HANDLE WindowsProbe::HungEvent() const {
  return monitor_ != nullptr ? monitor_->HungEvent() : INVALID_HANDLE_VALUE;
}

// False also without a monitor, so the loop has no hung event to wait on.
bool WindowsProbe::StartProbe(uint32_t processId) {
  return monitor_ != nullptr && monitor_->Start(context_, health_, processId);
}

void WindowsProbe::StopProbe() {
  if (monitor_ != nullptr) monitor_->Stop();
}

void WindowsProbe::ReportHung() {
  if (monitor_ != nullptr) monitor_->ReportServerHung();
}
