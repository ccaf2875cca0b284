/*
 * Probes a started server on a thread of its own, with a fixed pause before each probe, and sets
 * an event when enough probes in a row have failed. Start ends the previous run, clears the
 * counters, lets FindTarget settle address and port, and only then creates the thread, which runs
 * Probe until Stop or the hung verdict. The run's fields need no lock because Start writes them
 * while no thread runs; quit_ is atomic since Stop sets it during a probe. ReportServerHung reads
 * the counters the thread left behind.
 */
#include "service/runtime/probe/health_monitor.h"

#include <string>
#include <vector>

#include "rules/properties_text.h"
#include "rules/service_values.h"
#include "service/common/event_ids.h"
#include "service/common/event_reporting.h"
#include "service/common/registry_settings.h"
#include "service/common/text_buffers.h"
#include "service/runtime/probe/health_probe.h"
#include "service/runtime/probe/interface_addresses.h"
#include "service/runtime/probe/whole_text.h"

namespace {

bool ReadWholeFile(const char* path, std::string* text) {
  ScopedHandle file(CreateFileA(path, GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  PieceReader read = [&file](char* buffer, size_t size, size_t* got) {
    DWORD length = 0;
    // At the end of the file ReadFile succeeds with a length of 0, so false means a read error
    // alone.
    if (!ReadFile(file.get(), buffer, static_cast<DWORD>(size), &length, nullptr)) return false;
    *got = length;
    return true;
  };
  return ReadWholeText(read, kPropertiesLimit, text);
}

DWORD Milliseconds(DWORD seconds) {
  // The cap stays one below MAXDWORD because that value is INFINITE, and the wait in Probe would
  // never time out. 4294967 seconds still convert exactly; 4294968 reach the cap.
  return seconds > MAXDWORD / 1000 ? MAXDWORD - 1 : seconds * 1000;
}

}  // namespace

void ReadHealthCheckSettings(const ServiceSettings& service, HealthCheckSettings* settings) {
  settings->intervalS = service.Number(ServiceValueId::kHealthCheckInterval);
  settings->timeoutS = service.Number(ServiceValueId::kHealthCheckTimeout);
  settings->failures = service.Number(ServiceValueId::kHealthCheckFailures);
  settings->startPeriodS = service.Number(ServiceValueId::kHealthCheckStartPeriod);
  CopyTruncating(settings->path, sizeof settings->path, service.healthCheckPath);
  settings->pathReadable = !service.healthCheckPathIgnored;
}

// Decides where this run's probes go; reports why when they go nowhere.
bool HealthMonitor::FindTarget() {
  char path[kNameBufferSize + 48];
  std::string text;
  bool read =
      ServerPropertiesPath(context_.modulePath, path, sizeof path) && ReadWholeFile(path, &text);
  ApplicationProperties properties;
  if (read) ApplyPropertiesText(text, &properties);
  // Read at each run: an address may have come or gone since the last.
  std::vector<uint32_t> own;
  ProbeFacts facts;
  facts.properties = read;
  facts.httpPort = properties.httpPort;
  // The facts only point into properties and own, so both must live until DecideProbeTarget
  // returns.
  facts.ip = properties.serverIp.c_str();
  facts.pathReadable = settings_.pathReadable;
  facts.path = settings_.path;
  facts.ownAddressesKnown = ReadInterfaceAddresses(&own);
  facts.ownAddresses = own.data();
  facts.ownAddressCount = own.size();
  ProbeTarget target = DecideProbeTarget(facts, &address_);
  if (target == ProbeTarget::kOn) {
    port_ = properties.httpPort;
    return true;
  }
  ReportHealthProbeOff(*context_.events, context_.serviceName, DescribeProbeTarget(target));
  return false;
}

DWORD WINAPI HealthMonitor::ProbeThread(LPVOID monitor) {
  static_cast<HealthMonitor*>(monitor)->Probe();
  return 0;
}

void HealthMonitor::Probe() {
  DWORD intervalMs = Milliseconds(settings_.intervalS);
  DWORD timeoutMs = Milliseconds(settings_.timeoutS);
  for (;;) {
    // The pause comes first and starts anew after each probe: with an interval of 30 seconds and
    // probes that take 5, they start 35 seconds apart.
    if (WaitForSingleObject(quitEvent_.get(), intervalMs) != WAIT_TIMEOUT) return;
    int code = 0;
    ProbeFailure failure =
        ProbeServerHttp(address_, port_, settings_.path, timeoutMs, quit_, &code);
    // A probe cut short by Stop returns a failure that says nothing about the server, so it is
    // dropped before it is recorded.
    if (quit_) return;
    lastFailure_ = failure;
    lastCode_ = code;
    bool passed = failure == ProbeFailure::kNone;
    if (!passed &&
        InStartPeriod(GetTickCount64() - startTick_, settings_.startPeriodS, passedSinceStart_)) {
      continue;
    }
    passedSinceStart_ = passedSinceStart_ || passed;
    if (CountProbeResult(passed, settings_.failures, &failuresInRow_)) {
      // Set last, after the counters, so that whoever waits for the event finds them final.
      SetEvent(hungEvent_.get());
      return;
    }
  }
}

bool HealthMonitor::Start(const ServiceContext& context, const HealthCheckSettings& settings,
                          DWORD launcherProcessId) {
  if (!hungEvent_.valid()) {
    hungEvent_.Reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!hungEvent_.valid()) return false;
  }
  // Must come before the fields are written, as the old thread may still read them.
  Stop();
  if (settings.intervalS == 0) return true;
  context_ = context;
  settings_ = settings;
  launcherProcessId_ = launcherProcessId;
  startTick_ = GetTickCount64();
  passedSinceStart_ = false;
  failuresInRow_ = 0;
  lastFailure_ = ProbeFailure::kNone;
  lastCode_ = 0;
  if (!FindTarget()) return true;
  if (!winsockReady_ && !StartProbing()) {
    ReportSystemError(*context_.events, "WSAStartup", GetLastError());
    return true;
  }
  winsockReady_ = true;
  // Stop leaves this true, and a new thread would then give up at its first probe.
  quit_ = false;
  quitEvent_.Reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!quitEvent_.valid()) {
    ReportSystemError(*context_.events, "CreateEvent", GetLastError());
    return true;
  }
  thread_.Reset(CreateThread(nullptr, 0, ProbeThread, this, 0, nullptr));
  if (!thread_.valid()) {
    ReportSystemError(*context_.events, "CreateThread", GetLastError());
    quitEvent_.Close();
  }
  return true;
}

void HealthMonitor::Stop() {
  if (thread_.valid()) {
    quit_ = true;
    SetEvent(quitEvent_.get());
    WaitForSingleObject(thread_.get(), INFINITE);
    thread_.Close();
  }
  quitEvent_.Close();
  // Reset after the thread has ended, which could otherwise set the event again.
  if (hungEvent_.valid()) ResetEvent(hungEvent_.get());
}

// Works before or after Stop, which leaves the counters alone, but must precede the next Start,
// which may clear them.
void HealthMonitor::ReportServerHung() const {
  DecimalText failures(failuresInRow_);
  char reason[96];
  DescribeProbeFailure(lastFailure_, lastCode_, reason, sizeof reason);
  DecimalText processId(launcherProcessId_);
  ::ReportServerHung(*context_.events, context_.serviceName, failures.text, reason, processId.text);
}
