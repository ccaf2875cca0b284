/*
 * Probes the server's HTTP port from a thread of its own and sets hungEvent once enough probes in
 * a row have failed. StartHealthMonitor ends an earlier run, fills the one shared Monitor and only
 * then creates the thread; StopHealthMonitor wakes and joins it. Apart from the atomic quit flag
 * the Monitor has no lock, so its results are to be read only once the thread has ended or set
 * hungEvent. ReportServerHung therefore belongs between that event and the next start, which
 * zeroes the counts.
 */
#include "service/runtime/health_monitor.h"

#include <atomic>
#include <string>

#include "launcher/control/properties_text.h"
#include "service/common/event_ids.h"
#include "service/common/event_reporting.h"
#include "service/common/registry_settings.h"
#include "service/common/service_globals.h"
#include "service/common/service_values.h"
#include "service/common/text_buffers.h"
#include "service/runtime/health_probe.h"

HANDLE hungEvent = INVALID_HANDLE_VALUE;

namespace {

// A properties file larger than this is not the server's configuration.
constexpr DWORD kPropertiesLimit = 1 << 20;

// What the probing thread works with; written before it starts, read after it ended.
struct Monitor {
  HANDLE thread = nullptr;
  HANDLE quitEvent = nullptr;
  // A probe in progress is given this flag, while quitEvent ends the wait between probes; a prompt
  // stop needs both.
  std::atomic<bool> quit{false};
  HealthCheckSettings settings;
  uint32_t address = 0;
  int port = 0;
  DWORD launcherProcessId = 0;
  uint32_t failuresInRow = 0;
  ProbeFailure lastFailure = ProbeFailure::kNone;
  int lastCode = 0;
};
Monitor monitor;
bool winsockReady = false;

bool ReadWholeFile(const char* path, std::string* text) {
  HANDLE file =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[4096];
  DWORD got = 0;
  bool ok = true;
  // A successful read of 0 bytes is the end of the file and leaves |ok| true; a failed read leaves
  // it false.
  while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0) {
    if (text->size() + got > kPropertiesLimit) {
      ok = false;
      break;
    }
    text->append(buffer, got);
  }
  CloseHandle(file);
  return ok;
}

// Decides where this run's probes go; reports why when they go nowhere.
bool FindTarget() {
  char path[kNameBufferSize + 48];
  std::string text;
  bool read = ServerPropertiesPath(modulePath, path, sizeof path) && ReadWholeFile(path, &text);
  ApplicationProperties properties;
  if (read) ApplyPropertiesText(text, &properties);
  ProbeTarget target = DecideProbeTarget(read, properties.httpPort, properties.serverIp.c_str(),
                                         monitor.settings.path, &monitor.address);
  monitor.port = properties.httpPort & 0xFFFF;
  if (target == ProbeTarget::kOn) return true;
  ReportHealthProbeOff(WrapperEvents(), serviceName, DescribeProbeTarget(target));
  return false;
}

DWORD WINAPI ProbeThread(LPVOID) {
  const HealthCheckSettings& s = monitor.settings;
  // Seconds beyond 4294967 would overflow a DWORD of milliseconds; they become MAXDWORD - 1,
  // because MAXDWORD itself is INFINITE, a wait without time-out.
  DWORD intervalMs = s.intervalS > MAXDWORD / 1000 ? MAXDWORD - 1 : s.intervalS * 1000;
  DWORD timeoutMs = s.timeoutS > MAXDWORD / 1000 ? MAXDWORD - 1 : s.timeoutS * 1000;
  for (;;) {
    // The wait comes first, so a server gets one whole interval before its first probe.
    if (WaitForSingleObject(monitor.quitEvent, intervalMs) != WAIT_TIMEOUT) return 0;
    int code = 0;
    ProbeFailure failure =
        ProbeServerHttp(monitor.address, monitor.port, s.path, timeoutMs, monitor.quit, &code);
    // A probe broken off by the stop must not count as a failure of the server.
    if (monitor.quit) return 0;
    monitor.lastFailure = failure;
    monitor.lastCode = code;
    if (CountProbeResult(failure == ProbeFailure::kNone, s.failures, &monitor.failuresInRow)) {
      // The failure fields are already stored and this thread writes none of them afterwards, so
      // whoever the event wakes can read them.
      SetEvent(hungEvent);
      return 0;
    }
  }
}

}  // namespace

void ReadHealthCheckSettings(const ServiceSettings& service, HealthCheckSettings* settings) {
  settings->intervalS = service.Number(ServiceValueId::kHealthCheckInterval);
  settings->timeoutS = service.Number(ServiceValueId::kHealthCheckTimeout);
  settings->failures = service.Number(ServiceValueId::kHealthCheckFailures);
  CopyTruncating(settings->path, sizeof settings->path, service.healthCheckPath);
}

bool StartHealthMonitor(const HealthCheckSettings& settings, DWORD launcherProcessId) {
  // Made even when the interval is 0, so that a successful start leaves a real event to wait on.
  if (hungEvent == INVALID_HANDLE_VALUE) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) return false;
    hungEvent = event;
  }
  // Must come before the fields below change, because an earlier thread reads them without a lock.
  StopHealthMonitor();
  if (settings.intervalS == 0) return true;
  monitor.settings = settings;
  monitor.launcherProcessId = launcherProcessId;
  monitor.failuresInRow = 0;
  monitor.lastFailure = ProbeFailure::kNone;
  monitor.lastCode = 0;
  if (!FindTarget()) return true;
  if (!winsockReady && !StartProbing()) {
    ReportSystemError(WrapperEvents(), "WSAStartup", GetLastError());
    return true;
  }
  winsockReady = true;
  // Still true from an earlier stop, the flag would end the new thread at its first probe, so it
  // is cleared before the thread exists.
  monitor.quit = false;
  monitor.quitEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (monitor.quitEvent == nullptr) {
    ReportSystemError(WrapperEvents(), "CreateEvent", GetLastError());
    return true;
  }
  monitor.thread = CreateThread(nullptr, 0, ProbeThread, nullptr, 0, nullptr);
  if (monitor.thread == nullptr) {
    ReportSystemError(WrapperEvents(), "CreateThread", GetLastError());
    CloseHandle(monitor.quitEvent);
    monitor.quitEvent = nullptr;
  }
  return true;
}

void StopHealthMonitor() {
  if (monitor.thread != nullptr) {
    monitor.quit = true;
    SetEvent(monitor.quitEvent);
    WaitForSingleObject(monitor.thread, INFINITE);
    CloseHandle(monitor.thread);
    monitor.thread = nullptr;
  }
  if (monitor.quitEvent != nullptr) {
    CloseHandle(monitor.quitEvent);
    monitor.quitEvent = nullptr;
  }
  // Comes after the join, so that a signal the thread gave while it was being stopped is cleared
  // too.
  if (hungEvent != INVALID_HANDLE_VALUE) ResetEvent(hungEvent);
}

void ReportServerHung() {
  DecimalText failures(monitor.failuresInRow);
  char reason[96];
  DescribeProbeFailure(monitor.lastFailure, monitor.lastCode, reason, sizeof reason);
  DecimalText processId(monitor.launcherProcessId);
  ReportServerHung(WrapperEvents(), serviceName, failures.text, reason, processId.text);
}
