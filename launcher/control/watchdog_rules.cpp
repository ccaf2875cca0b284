/*
 * Decides from plain values whether the watchdog runs, how often it pings and when it stops.
 * ParseWatchdogRequest and PingPeriodMs turn the service manager's request into a ping period, and
 * ReadHealthSettings supplies the limits that CountWatchdogProbe applies to each probe result. The
 * only state carried between probes is the caller's tally, so one tally has to be passed through a
 * whole run, in probe order.
 */
#include "launcher/control/watchdog_rules.h"

namespace {

// A whole number of decimal digits and nothing else, at most |limit|.
bool ParseWholeNumber(const char* text, uint64_t limit, uint64_t* value) {
  // Signs, blanks and units fail too, and |value| is written only on success.
  if (text == nullptr || *text == '\0') return false;
  uint64_t number = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    uint64_t digit = static_cast<uint64_t>(*p - '0');
    // Tests for overflow before multiplying. With the limit 18446744073709551615 and
    // 1844674407370955161 read so far, a last digit 5 still fits, while 6 lowers the bound to
    // 1844674407370955160 and fails. The limit must be at least 9, or the subtraction could wrap.
    if (number > (limit - digit) / 10) return false;
    number = number * 10 + digit;
  }
  *value = number;
  return true;
}

const char* KeyOf(ServiceValueId row) {
  for (const HealthKey& key : kHealthKeys)
    if (key.row == row) return key.key;
  return "";
}

// The number of |row|'s key in |settings|, with the row's default and minimum.
uint32_t ReadHealthNumber(const LaunchSettings& settings, ServiceValueId row,
                          std::vector<std::string>* problems) {
  const ServiceValue& value = ServiceValueRow(row);
  const char* key = KeyOf(row);
  auto setting = settings.find(key);
  // A missing key is normal and adds no problem line.
  if (setting == settings.end()) return value.defaultValue;
  uint64_t number = 0;
  // The 32-bit limit makes the cast at the end lossless. A larger number counts as unusable and
  // gives the default, not the largest value.
  if (!ParseWholeNumber(setting->second.c_str(), UINT32_MAX, &number)) {
    problems->push_back(std::string("jvm.config: ") + key + "=" + setting->second +
                        " is no whole number; " + std::to_string(value.defaultValue) +
                        " is used");
    return value.defaultValue;
  }
  if (number < value.minimum) {
    problems->push_back(std::string("jvm.config: ") + key + "=" + setting->second +
                        " is below its minimum; " + std::to_string(value.minimum) + " is used");
    return value.minimum;
  }
  return static_cast<uint32_t>(number);
}

}  // namespace

bool ParseWatchdogRequest(const char* usec, const char* pid, unsigned long ownPid,
                          uint64_t* intervalUs) {
  uint64_t interval = 0;
  if (!ParseWholeNumber(usec, UINT64_MAX, &interval) || interval == 0) return false;
  // An unset |pid| accepts any process, but an empty one is no number and refuses the request.
  if (pid != nullptr) {
    uint64_t named = 0;
    if (!ParseWholeNumber(pid, UINT64_MAX, &named) || named != ownPid) return false;
  }
  *intervalUs = interval;
  return true;
}

unsigned PingPeriodMs(uint64_t intervalUs) {
  constexpr uint64_t kDayMs = 24ull * 60 * 60 * 1000;
  // Dividing by 2000 halves the interval and turns microseconds into milliseconds: 60000000 gives
  // 30000. An interval below 2000 gives 0, which the next step raises to 1.
  uint64_t period = intervalUs / 2000;
  if (period < 1) period = 1;
  // Capping before the cast matters: a day is 86400000 ms and fits in 32 bits, the uncapped period
  // may not.
  if (period > kDayMs) period = kDayMs;
  return static_cast<unsigned>(period);
}

HealthSettings ReadHealthSettings(const LaunchSettings& settings,
                                  std::vector<std::string>* problems) {
  HealthSettings health;
  auto path = settings.find(KeyOf(ServiceValueId::kHealthCheckPath));
  if (path != settings.end()) health.path = path->second;
  health.timeoutS = ReadHealthNumber(settings, ServiceValueId::kHealthCheckTimeout, problems);
  health.failures = ReadHealthNumber(settings, ServiceValueId::kHealthCheckFailures, problems);
  health.startPeriodS =
      ReadHealthNumber(settings, ServiceValueId::kHealthCheckStartPeriod, problems);
  return health;
}

std::string DescribeWatchdogTarget(ProbeTarget target) {
  switch (target) {
    case ProbeTarget::kPathUnreadable:
    case ProbeTarget::kBadPath:
      return "health.path does not start with /, holds a blank or control character, or has "
             "1024 characters or more";
    case ProbeTarget::kNoPropertiesFile:
      return "config/application.properties cannot be read";
    default:
      return DescribeProbeTarget(target);
  }
}

WatchdogStep CountWatchdogProbe(bool passed, uint64_t sinceStartMs, const HealthSettings& health,
                                WatchdogTally* tally) {
  if (passed) {
    // Ends the start period for good; nothing here sets it back.
    tally->passedSinceStart = true;
    CountProbeResult(true, health.failures, &tally->failuresInRow);
    return WatchdogStep::kPing;
  }
  // Such a failure returns before it is counted, so the row of failures starts at zero once the
  // start period is over.
  if (InStartPeriod(sinceStartMs, health.startPeriodS, tally->passedSinceStart))
    return WatchdogStep::kPing;
  // The count reports true when this failure reaches the limit: with 3 allowed, the first two give
  // kPingFailed and the third kStop.
  return CountProbeResult(false, health.failures, &tally->failuresInRow) ? WatchdogStep::kStop
                                                                         : WatchdogStep::kPingFailed;
}

std::string WatchdogMessage(bool ping, const std::string& status) {
  // Each assignment ends at its newline, so |status| has to be a single line. Without a ping and a
  // status the message is empty.
  std::string message = ping ? "WATCHDOG=1\n" : "";
  if (!status.empty()) message += "STATUS=" + status + "\n";
  return message;
}
