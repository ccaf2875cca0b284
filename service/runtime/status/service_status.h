// The service's status as the Service Control Manager sees it. Every report of one
// service run goes through its StatusReporter; any thread may call it.
#ifndef ZANDREL_SERVICE_RUNTIME_STATUS_SERVICE_STATUS_H_
#define ZANDREL_SERVICE_RUNTIME_STATUS_SERVICE_STATUS_H_

#include <windows.h>

#include <cstdint>
#include <mutex>

#include "service/common/event_sink.h"

class StatusReporter {
 public:
  // In |consoleMode| nothing is reported and every report succeeds. A failed report goes
  // to |events|, which outlives the reporter.
  StatusReporter(bool consoleMode, EventSink& events)
      : consoleMode_(consoleMode), events_(events) {}
  StatusReporter(const StatusReporter&) = delete;
  StatusReporter& operator=(const StatusReporter&) = delete;

  // From RegisterServiceCtrlHandlerExA; reports fail before it is set.
  void SetHandle(SERVICE_STATUS_HANDLE handle);

  // With StopOnPreshutdown: every later report accepts the pre-shutdown control too.
  void AcceptPreshutdown();

  // Fills the record for |state| with the exit codes and the wait hint and hands it to
  // SetServiceStatus, all under one lock. False without a status handle, or when
  // SetServiceStatus failed (reported under "SetServiceStatus"; callers go on).
  bool Report(DWORD state, DWORD win32ExitCode, DWORD serviceSpecificExitCode, DWORD waitHint);

  // The answer to an interrogation: the state of the last report again, with exit codes 0
  // and wait hint 0, in one step under the same lock (so that it cannot follow a newer
  // report with an older state). False when nothing was reported yet.
  bool ReportAgain();

 private:
  bool ReportLocked(DWORD state, DWORD win32ExitCode, DWORD serviceSpecificExitCode,
                    DWORD waitHint);

  const bool consoleMode_;
  EventSink& events_;
  // Reports come from the supervision thread, the manager's handler thread and the stop
  // thread; one lock keeps each record whole and each check point unique.
  std::mutex lock_;
  // The last report's record; an interrogation re-reads its current state.
  SERVICE_STATUS status_ = {};
  // The next check point of a pending report; starts at 1, never reset.
  uint32_t checkPointCounter_ = 1;
  bool acceptPreshutdown_ = false;
  SERVICE_STATUS_HANDLE handle_ = nullptr;
};

#endif  // ZANDREL_SERVICE_RUNTIME_STATUS_SERVICE_STATUS_H_
