// The run's status file: what the wrapper knows of its run (launcher, start time, restarts,
// the last exit code and what it did about it), kept as "key=value" lines in
// logs\<service>.status and replaced whole at every change, so that zandrelctl status can
// tell what the service manager cannot. The service's account may write logs and nothing
// on its key, so the file lives there. Pure: the fold over the loop's wrapper lines and
// status reports, the text and its reading; status_file_writer.h writes it.
#ifndef ZANDREL_SERVICE_RUNTIME_STATUS_STATUS_FILE_H_
#define ZANDREL_SERVICE_RUNTIME_STATUS_STATUS_FILE_H_

#include <cstddef>
#include <cstdint>

#include "service/runtime/capture/wrapper_lines.h"

// Where the run stands, as the wrapper last reported it.
enum class RunPhase : uint8_t { kStarting, kRunning, kWaitingToRestart, kStopping, kStopped };

// What the wrapper did after the launcher's last end.
enum class EndAction : uint8_t {
  kNone,            // no launcher has ended in this service run
  kRestarted,       // started again at once
  kRestartDelayed,  // started again after its back-off delay
  kGaveUp,          // RestartLimit short runs in a row: the service stopped
  kStopped,         // the end belongs to a stop, or the service stopped for it
};

struct RunStatus {
  uint32_t wrapperProcessId = 0;
  RunPhase phase = RunPhase::kStarting;
  uint32_t launcherProcessId = 0;  // the launcher that runs now; 0 when none
  int64_t serverStartedAt = 0;     // Unix seconds when it signalled its start; 0: not yet
  uint32_t run = 0;                // launcher starts in this service run
  uint32_t shortRuns = 0;          // short runs in a row, as the back-off last counted them
  bool launcherEnded = false;      // lastExitCode holds an exit code
  uint32_t lastExitCode = 0;
  EndAction lastAction = EndAction::kNone;
  int64_t lastHungAt = 0;       // Unix seconds when the probe last found the server hung
  int64_t nextRestartAt = 0;    // while waiting to restart: Unix seconds of the restart
  int64_t updatedAt = 0;        // Unix seconds of the last change
};

// Restarts in this service run: the launcher starts after the first.
inline uint32_t RestartsOf(const RunStatus& status) { return status.run > 0 ? status.run - 1 : 0; }

// Folds one of the loop's wrapper lines into |status| at |now| (Unix seconds).
void ApplyWrapperLineToStatus(const WrapperLine& line, int64_t now, RunStatus* status);

// Folds one status report (a service manager state, kStateStopped ...) into |status|.
void ApplyReportedState(uint32_t state, int64_t now, RunStatus* status);

// The words of a phase and of an action, as the file and zandrelctl write them.
const char* PhaseWord(RunPhase phase);
const char* ActionWord(EndAction action);

// "2027-01-04T07:45:27Z" for Unix seconds |time| into |text| (at least 21 bytes).
void FormatUtcTime(int64_t time, char* text, size_t size);

// The file's text: one "key=value" line each ("\n" ends). Returns its length, 0 when it
// does not fit |size|.
size_t FormatRunStatus(const RunStatus& status, char* text, size_t size);

// Reads a file's text back; unknown keys are skipped (a newer wrapper may add some). False
// when a known key's value is not what the writer writes, or the text holds no phase.
bool ParseRunStatus(const char* text, RunStatus* status);

// "<service>.status", the file's name in logs.
bool FormatStatusFileName(const char* serviceName, char* name, size_t size);

#endif  // ZANDREL_SERVICE_RUNTIME_STATUS_STATUS_FILE_H_
