// The Linux watchdog: when the service manager asks this process for pings (WATCHDOG_USEC,
// the unit's WatchdogSec), a thread of the launcher probes the server's HTTP port as the
// Windows wrapper's liveness probe does and sends WATCHDOG=1 at half the interval for as
// long as the failures in a row stay below health.failures; then it stops, so that the
// service manager ends the hung server. STATUS= lines say what it sees. Without
// WATCHDOG_USEC nothing is started and nothing is sent.
#ifndef ZANDREL_LAUNCHER_CONTROL_SERVER_WATCHDOG_H_
#define ZANDREL_LAUNCHER_CONTROL_SERVER_WATCHDOG_H_

#include <string>

#include "launcher/control/launch_configuration.h"
#include "launcher/vm/host_system.h"
#include "rules/properties_text.h"

// Everything the watchdog needs, taken when the start begins. Empty when the service
// manager asked for no pings (or on Windows).
struct WatchdogPlan {
  bool asked = false;
  uint64_t intervalUs = 0;
  ApplicationProperties properties;
  LaunchSettings settings;
};

// Reads the request from the environment. Prints each unusable health.* value to standard
// error (once, here) when the pings were asked for. Never asked for under the Windows
// conventions of |host|.
WatchdogPlan PlanServerWatchdog(const HostSystem& host, const ApplicationProperties& properties,
                                const LaunchSettings& settings);

// Tells the service manager what the launcher is doing ("STATUS=<text>") when the plan was
// asked for; nothing otherwise.
void ReportLauncherStatus(const WatchdogPlan& plan, const std::string& text);

// Starts the thread of |plan| (nothing when it was not asked for). Called once the server's
// main has returned; the thread runs until the process ends.
void StartServerWatchdog(const WatchdogPlan& plan);

// "STOPPING=1" and a STATUS= line to the service manager whose socket the environment
// names; nothing without one or under the Windows conventions of |host|. For the stop
// command.
void ReportServiceStopping(const HostSystem& host);

#endif  // ZANDREL_LAUNCHER_CONTROL_SERVER_WATCHDOG_H_
