/*
 * Stops the server over its loopback shutdown port and reports whether it runs, judging both by
 * whether its TCP ports accept a connection. StopServer sends the shutdown word, then waits for
 * the shutdown port and after it the HTTP port.
 */
#include "launcher/control/shutdown_client.h"

#include <cstdio>

#include "launcher/platform/platform.h"

namespace {

const char kLoopback[] = "127.0.0.1";
const int kStopProbes = 5;

// Probes up to five times a second apart; ends at the first refused connection.
void WaitForPortToClose(const std::string& address, int port) {
  // A port that never closes costs five probes and five seconds, and the caller is not told.
  for (int attempt = 0; attempt < kStopProbes; ++attempt) {
    if (!ProbePort(address, port)) return;
    SleepMilliseconds(1000);
  }
}

// Flushed at once so that the progress dots appear during the waits.
void Write(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

}  // namespace

bool ProbePort(std::string address, int port) { return ProbeTcpPort(address, port); }

const char* SendOutcomeText(SendOutcome outcome) {
  return outcome == SendOutcome::kSendFailed ? "Error writing to socket" : "";
}

void SendShutdownCommand(const ApplicationProperties& properties) {
  Write(SendOutcomeText(
      SendTcpMessage(kLoopback, properties.shutdownPort, properties.shutdownWord)));
}

void StopServer(const ApplicationProperties& properties) {
  Write("Stopping the Zandrel ...\n");
  SendShutdownCommand(properties);
  // Port 0 is not waited for.
  if (properties.shutdownPort != 0) WaitForPortToClose(kLoopback, properties.shutdownPort);
  Write("..");
  if (properties.httpPort != 0) WaitForPortToClose(properties.serverIp, properties.httpPort);
  Write("..");
}

// One refusing port is enough for "not running"; a port of 0 is not probed.
void ReportServerStatus(const ApplicationProperties& properties) {
  const char* running = "Zandrel is running";
  const char* notRunning = "Zandrel is not running";
  if (properties.serverHost.empty()) {
    Write(running);
  } else if (properties.shutdownPort != 0 && !ProbePort(kLoopback, properties.shutdownPort)) {
    Write(notRunning);
  } else if (properties.httpPort != 0 && !ProbePort(properties.serverIp, properties.httpPort)) {
    Write(notRunning);
  } else {
    Write(running);
  }
}
