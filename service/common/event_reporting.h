// How the service wrapper reports: events to the Application event log, failed Windows
// calls to the event log or the console, and numbered console texts from the string
// table. Safe to call from any thread; none of these fails its caller.
#ifndef ZANDREL_SERVICE_COMMON_EVENT_REPORTING_H_
#define ZANDREL_SERVICE_COMMON_EVENT_REPORTING_H_

#include <windows.h>

#include "resources/zandrelsvc_messages.h"
#include "service/common/event_ids.h"

// Writes one event under the source serviceName: |type| is EVENTLOG_ERROR_TYPE,
// EVENTLOG_WARNING_TYPE or EVENTLOG_INFORMATION_TYPE, then |count| const char* insertion
// strings (|count| is an int: va_start must not follow a promoted 16-bit parameter).
// At most 10 strings are written; a null string is written as "Not Specified".
// Silent in console mode; an event that cannot be written is lost.
void ReportServiceEvent(WORD type, DWORD eventId, int count, ...);

// Writes event 0xC0010100 for the failed Windows function |operation| with the system's
// text for |errorCode|, or the code in decimal when the system has none. Prints nothing.
void ReportSystemError(const char* operation, DWORD errorCode);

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
