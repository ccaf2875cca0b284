// What zandrelctl status prints: the service manager's state and the wrapper's process id,
// with what the wrapper's status file tells of its run, as text or one JSON object, and the
// exit code that follows the state (0 running, 3 not running). Pure.
#ifndef ZANDREL_CTL_STATUS_VIEW_H_
#define ZANDREL_CTL_STATUS_VIEW_H_

#include <cstdint>
#include <string>

#include "service/runtime/status/status_file.h"

struct ServiceStatusFacts {
  std::string serviceName;
  std::string displayName;
  uint32_t managerState = 0;  // SERVICE_STOPPED ... SERVICE_PAUSED
  uint32_t wrapperProcessId = 0;
  uint32_t win32ExitCode = 0;
  uint32_t specificExitCode = 0;
  // The status file, when it could be read.
  bool haveRun = false;
  // The file belongs to the wrapper process that runs now (else to an earlier run).
  bool runIsCurrent = false;
  RunStatus run;
};

// "running", "stopped", "starting", "stopping", "waiting to restart" or "paused".
const char* StateWord(const ServiceStatusFacts& facts);
int StatusExitCode(const ServiceStatusFacts& facts);
std::string FormatStatusText(const ServiceStatusFacts& facts);
std::string FormatStatusJson(const ServiceStatusFacts& facts);

#endif  // ZANDREL_CTL_STATUS_VIEW_H_
