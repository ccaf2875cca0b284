/*
 * Turns an event into either an event-log record or a line on standard output, and a Windows error
 * code into readable text. The sink caps the strings first, then the console flag picks one of the
 * two outputs. System errors take the same way through a sink, while PrintLastError goes straight
 * to the console, using a format from the program's string table followed by the system's text.
 * Console output is flushed after each message, so it shows up at once even when redirected.
 */
#include "service/common/event_reporting.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "service/common/event_strings.h"
#include "rules/scoped_handle.h"
#include "service/common/string_table.h"
#include "service/common/text_buffers.h"

namespace {

constexpr DWORD kConsoleMessageSize = 256;

// FormatMessageA flags: system text in an allocated buffer; the low byte of the console
// form caps lines at 80 characters.
constexpr DWORD kSystemTextFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER;
constexpr DWORD kConsoleTextFlags = kSystemTextFlags | 80;

// The system's text of |errorCode|; none when it has none.
ScopedLocalMemory SystemText(DWORD flags, DWORD errorCode) {
  ScopedLocalMemory text;
  // With the allocate flag, FormatMessageA stores a pointer to its own buffer through this
  // argument, hence the cast; 256 is then the smallest size to allocate, not a limit.
  DWORD length = FormatMessageA(flags, nullptr, errorCode, 0,
                                reinterpret_cast<char*>(text.Receive()), 256, nullptr);
  if (length == 0) text.Close();
  return text;
}

const char* TextOf(const ScopedLocalMemory& text) { return static_cast<const char*>(text.get()); }

void PrintConsoleLine(uint32_t id, const char* const* strings, int count) {
  const EventDefinition* event = FindEvent(id);
  if (event == nullptr || event->consoleLine == nullptr) return;
  // The finished line is printed through "%s", so a percent sign inside a path or a system text is
  // not taken for a conversion.
  printf("%s\n", FormatEventLine(event->consoleLine, strings, count).c_str());
  fflush(stdout);
}

}  // namespace

void EventLogSink::Report(uint16_t type, uint32_t id, const char* const* given, int count) {
  const char* strings[kMaxEventStrings] = {};
  int kept = CapEventStrings(count, given, strings);
  if (consoleMode_) {
    PrintConsoleLine(id, strings, kept);
    return;
  }
  // The source is registered anew for each event, which is why a service name filled in after
  // construction is still picked up. A failed registration drops the event silently.
  ScopedEventSource source(RegisterEventSourceA(nullptr, serviceName_));
  if (!source.valid()) return;
  if (!ReportEventA(source.get(), type, 0, id, nullptr, static_cast<WORD>(kept), 0, strings,
                    nullptr)) {
    PrintLastError("ReportEvent");
  }
}

void ReportSystemError(EventSink& sink, const char* operation, DWORD errorCode) {
  ScopedLocalMemory text = SystemText(kSystemTextFlags, errorCode);
  if (text.valid()) {
    // The text is freed when this function returns, so the sink has to be done with the pointer by
    // the end of the call.
    ReportSystemError(sink, operation, TextOf(text));
    return;
  }
  ReportSystemError(sink, operation, DecimalText(errorCode).text);
}

DWORD PrintLastError(const char* operation) {
  // Read before anything else, since the printing below may itself change the last error.
  DWORD errorCode = GetLastError();
  if (errorCode == 0) return 0;
  PrintConsoleMessage(IDS_OPERATION_FAILED, operation, static_cast<unsigned long>(errorCode));
  ScopedLocalMemory text = SystemText(kConsoleTextFlags, errorCode);
  if (text.valid()) {
    printf("%s\n", TextOf(text));
    fflush(stdout);
  }
  // Callers go on to report the same code (for example with GetLastError).
  SetLastError(errorCode);
  return errorCode;
}

namespace {

// Text |messageId| of the program's own string table in the system's code page, cut to
// fit |size| with its terminator; "" when there is none.
void LoadOwnString(UINT messageId, char* buffer, size_t size) {
  buffer[0] = '\0';
  HMODULE module = GetModuleHandleA(nullptr);
  // String tables are stored in blocks of sixteen texts, so the block is looked up first and the
  // single text is then located inside it.
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(StringTableBlockOf(messageId)),
                              MAKEINTRESOURCEA(6));  // RT_STRING
  HGLOBAL loaded = found == nullptr ? nullptr : LoadResource(module, found);
  const void* data = loaded == nullptr ? nullptr : LockResource(loaded);
  if (data == nullptr) return;
  size_t start = 0, length = 0;
  if (!FindStringTableText(static_cast<const uint16_t*>(data),
                           SizeofResource(module, found) / sizeof(uint16_t), messageId, &start,
                           &length) ||
      length == 0) {
    return;
  }
  const wchar_t* text = static_cast<const wchar_t*>(data) + start;
  // The first call only measures. As the length is passed explicitly, the result holds no
  // terminator, and one is added after the copy.
  int needed =
      WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return;
  std::string converted(static_cast<size_t>(needed), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), &converted[0], needed, nullptr,
                      nullptr);
  // With the 256-byte console buffer at most 255 bytes are kept, leaving the last one for the
  // terminator.
  size_t kept = converted.size() < size - 1 ? converted.size() : size - 1;
  memcpy(buffer, converted.data(), kept);
  buffer[kept] = '\0';
}

}  // namespace

char* LoadConsoleMessage(UINT messageId) {
  char* buffer = static_cast<char*>(calloc(kConsoleMessageSize, 1));
  if (buffer == nullptr) return nullptr;
  LoadOwnString(messageId, buffer, kConsoleMessageSize);
  return buffer;
}

void PrintConsoleMessage(UINT messageId, ...) {
  char* format = LoadConsoleMessage(messageId);
  if (format == nullptr) return;
  va_list arguments;
  va_start(arguments, messageId);
  // The table text is the format, so its conversions must match the types callers pass:
  // PrintLastError, for one, hands over a string and an unsigned long. A missing text is an empty
  // format and prints nothing.
  vprintf(format, arguments);
  va_end(arguments);
  fflush(stdout);
  free(format);
}
