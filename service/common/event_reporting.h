// How the service wrapper reports: events to the Application event log (or their console
// lines in console mode), failed Windows calls to the event log or the console, and
// numbered console texts from the string table. Safe to call from any thread; none of
// these fails its caller.
#ifndef ZANDREL_SERVICE_COMMON_EVENT_REPORTING_H_
#define ZANDREL_SERVICE_COMMON_EVENT_REPORTING_H_

#include <windows.h>

#include "resources/zandrelsvc_messages.h"
#include "service/common/event_ids.h"
#include "service/common/event_reports.h"
#include "service/common/event_sink.h"

// The real sink. Outside console mode each event is written under the source
// |serviceName| (at most 10 strings, a null one as "Not Specified"); in console mode
// nothing is written to the event log, and the event's console line of the event list,
// when it has one, is printed on standard output instead. |serviceName| is read at each
// event (ServiceMain fills the name in after the sink is made) and must outlive the sink.
class EventLogSink : public EventSink {
 public:
  EventLogSink(const char* serviceName, bool consoleMode)
      : serviceName_(serviceName), consoleMode_(consoleMode) {}
  void Report(uint16_t type, uint32_t id, const char* const* strings, int count) override;

 private:
  const char* serviceName_;
  bool consoleMode_;
};

// Hands event 0xC0010100 to |sink| for the failed Windows function |operation| with the
// system's text for |errorCode|, or the code in decimal when the system has none. Prints
// nothing.
void ReportSystemError(EventSink& sink, const char* operation, DWORD errorCode);

// Prints console message 12 for |operation| and GetLastError(), then the system's text
// for it. Returns the code and leaves it as the last error; with no pending error it
// prints nothing and returns 0.
DWORD PrintLastError(const char* operation);

// A newly allocated (malloc) 256-byte buffer with string-table text |messageId| of the
// program's own module; empty when the text is missing. Null only when memory is out.
// The caller frees it.
char* LoadConsoleMessage(UINT messageId);

// Loads console message |messageId|, prints it as a printf format with the arguments that
// follow and frees it. Standard output is flushed.
void PrintConsoleMessage(UINT messageId, ...);

#endif  // ZANDREL_SERVICE_COMMON_EVENT_REPORTING_H_
