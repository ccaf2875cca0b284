#include "service/runtime/log_rotation.h"

#include <cstdio>
#include <cstring>

#include "service/common/event_reporting.h"
#include "service/common/registry_settings.h"
#include "service/common/scoped_handle.h"
#include "service/common/service_values.h"
#include "service/common/text_buffers.h"
#include "service/runtime/output_capture_rules.h"

namespace {

constexpr const char* kRingValue = kCurrentOverwriteLogValue;

enum class MoveResult { kMoved, kTaken, kSourceMissing, kNameTooLong, kFailed };

MoveResult MoveToSlot(const char* logPath, DWORD slot) {
  char target[kNameBufferSize];
  if (!FormatRotatedName(logPath, slot, target, sizeof target)) return MoveResult::kNameTooLong;
  // A taken slot is seen at a glance; a full ring is walked through at every rotation,
  // and a move that is bound to fail costs far more. MoveFileA never replaces a file, so
  // a slot taken in the meantime still fails with 183.
  if (GetFileAttributesA(target) != INVALID_FILE_ATTRIBUTES) return MoveResult::kTaken;
  if (MoveFileA(logPath, target)) return MoveResult::kMoved;
  switch (GetLastError()) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return MoveResult::kTaken;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return MoveResult::kSourceMissing;
    default:
      return MoveResult::kFailed;
  }
}

void PrintRingWriteFailed() {
  printf("%s failed with error %d\n", kRingValue, static_cast<int>(GetLastError()));
  fflush(stdout);
}

enum class SearchEnd { kMoved, kGaveUp, kAllTaken };

// Tries the numbered names from |first| on, the lowest free one winning, while the number
// is within the limit (read anew for each try) and its name fits a path.
SearchEnd SearchFreeSlot(const char* service, const char* logPath, DWORD first,
                         int* otherFailures) {
  // A slot counter that wrapped around to 0 has passed every limit.
  for (DWORD slot = first;
       slot != 0 && slot <= ReadServiceValue(service, ServiceValueId::kLogFileRotationLimit);
       ++slot) {
    switch (MoveToSlot(logPath, slot)) {
      case MoveResult::kMoved:
        return SearchEnd::kMoved;
      case MoveResult::kSourceMissing:
        return SearchEnd::kGaveUp;
      case MoveResult::kNameTooLong:
        return SearchEnd::kAllTaken;  // every higher number is longer still
      case MoveResult::kTaken:
        break;
      case MoveResult::kFailed:
        if (++*otherFailures > kRotationOtherFailuresAllowed) return SearchEnd::kGaveUp;
        break;
    }
  }
  return SearchEnd::kAllTaken;
}

// The slot the ring names; its value is written back as it was, or its default when there
// is none. A slot whose name would not fit a path counts as no value.
DWORD TakeRingSlot(const char* service, const char* logPath) {
  DWORD slot = ReadServiceValue(service, ServiceValueId::kCurrentOverwriteLog);
  char name[kNameBufferSize];
  if (!FormatRotatedName(logPath, slot, name, sizeof name)) {
    slot = ServiceValueRow(ServiceValueId::kCurrentOverwriteLog).defaultValue;
  }
  if (!SetCurrentOverwriteLog(service, slot)) PrintRingWriteFailed();
  return slot;
}

// Opens the log as a move would (delete access, all sharing) and closes it again.
bool LogCanBeMoved(const char* logPath) {
  ScopedHandle log(CreateFileA(logPath, DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return log.valid();
}

bool DirectoryExists(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// True when the directory that holds |path| (absolute) is there already.
bool ParentDirectoryExists(char* path) {
  char* lastBackslash = strrchr(path, '\\');
  if (lastBackslash == nullptr) return true;
  *lastBackslash = '\0';
  bool exists = DirectoryExists(path);
  *lastBackslash = '\\';
  return exists;
}

}  // namespace

bool RotateLogFile(const char* serviceName, const char* logPath) {
  char first[kNameBufferSize];
  // Not even the first numbered name fits: the log cannot be rotated and stays in place.
  if (!FormatRotatedName(logPath, 1, first, sizeof first)) return false;
  // A log that is missing, or that another program holds so that it cannot be moved, ends
  // the rotation at once, before any slot is looked at or freed: otherwise every chunk
  // would free one more rotated file for a move that fails.
  if (!LogCanBeMoved(logPath)) return false;
  int otherFailures = 0;
  SearchEnd end = SearchFreeSlot(serviceName, logPath, 1, &otherFailures);
  if (end != SearchEnd::kAllTaken) return end == SearchEnd::kMoved;

  // Every number is taken: the ring names the one file that is overwritten. The ring is
  // used once per rotation, so a move that keeps failing cannot delete one rotated file
  // after the other.
  DWORD slot = TakeRingSlot(serviceName, logPath);
  FreeRotationSlot(serviceName, slot, logPath);
  switch (MoveToSlot(logPath, slot)) {
    case MoveResult::kMoved:
      return true;
    case MoveResult::kSourceMissing:
    case MoveResult::kNameTooLong:
      return false;
    case MoveResult::kFailed:
      if (++otherFailures > kRotationOtherFailuresAllowed) return false;
      break;
    case MoveResult::kTaken:
      break;
  }
  return SearchFreeSlot(serviceName, logPath, slot + 1, &otherFailures) == SearchEnd::kMoved;
}

void FreeRotationSlot(const char* serviceName, DWORD slot, const char* logPath) {
  DWORD limit = ReadServiceValue(serviceName, ServiceValueId::kLogFileRotationLimit);
  char name[kNameBufferSize];
  if (FormatRotatedName(logPath, slot, name, sizeof name) && DeleteFileA(name)) {
    printf("deleted file %s", name);
    fflush(stdout);
  }
  if (!SetCurrentOverwriteLog(serviceName, NextOverwriteSlot(slot, limit))) {
    PrintRingWriteFailed();
  }
}

bool CreateParentDirectories(EventSink& events, const char* filePath) {
  char path[kNameBufferSize];
  DWORD length = GetFullPathNameA(filePath, sizeof path, path, nullptr);
  if (length == 0 || length >= sizeof path) {
    ReportLogDirectoryFailed(events, filePath, filePath);
    return false;
  }
  // Nearly always the directory is there: one look instead of one creation per level for
  // every chunk.
  if (ParentDirectoryExists(path)) return true;
  for (size_t i = FirstCreatableDirectoryOffset(path); path[i] != '\0'; ++i) {
    if (path[i] != '\\') continue;
    path[i] = '\0';
    // Some file systems refuse to create an existing directory with another code than
    // 183 (a read-only share, a protected directory); the directory is there all the same.
    bool present = CreateDirectoryA(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS ||
                   DirectoryExists(path);
    if (!present) {
      ReportLogDirectoryFailed(events, path, filePath);
      return false;
    }
    path[i] = '\\';
  }
  return true;
}
