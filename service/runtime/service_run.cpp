#include "service/runtime/service_run.h"

#include <cstdio>

#include "rules/service_settings.h"
#include "rules/service_values.h"
#include "service/common/event_ids.h"
#include "service/common/event_reports.h"
#include "service/common/registry_settings.h"
#include "service/common/server_environment.h"
#include "service/runtime/probe/health_monitor.h"
#include "service/runtime/process/launcher_process.h"
#include "service/runtime/process/process_containment.h"
#include "service/runtime/supervision/preshutdown_timeout.h"
#include "service/runtime/supervision/supervision_rules.h"

namespace {

void ReadRestartPolicy(const ServiceSettings& settings, RestartPolicy* policy) {
  policy->delaySeconds = settings.Number(ServiceValueId::kRestartDelay);
  policy->delayMaxSeconds = settings.Number(ServiceValueId::kRestartDelayMax);
  policy->resetSeconds = settings.Number(ServiceValueId::kRestartResetTime);
  policy->limit = settings.Number(ServiceValueId::kRestartLimit);
}

std::string HexText(uint64_t number) {
  char text[24];
  snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(number));
  return text;
}

// Each string of |valueName| that could not be used, as its event.
void ReportRefused(const ServiceContext& context, const char* valueName,
                   const std::vector<std::string>& refused) {
  for (const std::string& text : refused) {
    ReportServiceStringRefused(*context.events, context.serviceName, valueName, text.c_str());
  }
}

ExitActions ReadExitActions(const ServiceContext& context) {
  ExitActionsParse parse =
      ParseExitActions(ReadServiceStrings(context.serviceName, ServiceValueId::kExitActions));
  ReportRefused(context, kExitActionsValue, parse.refused);
  return parse.actions;
}

// The launchers' environment: the wrapper's own changed by "ServerEnvironment"; empty
// without the value, so that they inherit the wrapper's as they always did.
std::string LauncherEnvironment(const ServiceContext& context) {
  std::vector<std::string> strings =
      ReadServiceStrings(context.serviceName, ServiceValueId::kServerEnvironment);
  if (strings.empty()) return "";
  ScopedEnvironmentBlock block(GetEnvironmentStringsA());
  ServerEnvironmentResult result =
      ApplyServerEnvironment(EnvironmentFromBlock(block.get()), strings);
  block.Close();
  // A string with an empty name is all value: it may be a secret, so it is not shown.
  for (std::string& text : result.refused) {
    if (!text.empty() && text[0] == '=') text = "=(value not shown)";
  }
  ReportRefused(context, kServerEnvironmentValue, result.refused);
  return EnvironmentBlockOf(result.environment);
}

// ProcessPriority and CpuAffinity as they apply; a word or mask that cannot is reported.
LauncherPlacement ReadLauncherPlacement(const ServiceContext& context,
                                        const ServiceSettings& settings) {
  LauncherPlacement placement;
  std::vector<std::string> priority =
      ReadServiceStrings(context.serviceName, ServiceValueId::kProcessPriority);
  if (!priority.empty()) {
    placement.priorityClass = PriorityClassOf(priority[0]);
    if (placement.priorityClass == 0) ReportRefused(context, kProcessPriorityValue, priority);
  }
  DWORD_PTR processMask = 0, systemMask = 0;
  GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask);
  uint32_t requested = settings.Number(ServiceValueId::kCpuAffinity);
  AffinityDecision affinity = DecideAffinity(requested, systemMask);
  if (affinity.refused) {
    ReportCpuAffinityRefused(*context.events, context.serviceName, HexText(requested).c_str(),
                             HexText(systemMask).c_str());
  }
  placement.affinityMask = affinity.mask;
  return placement;
}

// The hooks' command lines, by Hook.
void ReadHookCommands(const ServiceContext& context, std::string (&commands)[kHookCount]) {
  for (size_t i = 0; i < kHookCount; ++i) {
    std::vector<std::string> strings =
        ReadServiceStrings(context.serviceName, HookValueId(static_cast<Hook>(i)));
    commands[i] = strings.empty() ? "" : strings[0];
  }
}

