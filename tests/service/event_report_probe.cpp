// Test program: drives the service wrapper's reporting functions so that a test can read
// what reaches the event log (through Wine's trace of ReportEventA on standard error) and
// the console.
//   event_report_probe SOURCE many          warning 0x80010050 with 12 strings, the 3rd null
//   event_report_probe SOURCE none          information 0x40010004 with no strings
//   event_report_probe SOURCE system CODE   ReportSystemError("CreateProcess", CODE)
//   event_report_probe SOURCE console       as "many", in console mode
//   event_report_probe SOURCE print CODE    SetLastError(CODE), then PrintLastError
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "service/common/event_reporting.h"
#include "service/common/service_globals.h"

namespace {

void ReportMany() {
  ReportServiceEvent(EVENTLOG_WARNING_TYPE, kEventLauncherRestarted, 12, "one", "two", nullptr,
                     "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve");
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc < 3) return 2;
  CopyTruncating(serviceName, sizeof serviceName, argv[1]);
  const char* action = argv[2];
  DWORD code = argc > 3 ? strtoul(argv[3], nullptr, 0) : 0;
  if (strcmp(action, "many") == 0) {
    ReportMany();
  } else if (strcmp(action, "none") == 0) {
    ReportServiceEvent(EVENTLOG_INFORMATION_TYPE, kEventServiceStopped, 0);
  } else if (strcmp(action, "system") == 0) {
    ReportSystemError("CreateProcess", code);
  } else if (strcmp(action, "console") == 0) {
    consoleMode = 1;
    ReportMany();
  } else if (strcmp(action, "print") == 0) {
    SetLastError(code);
    DWORD returned = PrintLastError("RegOpenKeyEx");
    printf("returned %lu, last error %lu\n", static_cast<unsigned long>(returned),
           static_cast<unsigned long>(GetLastError()));
  } else {
    return 2;
  }
  return 0;
}
