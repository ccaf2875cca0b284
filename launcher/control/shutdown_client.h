// The stop and status commands: they reach the running server over loopback TCP at the
// ports read from application.properties.
#ifndef ZANDREL_LAUNCHER_CONTROL_SHUTDOWN_CLIENT_H_
#define ZANDREL_LAUNCHER_CONTROL_SHUTDOWN_CLIENT_H_

#include <string>

#include "rules/properties_text.h"
#include "launcher/platform/platform.h"

// True when a TCP connection to |address| (dotted IPv4) and |port| is accepted.
bool ProbePort(std::string address, int port);

// What the stop command writes of its send: "Error writing to socket" when the send failed,
// "" otherwise (no connection says nothing either).
const char* SendOutcomeText(SendOutcome outcome);

// Sends the shutdown word to 127.0.0.1 at the shutdown port on a fresh connection. Says
// nothing when there is no connection; "Error writing to socket" when the send fails.
void SendShutdownCommand(const ApplicationProperties& properties);

// The stop command: sends the word, then waits (about 5 probes a second apart per port)
// for the shutdown port and then the HTTP port to stop accepting connections.
void StopServer(const ApplicationProperties& properties);

// The status command: writes "Zandrel is running" or "Zandrel is not running".
void ReportServerStatus(const ApplicationProperties& properties);

#endif  // ZANDREL_LAUNCHER_CONTROL_SHUTDOWN_CLIENT_H_
