/*
 * Probes the server's HTTP port from a detached thread and pings the service manager for as long
 * as the probes allow it. PlanServerWatchdog reads the request from the environment and must run
 * first, because the status report and the thread start do nothing unless its plan says |asked|.
 * The thread then fixes its target and request once and loops: probe, count the result in the
 * tally, send a ping, sleep. The tally and the pending status text belong to that thread alone, so
 * no lock is needed.
 */
#include "launcher/control/server_watchdog.h"

#include <cstdio>
#include <thread>
#include <vector>

#include "launcher/control/watchdog_rules.h"
#include "launcher/platform/platform.h"
#include "launcher/vm/host_system.h"

namespace {

// Divides the counter by its ticks per millisecond: at a frequency of 10,000,000 a counter of
// 25,000,000 gives 2,500. Only differences between two calls are used.
int64_t NowMs() {
  int64_t frequency = ReadPerformanceFrequency();
  return frequency > 0 ? ReadPerformanceCounter() / (frequency / 1000) : 0;
}

// Where the probes go, as the wrapper decides it; |why| says why not when they go nowhere.
bool DecideTarget(const WatchdogPlan& plan, const HealthSettings& health, uint32_t* address,
                  std::string* why) {
  // |facts| holds bare pointers into this vector, |plan| and |health|, so all three must outlive
  // the DecideProbeTarget call.
  std::vector<uint32_t> own;
  ProbeFacts facts;
  facts.properties = true;  // the launcher read the file before it started
  facts.httpPort = plan.properties.httpPort;
  facts.ip = plan.properties.serverIp.c_str();
  facts.path = health.path.c_str();
  facts.ownAddressesKnown = ReadInterfaceAddresses(&own);
  facts.ownAddresses = own.data();
  facts.ownAddressCount = own.size();
  ProbeTarget target = DecideProbeTarget(facts, address);
  if (target != ProbeTarget::kOn) *why = DescribeWatchdogTarget(target);
  return target == ProbeTarget::kOn;
}

// One probe; |failure| says why it failed.
bool Probe(uint32_t address, const WatchdogPlan& plan, const std::string& request,
           const HealthSettings& health, std::string* failure) {
  std::string answer;
  // A day at the most: the product in milliseconds must fit.
  unsigned timeoutMs = health.timeoutS < 86400 ? health.timeoutS * 1000u : 86400000u;
  AnswerOutcome outcome = ReadAnswerStart(address, plan.properties.httpPort, request, timeoutMs,
                                          kStatusLineLimit + 2, &answer);
  // Stands as it is for AnswerOutcome::kFailed, whose case only breaks; the other cases replace
  // the failure or the whole verdict.
  StatusVerdict verdict = {StatusJudgement::kFailed, 0, ProbeFailure::kSystem};
  switch (outcome) {
    case AnswerOutcome::kNoConnection:
      verdict.failure = ProbeFailure::kRefused;
      break;
    case AnswerOutcome::kTimedOut:
      verdict.failure = ProbeFailure::kTimedOut;
      break;
    case AnswerOutcome::kReset:
      // A reset after some bytes have arrived is still judged by those bytes; only an empty answer
      // counts as a reset.
      verdict = answer.empty() ? StatusVerdict{StatusJudgement::kFailed, 0, ProbeFailure::kReset}
                               : JudgeStatusLine(answer.data(), answer.size(), true);
      break;
    case AnswerOutcome::kLineEnded:
    case AnswerOutcome::kClosed:
    case AnswerOutcome::kLimit:
      // The last argument is false only when the reader saw the line end; after a close or at the
      // limit the text may be cut short.
      verdict = JudgeStatusLine(answer.data(), answer.size(), outcome != AnswerOutcome::kLineEnded);
      break;
    case AnswerOutcome::kFailed:
      break;
  }
  if (verdict.judgement == StatusJudgement::kPassed) return true;
  char words[128];
  *failure = DescribeProbeFailure(verdict.failure, verdict.code, words, sizeof words);
  return false;
}

// Where and what the watchdog probes, decided once when it starts.
struct ProbePlan {
  bool probing = false;
  uint32_t address = 0;
  char request[kProbeRequestSize] = {};
  std::string why;  // when not probing
};

// A request length of 0 from BuildProbeRequest turns probing off, with the reason in |why|, so
// that no incomplete request is ever sent.
ProbePlan PlanProbe(const WatchdogPlan& plan, const HealthSettings& health) {
  ProbePlan probe;
  probe.probing = DecideTarget(plan, health, &probe.address, &probe.why);
  if (probe.probing &&
      BuildProbeRequest(health.path.c_str(), plan.properties.serverIp.c_str(),
                        plan.properties.httpPort, probe.request, sizeof probe.request) == 0) {
    probe.probing = false;
    probe.why = "the probe's request does not fit its room";
  }
  return probe;
}

// The STATUS= text for one probe's step; empty when nothing changed.
std::string StepStatus(WatchdogStep step, bool passed, bool wasFailing,
                       const WatchdogTally& tally, const HealthSettings& health,
                       const std::string& failure) {
  // |tally| is read after the probe was counted, while |wasFailing| dates from before it; together
  // they tell a recovery from an ordinary pass.
  switch (step) {
    case WatchdogStep::kPingFailed:
      return "Probe failed (" + std::to_string(tally.failuresInRow) + " of " +
             std::to_string(health.failures) + " in a row): " + failure;
    case WatchdogStep::kStop:
      return "Server hung: " + std::to_string(tally.failuresInRow) +
             " probes in a row failed (" + failure + "); watchdog pings stopped";
    case WatchdogStep::kPing:
      break;
  }
  return passed && wasFailing ? "Server answers again" : "";
}

// Takes the plan by value, since the thread outlives its caller. Without a probe target the loop
// still pings every period, so the service manager does not end a server merely because it cannot
// be probed.
void RunWatchdog(WatchdogPlan plan) {
  std::vector<std::string> ignored;  // told once, at the plan
  HealthSettings health = ReadHealthSettings(plan.settings, &ignored);
  unsigned periodMs = PingPeriodMs(plan.intervalUs);
  ProbePlan probe = PlanProbe(plan, health);
  std::string status = "Server started; not probed: " + probe.why;
  if (probe.probing) {
    status = "Server started; probing port " + std::to_string(plan.properties.httpPort) + " at " +
             health.path + " every " + std::to_string(periodMs) + " ms";
  } else {
    std::fprintf(stderr, "zandrel: the watchdog does not probe: %s\n", probe.why.c_str());
  }
  int64_t start = NowMs();
  WatchdogTally tally;
  for (int64_t tick = start;; tick += periodMs) {
    if (probe.probing) {
      // Must be read before CountWatchdogProbe updates the tally.
      bool wasFailing = tally.failuresInRow > 0;
      std::string failure;
      bool passed = Probe(probe.address, plan, probe.request, health, &failure);
      WatchdogStep step = CountWatchdogProbe(passed, static_cast<uint64_t>(NowMs() - start),
                                             health, &tally);
      std::string said = StepStatus(step, passed, wasFailing, tally, health, failure);
      if (!said.empty()) status = said;
      if (step == WatchdogStep::kStop) {
        std::fprintf(stderr, "zandrel: %s\n", status.c_str());
        // The last message carries no ping, and the return ends the thread; the missing pings are
        // what makes the service manager act.
        NotifyServiceManager(WatchdogMessage(false, status));
        return;
      }
    }
    NotifyServiceManager(WatchdogMessage(true, status));
    // Each text is sent once: later pings carry an empty status until a probe has something new to
    // say.
    status.clear();
    // A probe that took longer than the period moves the next tick to now, rather than
    // probing back to back to catch up.
    int64_t wait = tick + periodMs - NowMs();
    // With a period of 10,000 and a tick at 0, a probe of 3,000 ms leaves a wait of 7,000. One of
    // 12,000 gives -2,000, so the tick becomes 2,000 and the loop's increment brings it to 12,000,
    // which is now.
    if (wait > 0)
      SleepMilliseconds(static_cast<unsigned>(wait));
    else
      tick = NowMs() - periodMs;
  }
}

}  // namespace

