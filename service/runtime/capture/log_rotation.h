// Moving a log that has grown too large, or whose period of time has ended, to a numbered
// name beside it; deleting numbered files past their age; and creating the directories a
// log file needs. Called by the output copy threads; both threads may rotate at once, each
// its own log. Settings are read from the registry key of the service |serviceName|:
// "LogFileRotationLimit" once for each rotation, "LogRotationMinutes" and
// "LogRetentionDays" at the capture's start (LogRotation). The ring pointer is
// "CurrentOverwriteLog", or the state file CurrentOverwriteLog.txt beside the logs once the
// key has refused a write.
#ifndef ZANDREL_SERVICE_RUNTIME_CAPTURE_LOG_ROTATION_H_
#define ZANDREL_SERVICE_RUNTIME_CAPTURE_LOG_ROTATION_H_

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "service/common/event_sink.h"
#include "service/common/service_context.h"
#include "service/runtime/capture/log_rotation_rules.h"
#include "service/runtime/capture/log_rotation_watch.h"

// How many moves may fail for another reason than a taken name (the log held open by
// another program, a denied target) before a rotation gives up. The log then stays where
// it is and the next append tries again.
constexpr int kRotationOtherFailuresAllowed = 3;

// Moves |logPath| to the lowest free numbered name up to "LogFileRotationLimit"; when all
// are taken, frees the slot "CurrentOverwriteLog" names and moves the log there. Deletes
// at most that one file. Numbers whose name would exceed 259 characters count as beyond
// the limit. The taken names come from one listing of the log's directory, so a rotation
// costs no look per number; a name taken since the listing is found by its move. A
// number is taken when its rotated file or that file compressed (".gz" appended) is
// there. True, with the number in |movedTo| when given, when the log was moved; false
// when it is missing or could not be moved.
bool RotateLogFile(const char* serviceName, const char* logPath, DWORD* movedTo = nullptr);

// Deletes the numbered file |slot| of |logPath| and its compressed form (printing
// "deleted file <name>" on standard output for each it deleted) and stores the ring's next slot as "CurrentOverwriteLog"
// (within "LogFileRotationLimit", read now).
void FreeRotationSlot(const char* serviceName, DWORD slot, const char* logPath);

// What rotation by time remembers of one log: the local time of its last write.
struct LogLastWrite {
  bool known = false;
  LocalClockTime time;
};

// The capture's rotations in one service run: "LogRotationMinutes" and "LogRetentionDays"
// read at its start, the paths of both logs, and the rotated files already reported as not
// deletable. Both copy threads use it at once, each for its own log.
class LogRotation {
 public:
  LogRotation() = default;
  ~LogRotation();  // Stop
  LogRotation(const LogRotation&) = delete;
  LogRotation& operator=(const LogRotation&) = delete;

  // Reads the two values of the service |context| names and forgets what an earlier run
  // knew. |context| and the two paths stay the capture's and outlive every use.
  void Start(const ServiceContext& context, const char* outLogPath, const char* errLogPath);

  // Ends the watch of the logs directory; called once the copy threads no longer rotate.
  void Stop();

  // Rotates |logPath| as RotateLogFile does, from what the run knows of the taken numbers:
  // the directory is listed at the run's first rotation and again only when what the run
  // knows may be incomplete (notifications lost, the watch failed, numbers freed by age);
  // in between, each name the notifications of the logs directory (LogDirectoryWatch,
  // started at the first rotation) report as created or renamed takes its number, and
  // each one reported gone frees it once a look (on the watch's thread) finds none of its
  // names. With every number taken, the ring's slot is overwritten with one
  // move (MOVEFILE_REPLACE_EXISTING) and its .gz, when the run knows of one, deleted. The
  // ring pointer is the run's (RunRing). After a move, with "LogRetentionDays" set,
  // deletes the numbered files of both logs last written longer ago than that many days.
  // A file that cannot be deleted is kept and reported once (event 0x80010220). The
  // number moved to goes to |movedTo| when given.
  bool Rotate(const char* logPath, DWORD* movedTo = nullptr);

  // How many names of rotated logs the notifications of the logs directory have reported
  // gone in this run so far.
  uint64_t RotatedNamesGoneSeen();

  // Called before each write to |logPath| while "LogRotationMinutes" is set: rotates a log
  // whose last write lies in an earlier period than now (the first time, judged by the
  // file's own last-write time), so the write starts the new one. A log that is missing or
  // empty is not rotated; one that could not be moved is tried again at the next write.
  // True, with the number in |movedTo| when given, when the log was moved.
  bool RotateAtBoundary(const char* logPath, LogLastWrite* last, DWORD* movedTo = nullptr);

  // The compressor's part (LogCompressor): the rotated file |rotatedPath| of either log is
  // the compressor's from CompressionQueued until CompressionEnded, and its number stays
  // taken meanwhile whatever a listing finds, for the compressor renames and deletes its
  // names; |compressed| tells that its .gz is in place. Any thread; a path that is no
  // rotated file of the two logs is ignored.
  void CompressionQueued(const char* rotatedPath);
  void CompressionEnded(const char* rotatedPath, bool compressed);

  // The ring pointer of the run: read from where it is stored at the run's first
  // overwrite, then moved on by the run at each one, stored or not.
  struct RunRing {
    bool known = false;
    DWORD next = 0;
    bool failureReported = false;  // event 0x80010230, once per run
    int stateFile = -1;            // the state file: -1 not looked at, 0 not there, 1 there
  };

 private:
  void DeleteExpiredLogs();
  // What the run knows of the log |path| (|number| null) or of the log whose rotated file
  // |path| is (its number in |number|); null for any other path.
  KnownNumbers* NumbersOf(const char* path, uint32_t* number);
  // Starts the watch of the logs directory unless it runs; what the run knows is then
  // listed anew.
  void WatchDirectory();
  static void OnNameChanged(void* context, const char* fileName, NameChange change);

  // How often a watch that cannot start is tried in one run.
  static constexpr int kWatchStartsAllowed = 3;

  const ServiceContext* context_ = nullptr;
  const char* logPaths_[2] = {nullptr, nullptr};
  uint32_t minutes_ = 0;
  uint32_t retentionDays_ = 0;
  std::mutex lock_;  // the deletions and what they reported
  std::vector<std::string> reported_;
  std::mutex numbersLock_;  // |numbers_|, |ring_|, and every rotation's search and moves
  KnownNumbers numbers_[2];
  RunRing ring_;
  uint64_t goneSeen_ = 0;
  std::mutex watchLock_;  // starting and stopping |watch_|
  LogDirectoryWatch watch_;
  bool watchRefused_ = false;
  int watchStarts_ = 0;
};

// Creates every missing directory on the path of the file |filePath|. True when all of
// them exist; false after reporting event 0x80010200 to |events| for the first one that
// could not be created.
bool CreateParentDirectories(EventSink& events, const char* filePath);

#endif  // ZANDREL_SERVICE_RUNTIME_CAPTURE_LOG_ROTATION_H_
