// The Linux watchdog's decisions: whether the service manager asked this process for pings
// (WATCHDOG_USEC, WATCHDOG_PID), the health.* keys of jvm.config with the defaults and
// minimums of the wrapper's HealthCheck* rows, how often to ping, when to stop, and the
// STATUS= texts. Pure; the probe's own rules are the wrapper's (health_probe_rules.h).
#ifndef ZANDREL_LAUNCHER_CONTROL_WATCHDOG_RULES_H_
#define ZANDREL_LAUNCHER_CONTROL_WATCHDOG_RULES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "launcher/control/launch_configuration.h"
#include "rules/health_probe_rules.h"
#include "rules/service_values.h"

// A jvm.config key of the watchdog and the wrapper's row it stands for.
struct HealthKey {
  const char* key;
  ServiceValueId row;
};
inline constexpr HealthKey kHealthKeys[] = {
    {"health.path", ServiceValueId::kHealthCheckPath},
    {"health.timeout", ServiceValueId::kHealthCheckTimeout},
    {"health.failures", ServiceValueId::kHealthCheckFailures},
    {"health.startPeriod", ServiceValueId::kHealthCheckStartPeriod},
};

// What the probe of the watchdog uses; the defaults are the wrapper's.
struct HealthSettings {
  std::string path = ServiceValueRow(ServiceValueId::kHealthCheckPath).defaultText;
  uint32_t timeoutS = ServiceValueRow(ServiceValueId::kHealthCheckTimeout).defaultValue;
  uint32_t failures = ServiceValueRow(ServiceValueId::kHealthCheckFailures).defaultValue;
  uint32_t startPeriodS = ServiceValueRow(ServiceValueId::kHealthCheckStartPeriod).defaultValue;
};

// The watchdog interval in microseconds that |usec| (WATCHDOG_USEC) asks of the process
// |ownPid|: false when |usec| is null, no whole positive number, or when |pid|
// (WATCHDOG_PID, null when unset) names another process.
bool ParseWatchdogRequest(const char* usec, const char* pid, unsigned long ownPid,
                          uint64_t* intervalUs);

// Half the interval in milliseconds, at least 1 and at most a day: the ping period.
unsigned PingPeriodMs(uint64_t intervalUs);

// The health.* keys of |settings|. A value that is no whole number of 0 or more gives the
// row's default, one below the row's minimum gives the minimum; each such value adds a
// line to |problems| that says what was used. A path is taken as written (the probe
// target judges it).
HealthSettings ReadHealthSettings(const LaunchSettings& settings, std::vector<std::string>* problems);

// The words for a probe target other than kOn, with the launcher's own key names.
std::string DescribeWatchdogTarget(ProbeTarget target);

// Counts of the probes since the server started.
struct WatchdogTally {
  uint32_t failuresInRow = 0;
  bool passedSinceStart = false;
};

enum class WatchdogStep {
  kPing,        // the server answered, or a failure that does not count
  kPingFailed,  // a failure counted, fewer than health.failures in a row
  kStop,        // health.failures in a row: no more pings
};

// One probe's result |passed|, ended |sinceStartMs| after the server started.
WatchdogStep CountWatchdogProbe(bool passed, uint64_t sinceStartMs, const HealthSettings& health,
                                WatchdogTally* tally);

// "WATCHDOG=1\n", followed by "STATUS=<status>\n" when |status| is not empty.
std::string WatchdogMessage(bool ping, const std::string& status);

#endif  // ZANDREL_LAUNCHER_CONTROL_WATCHDOG_RULES_H_
