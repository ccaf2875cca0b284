/*
 * Turns typed values into the ordered text strings of one event and hands them to the caller's
 * sink in a single call. Numbers become decimal text in local buffers, and the string array only
 * points into those, so the buffers must stay in scope until Report returns. Nothing is kept
 * between calls. The count passed last has to match the array's length.
 */
#include "service/runtime/supervision_events.h"

#include "service/common/event_ids.h"
#include "service/common/text_buffers.h"
#include "service/runtime/supervision_rules.h"

// Type and id come from the caller, so one function serves several events; the id must be one
// whose text takes a single string.
void ReportServiceNamed(EventSink& events, uint16_t type, uint32_t eventId,
                        const char* serviceName) {
  const char* strings[] = {serviceName};
  events.Report(type, eventId, strings, 1);
}

void ReportLauncherTerminated(EventSink& events, const char* serviceName, uint32_t processId) {
  DecimalText id(processId);
  const char* strings[] = {serviceName, id.text};
  events.Report(kEventTypeError, kEventLauncherTerminated, strings, 2);
}

void ReportStartTimedOut(EventSink& events, const char* serviceName, uint32_t timeoutMs,
                         const char* modulePath) {
  // Whole seconds, rounded down: 45500 ms gives "45", and anything under 1000 ms gives "0".
  DecimalText seconds(timeoutMs / 1000);
  // The name fills both the first and the fourth position; dropping the repeat would leave the
  // count of 4 reading past the array.
  const char* strings[] = {serviceName, seconds.text, modulePath, serviceName};
  events.Report(kEventTypeError, kEventStartTimedOut, strings, 4);
}

void ReportServiceRunning(EventSink& events, const char* serviceName, uint32_t processId) {
  DecimalText id(processId);
  const char* strings[] = {serviceName, id.text};
  events.Report(kEventTypeInformation, kEventServiceRunning, strings, 2);
}

void ReportRestartDelayed(EventSink& events, const char* serviceName, uint32_t shortRuns,
                          uint32_t delaySeconds, uint32_t exitCode) {
  DecimalText runs(shortRuns), delay(delaySeconds), code(exitCode);
  const char* strings[] = {serviceName, runs.text, delay.text, code.text};
  events.Report(kEventTypeWarning, kEventRestartDelayed, strings, 4);
}

// The span arrives already in seconds, so unlike the start time-out it is not divided here.
void ReportRestartGaveUp(EventSink& events, const char* serviceName, uint32_t shortRuns,
                         uint64_t spannedSeconds, uint32_t exitCode) {
  DecimalText runs(shortRuns), spanned(spannedSeconds), code(exitCode);
  const char* strings[] = {serviceName, runs.text, spanned.text, code.text};
  events.Report(kEventTypeError, kEventRestartGaveUp, strings, 4);
}

void ReportParametersTooLong(EventSink& events, const char* serviceName, uint32_t length,
                             uint32_t room) {
  DecimalText lengthText(length), roomText(room);
  const char* strings[] = {serviceName, lengthText.text, roomText.text};
  events.Report(kEventTypeWarning, kEventParametersTooLong, strings, 3);
}