// The early returns leave |asked| false, which turns the later calls with this plan into no-ops.
WatchdogPlan PlanServerWatchdog(const HostSystem& host, const ApplicationProperties& properties,
                                const LaunchSettings& settings) {
  WatchdogPlan plan;
  if (host.windows) return plan;
  std::string usec, pid;
  bool hasPid = ReadEnvironmentVariable("WATCHDOG_PID", &pid);
  if (!ReadEnvironmentVariable("WATCHDOG_USEC", &usec) ||
      !ParseWatchdogRequest(usec.c_str(), hasPid ? pid.c_str() : nullptr, CurrentProcessId(),
                            &plan.intervalUs)) {
    return plan;
  }
  plan.asked = true;
  plan.properties = properties;
  plan.settings = settings;
  std::vector<std::string> problems;
  // Called only for its problems; RunWatchdog reads the settings again and drops them, so each is
  // printed once.
  ReadHealthSettings(settings, &problems);
  for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
  return plan;
}

void ReportLauncherStatus(const WatchdogPlan& plan, const std::string& text) {
  if (plan.asked) NotifyServiceManager(WatchdogMessage(false, text));
}

void StartServerWatchdog(const WatchdogPlan& plan) {
  if (!plan.asked) return;
  // The thread holds its own copy of the plan: the start sequence's may be gone first.
  std::thread(RunWatchdog, plan).detach();
}

// Needs no plan, because the stop command runs in a process of its own that never made one.
void ReportServiceStopping(const HostSystem& host) {
  if (!host.windows) NotifyServiceManager("STOPPING=1\nSTATUS=Stopping the server\n");
}
