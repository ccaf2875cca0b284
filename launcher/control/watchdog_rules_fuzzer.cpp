// Feeds arbitrary jvm.config texts and watchdog variables to the watchdog's rules. The
// health values read are always at least the rows' minimums, each unusable value is told
// once, a request names a positive interval, and a run of probes stops exactly when
// health.failures failures in a row have counted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/control/launch_configuration.h"
#include "launcher/control/watchdog_rules.h"

namespace {

void CheckHealth(const LaunchSettings& settings) {
  std::vector<std::string> problems;
  HealthSettings health = ReadHealthSettings(settings, &problems);
  if (health.timeoutS < 1 || health.failures < 1) __builtin_trap();
  size_t numbers = 0;
  for (const char* key : {"health.timeout", "health.failures", "health.startPeriod"})
    numbers += settings.count(key);
  if (problems.size() > numbers) __builtin_trap();
  for (const std::string& problem : problems)
    if (problem.rfind("jvm.config: health.", 0) != 0) __builtin_trap();
}

void CheckRun(const std::string& text, const HealthSettings& health) {
  WatchdogTally tally;
  uint64_t since = 0;
  uint32_t inRow = 0;
  for (char c : text) {
    bool passed = (c & 1) != 0;
    since += static_cast<unsigned char>(c) * 100u;
    bool counts = !passed && !InStartPeriod(since, health.startPeriodS, tally.passedSinceStart);
    inRow = passed ? 0 : inRow + (counts ? 1 : 0);
    WatchdogStep step = CountWatchdogProbe(passed, since, health, &tally);
    if ((step == WatchdogStep::kStop) != (inRow >= health.failures)) __builtin_trap();
    if (step == WatchdogStep::kStop) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  LaunchSettings settings;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ApplyLaunchConfigurationLine(text.substr(start, end - start), &settings);
    start = end + 1;
  }
  CheckHealth(settings);
  std::string first = text.substr(0, text.find('\n'));
  uint64_t interval = 0;
  if (ParseWatchdogRequest(first.c_str(), nullptr, 1, &interval) && interval == 0) __builtin_trap();
  if (PingPeriodMs(interval) < 1) __builtin_trap();
  std::vector<std::string> ignored;
  CheckRun(text, ReadHealthSettings(settings, &ignored));
  return 0;
}
