// Tells the service wrapper that the server has started: installs the no-hang-up console
// handler (when "nohup" was given) and sets the named start event (when one was named).
// On Linux the no-hang-up mode ignores SIGHUP, and the service manager is told that the
// service is ready when the environment names its socket.
#ifndef ZANDREL_LAUNCHER_VM_START_SIGNAL_H_
#define ZANDREL_LAUNCHER_VM_START_SIGNAL_H_

#include <functional>
#include <string>

#include "launcher/vm/host_system.h"

// What the command line asked the start to signal.
struct StartSignal {
  bool noHangup = false;  // "nohup" was given
  // The start event's name ("ntservice NAME"); empty when none. Cleared once set.
  std::string eventName;
  // Runs once, after the signals above, when main has returned; may be empty.
  std::function<void()> started;
};

// "READY=1" and "MAINPID=<id>", each on a line: what the service manager is told.
std::string ReadinessMessage(unsigned long processId);

// Runs once the main method has returned normally, by the conventions of |host|. When the
// event can be opened it is set and the name is cleared; otherwise the name stays and
// nothing is printed.
void SignalServerStarted(const LaunchHost& host, StartSignal* signal);

// Console control handler of the no-hang-up mode: nonzero (handled) for Ctrl+C (0),
// close (2), logoff (5) and shutdown (6), so the server outlives its console; zero for
// every other event (Ctrl+Break still reaches earlier handlers). Reads no state; called
// on a thread of the system's.
int NoHangupCtrlHandler(unsigned long eventType);

#endif  // ZANDREL_LAUNCHER_VM_START_SIGNAL_H_
