// Test program: drives the service wrapper's event sink and reporting functions so that a
// test can read what reaches the event log (through Wine's trace of ReportEventA on
// standard error) and the console.
//   event_report_probe SOURCE many          warning 0x80010050 with 12 strings, the 3rd null
//   event_report_probe SOURCE none          information 0x40010004 with no strings
//   event_report_probe SOURCE typed         ReportStartTimedOut with SOURCE, 60 and a path
//   event_report_probe SOURCE system CODE   ReportSystemError(sink, "CreateProcess", CODE)
//   event_report_probe SOURCE console       as "many", in console mode
//   event_report_probe SOURCE console-line  ReportServerHung and ReportParametersTooLong with
//                                           a null string, in console mode
//   event_report_probe SOURCE print CODE    SetLastError(CODE), then PrintLastError
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "service/common/event_reporting.h"

namespace {

void ReportMany(EventSink& sink) {
  const char* strings[] = {"one",   "two",   nullptr, "four", "five",   "six",
                           "seven", "eight", "nine",  "ten",  "eleven", "twelve"};
  sink.Report(EVENTLOG_WARNING_TYPE, kEventLauncherRestarted, strings, 12);
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc < 3) return 2;
  const char* source = argv[1];
  const char* action = argv[2];
  DWORD code = argc > 3 ? strtoul(argv[3], nullptr, 0) : 0;
  EventLogSink events(source, false);
  EventLogSink console(source, true);
  if (strcmp(action, "many") == 0) {
    ReportMany(events);
  } else if (strcmp(action, "none") == 0) {
    events.Report(EVENTLOG_INFORMATION_TYPE, kEventServiceStopped, nullptr, 0);
  } else if (strcmp(action, "typed") == 0) {
    ReportStartTimedOut(events, source, "60", "C:\\w\\zandrelsvc.exe");
  } else if (strcmp(action, "system") == 0) {
    ReportSystemError(events, "CreateProcess", code);
  } else if (strcmp(action, "console") == 0) {
    ReportMany(console);
  } else if (strcmp(action, "console-line") == 0) {
    ReportServerHung(console, source, "2", "no answer within the time-out", "1234");
    ReportParametersTooLong(console, source, nullptr, "4196");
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
