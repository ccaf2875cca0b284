// The events the supervision loop and the stop sequence report, each with exactly its
// insertion strings, through the run's event sink. Pure.
#ifndef ZANDREL_SERVICE_RUNTIME_SUPERVISION_EVENTS_H_
#define ZANDREL_SERVICE_RUNTIME_SUPERVISION_EVENTS_H_

#include <cstdint>

#include "service/common/event_sink.h"

// An event whose one string is the service's name: the launcher-end and stop-outcome
// events the rules pick, and the failed stop thread.
void ReportServiceNamed(EventSink& events, uint16_t type, uint32_t eventId,
                        const char* serviceName);
void ReportLauncherTerminated(EventSink& events, const char* serviceName, uint32_t processId);
void ReportStartTimedOut(EventSink& events, const char* serviceName, uint32_t timeoutMs,
                         const char* modulePath);
void ReportServiceRunning(EventSink& events, const char* serviceName, uint32_t processId);
void ReportRestartDelayed(EventSink& events, const char* serviceName, uint32_t shortRuns,
                          uint32_t delaySeconds, uint32_t exitCode);
void ReportRestartGaveUp(EventSink& events, const char* serviceName, uint32_t shortRuns,
                         uint64_t spannedSeconds, uint32_t exitCode);
void ReportParametersTooLong(EventSink& events, const char* serviceName, uint32_t length,
                             uint32_t room);

#endif  // ZANDREL_SERVICE_RUNTIME_SUPERVISION_EVENTS_H_
