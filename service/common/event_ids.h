// Identifiers of every event the service wrapper writes to the Application event log, in
// the message-table layout (severity, facility 1, code). The message file
// zandrelsvcmsg.dll holds one sentence for each; the event type passed with an event is
// fixed per call site and does not always follow the severity bits.
#ifndef ZANDREL_SERVICE_COMMON_EVENT_IDS_H_
#define ZANDREL_SERVICE_COMMON_EVENT_IDS_H_

#include <cstdint>

// A Windows call failed: the function's name; the system text or the code in decimal.
constexpr uint32_t kEventSystemError = 0xC0010100;
// The launcher ended with an error code once running, or at a stop: service.
constexpr uint32_t kEventLauncherFailed = 0xC0010101;
// The launcher ended with exit code 50 before the start event: service.
constexpr uint32_t kEventLauncherExit50 = 0xC0010102;
// The launcher ended otherwise before the start event, or the wait failed: service.
constexpr uint32_t kEventLauncherEndedEarly = 0xC0010103;
// The launcher ended with exit code 10 before the start event: service.
constexpr uint32_t kEventLauncherExit10 = 0xC0010104;
// The start time-out ran out: service; seconds; the wrapper's path; service.
constexpr uint32_t kEventStartTimedOut = 0xC0010105;
// The stop thread could not be started: service.
constexpr uint32_t kEventStopThreadFailed = 0xC0010106;
// A launcher that was still running was terminated: service; process id.
constexpr uint32_t kEventLauncherTerminated = 0xC0010107;
// A log copy thread could not be created: the Windows error code.
constexpr uint32_t kEventCopyThreadFailed = 0xC0010202;
// The launcher signalled its start; the service runs: service; process id.
constexpr uint32_t kEventServiceRunning = 0x40010003;
// The service stopped cleanly: service.
constexpr uint32_t kEventServiceStopped = 0x40010004;
// The standard-output log could not be opened: service; path.
constexpr uint32_t kEventOutLogFailed = 0x40010005;
// The standard-error log could not be opened: service; path.
constexpr uint32_t kEventErrLogFailed = 0x40010006;
// The launcher ended once running and is started again: service.
constexpr uint32_t kEventLauncherRestarted = 0x80010050;
// A directory on a log file's path could not be created: directory; log file.
constexpr uint32_t kEventLogDirectoryFailed = 0x80010200;
// The launcher ended once running and NoRestart forbids a restart: service.
constexpr uint32_t kEventNoRestart = 0x80010201;
// With restart back-off on, a short run is restarted after a delay: service; short runs in
// a row; delay in seconds; last exit code.
constexpr uint32_t kEventRestartDelayed = 0x80010060;
// A launcher could not be placed in a job object and runs without one: service; process
// id; Windows error code.
constexpr uint32_t kEventContainmentFailed = 0x80010061;
// Processes left in an ended launcher's job were ended: service; how many; the
// launcher's process id.
constexpr uint32_t kEventLeftoversEnded = 0x80010062;
// RestartLimit short runs in a row: the wrapper gives up: service; short runs; the
// seconds they spanned; last exit code.
constexpr uint32_t kEventRestartGaveUp = 0xC0010110;
// "Parameters" is longer than the room for it and was not used at a launcher start:
// service; the value's length in bytes; the room in bytes.
constexpr uint32_t kEventParametersTooLong = 0x80010203;
// The server stopped answering its liveness probes: service; failed probes in a row; the
// last failure in words; the launcher's process id.
constexpr uint32_t kEventServerHung = 0xC0010300;
// This launcher run is not probed: service; why.
constexpr uint32_t kEventHealthProbeOff = 0x80010301;

// Every identifier with the number of insertion strings it takes.
struct EventIdentifier {
  uint32_t id;
  int stringCount;
};
constexpr EventIdentifier kEventIdentifiers[] = {
    {kEventSystemError, 2},        {kEventLauncherFailed, 1},     {kEventLauncherExit50, 1},
    {kEventLauncherEndedEarly, 1}, {kEventLauncherExit10, 1},     {kEventStartTimedOut, 4},
    {kEventStopThreadFailed, 1},   {kEventLauncherTerminated, 2}, {kEventCopyThreadFailed, 1},
    {kEventServiceRunning, 2},     {kEventServiceStopped, 1},     {kEventOutLogFailed, 2},
    {kEventErrLogFailed, 2},       {kEventLauncherRestarted, 1},  {kEventLogDirectoryFailed, 2},
    {kEventNoRestart, 1},          {kEventRestartDelayed, 4},     {kEventContainmentFailed, 3},
    {kEventLeftoversEnded, 3},     {kEventRestartGaveUp, 4},      {kEventParametersTooLong, 3},
    {kEventServerHung, 4},         {kEventHealthProbeOff, 2},
};

#endif  // ZANDREL_SERVICE_COMMON_EVENT_IDS_H_