// Every value the run reads once, at its start.
void ReadRunSettings(const ServiceContext& context, ProcessContainment& containment,
                     SupervisionSettings* run, HealthCheckSettings* health,
                     bool* stopOnPreshutdown, LauncherPlacement* placement) {
  ServiceSettings settings = ReadServiceSettings(context.serviceName);
  *placement = ReadLauncherPlacement(context, settings);
  containment.SetPlacement(*placement);
  run->jobMemoryLimitMB = settings.Number(ServiceValueId::kJobMemoryLimitMB);
  // The limit lives on the launcher's job: without one (KillProcessTree 0) nothing is held.
  // Enabled() is read here, at the start, so that no launcher start reads it later.
  if (!containment.Enabled()) run->jobMemoryLimitMB = 0;
  containment.SetJobMemoryLimit(run->jobMemoryLimitMB);
  // Nothing to watch when its port or event could not be made.
  if (containment.MemoryLimitEvent() == INVALID_HANDLE_VALUE) run->jobMemoryLimitMB = 0;
  *stopOnPreshutdown = settings.Number(ServiceValueId::kStopOnPreshutdown) != 0;
  run->startTimeoutMs = settings.Number(ServiceValueId::kStartTimeout) * 1000;
  run->noRestart = settings.Number(ServiceValueId::kNoRestart) != 0;
  ReadRestartPolicy(settings, &run->restartPolicy);
  run->exitActions = ReadExitActions(context);
  uint64_t hookTimeoutMs = settings.Number(ServiceValueId::kHookTimeout) * 1000ull;
  run->hookTimeoutMs = static_cast<uint32_t>(hookTimeoutMs < INT32_MAX ? hookTimeoutMs : INT32_MAX);
  ReadHealthCheckSettings(settings, health);
}

}  // namespace

ServiceRun::ServiceRun(ServiceContext& context)
    : context_(context),
      status_(context.consoleMode, *context.events),
      containment_(context),
      probe_(context),
      reports_(context, status_, capture_),
      host_(context, capture_, containment_, probe_),
      supervision_(context, {host_, host_, reports_, host_, reports_, probe_}) {}

void ServiceRun::Supervise(DWORD argumentCount, LPSTR* arguments) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    HANDLE thread = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread,
                        SYNCHRONIZE, FALSE, 0)) {
      loopThread_.emplace(thread);
      loopThreadId_ = GetCurrentThreadId();
    }
  }
  SupervisionSettings settings;
  HealthCheckSettings health;
  bool stopOnPreshutdown = false;
  LauncherPlacement placement;
  ReadRunSettings(context_, containment_, &settings, &health, &stopOnPreshutdown, &placement);
  host_.SetLauncherPlacement(placement);
  launcherEnvironment_ = LauncherEnvironment(context_);
  host_.SetLauncherEnvironment(&launcherEnvironment_);
  ReadHookCommands(context_, hookCommands_);
  host_.SetHookCommands(hookCommands_);
  // Only the service manager sends the pre-shutdown notice.
  if (stopOnPreshutdown && !context_.consoleMode) {
    status_.AcceptPreshutdown();
    CoverStopTimeoutAtPreshutdown(context_);
  }
  // The loop's own: its probing thread ends before the loop's thread does.
  HealthMonitor monitor;
  host_.SetLauncherArguments(argumentCount, arguments);
  probe_.SetUp(health, &monitor);
  supervision_.Run(settings);
  probe_.SetUp(health, nullptr);
}

DWORD WINAPI ServiceRun::StopThread(LPVOID run) {
  static_cast<ServiceRun*>(run)->supervision_.Stop();
  return 0;
}

void ServiceRun::RequestStop() {
  std::lock_guard<std::mutex> guard(lock_);
  // A second Ctrl+C, or a shutdown after a stop, joins the sequence under way.
  if (stopRequested_) return;
  stopRequested_ = true;
  // Reported before the thread exists, so that this 5-second hint precedes whatever the stop
  // sequence reports.
  status_.Report(SERVICE_STOP_PENDING, 0, 0, 5000);
  HANDLE thread = CreateThread(nullptr, 0, StopThread, this, 0, nullptr);
  if (thread == nullptr) {
    ReportStopThreadFailed(*context_.events, context_.serviceName);
    // Nothing stops; a later request may try again.
    stopRequested_ = false;
    return;
  }
  stopThread_.emplace(thread);
}

ScopedHandle ServiceRun::HoldStopEnd() {
  std::lock_guard<std::mutex> guard(lock_);
  HANDLE copy = nullptr;
  if (!stopThread_ || !DuplicateHandle(GetCurrentProcess(), stopThread_->get(),
                                       GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0)) {
    return ScopedHandle();
  }
  return ScopedHandle(copy);
}

void ServiceRun::WaitForEnd() {
  HANDLE threads[2];
  DWORD count = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // A thread that waits for its own end would wait forever, so the loop's handle is left out
    // when the caller ran the loop itself.
    if (loopThread_ && loopThreadId_ != GetCurrentThreadId()) threads[count++] = loopThread_->get();
    if (stopThread_) threads[count++] = stopThread_->get();
  }
  // The owners stay until the run ends: the handles remain valid here.
  if (count > 0) WaitForMultipleObjects(count, threads, TRUE, INFINITE);
}
