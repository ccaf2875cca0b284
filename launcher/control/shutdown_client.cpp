#include "launcher/control/shutdown_client.h"

#include <cstdio>

#include "launcher/control/application_properties.h"
#include "launcher/platform/platform.h"

namespace {

const char kLoopback[] = "127.0.0.1";
const int kStopProbes = 5;

// Probes up to five times a second apart; ends at the first refused connection.
void WaitForPortToClose(const std::string& address, int port) {
  for (int attempt = 0; attempt < kStopProbes; ++attempt) {
    if (!ProbePort(address, port)) return;
    SleepMilliseconds(1000);
  }
}

void Write(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

}  // namespace

bool ProbePort(std::string address, int port) { return ProbeTcpPort(address, port); }

void SendShutdownCommand() {
  if (SendTcpMessage(kLoopback, shutdownPort, shutdownWord) == SendOutcome::kSendFailed)
    Write("Error writing to socket");
}

void StopServer() {
  Write("Stopping the Zandrel ...\n");
  SendShutdownCommand();
  if (shutdownPort != 0) WaitForPortToClose(kLoopback, shutdownPort);
  Write("..");
  if (httpPort != 0) WaitForPortToClose(serverIp, httpPort);
  Write("..");
}

void ReportServerStatus() {
  const char* running = "Zandrel is running";
  const char* notRunning = "Zandrel is not running";
  if (serverHost.empty()) {
    Write(running);
  } else if (shutdownPort != 0 && !ProbePort(kLoopback, shutdownPort)) {
    Write(notRunning);
  } else if (httpPort != 0 && !ProbePort(serverIp, httpPort)) {
    Write(notRunning);
  } else {
    Write(running);
  }
}
