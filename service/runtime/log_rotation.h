// Moving a log that has grown too large to a numbered name beside it, and creating the
// directories a log file needs. Called by the output copy threads; both threads may
// rotate at once, each its own log. Settings are read from the registry key of the service
// |serviceName| at every use: "LogFileRotationLimit" once for each rotation.
#ifndef ZANDREL_SERVICE_RUNTIME_LOG_ROTATION_H_
#define ZANDREL_SERVICE_RUNTIME_LOG_ROTATION_H_

#include <windows.h>

#include "service/common/event_sink.h"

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

// Creates every missing directory on the path of the file |filePath|. True when all of
// them exist; false after reporting event 0x80010200 to |events| for the first one that
// could not be created.
bool CreateParentDirectories(EventSink& events, const char* filePath);

#endif  // ZANDREL_SERVICE_RUNTIME_LOG_ROTATION_H_
