#include "service/runtime/log_rotation.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "service/common/event_reporting.h"
#include "service/common/registry_settings.h"
#include "service/common/scoped_handle.h"
#include "service/common/service_values.h"
#include "service/common/text_buffers.h"
#include "service/runtime/log_compression_rules.h"
#include "service/runtime/output_capture_rules.h"

namespace {

constexpr const char* kRingValue = kCurrentOverwriteLogValue;

enum class MoveResult { kMoved, kTaken, kSourceMissing, kNameTooLong, kFailed };

// MoveFileA never replaces a file, so a slot taken since the listing fails with 183.
MoveResult MoveToSlot(const char* logPath, DWORD slot) {
  char target[kNameBufferSize];
  if (!FormatRotatedName(logPath, slot, target, sizeof target)) return MoveResult::kNameTooLong;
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

// One listing of the log's directory: the numbered names of |logPath| that are there. A
// listing that fails finds none; the moves then find the taken names themselves.
TakenSlots ListTakenSlots(const char* logPath) {
  char pattern[kNameBufferSize];
  int length =
      snprintf(pattern, sizeof pattern, "%.*s*", static_cast<int>(LogStemLength(logPath)), logPath);
  if (length < 0 || static_cast<size_t>(length) >= sizeof pattern) return {};
  WIN32_FIND_DATAA entry;
  ScopedFindHandle search(FindFirstFileExA(pattern, FindExInfoBasic, &entry, FindExSearchNameMatch,
                                           nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (!search.valid()) return {};
  std::vector<uint32_t> listed;
  do {
    uint32_t number = 0;
    if (RotatedNumberOfEntry(logPath, entry.cFileName, &number)) listed.push_back(number);
  } while (FindNextFileA(search.get(), &entry));
  return TakenSlotsOf(std::move(listed));
}

void PrintRingWriteFailed() {
  printf("%s failed with error %d\n", kRingValue, static_cast<int>(GetLastError()));
  fflush(stdout);
}

// What one rotation knows: the limit, read once for it, and the numbers found taken.
struct RotationSearch {
  const char* logPath;
  DWORD limit;
  TakenSlots taken;
  DWORD* movedTo;  // where the number the log was moved to goes; may be null
  int otherFailures = 0;
};

enum class SearchEnd { kMoved, kGaveUp, kAllTaken };

// Moves the log to the lowest free number from |first| on that is within the limit and
// whose name fits a path; a number a move finds taken after all counts as taken.
SearchEnd SearchFreeSlot(RotationSearch* search, DWORD first) {
  for (DWORD slot = LowestFreeSlot(search->taken, first, search->limit); slot != 0;
       slot = LowestFreeSlot(search->taken, slot + 1, search->limit)) {
    switch (MoveToSlot(search->logPath, slot)) {
      case MoveResult::kMoved:
        if (search->movedTo != nullptr) *search->movedTo = slot;
        return SearchEnd::kMoved;
      case MoveResult::kSourceMissing:
        return SearchEnd::kGaveUp;
      case MoveResult::kNameTooLong:
        return SearchEnd::kAllTaken;  // every higher number is longer still
      case MoveResult::kTaken:
        AddTakenSlot(&search->taken, slot);
        break;
      case MoveResult::kFailed:
        if (++search->otherFailures > kRotationOtherFailuresAllowed) return SearchEnd::kGaveUp;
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

void DeleteAndSay(const char* name) {
  if (!DeleteFileA(name)) return;
  printf("deleted file %s", name);
  fflush(stdout);
}

// Deletes the numbered file |slot|, compressed or not, and stores the ring's next slot
// within |limit|.
void FreeSlotWithin(const char* serviceName, DWORD slot, const char* logPath, DWORD limit) {
  char name[kNameBufferSize];
  if (FormatRotatedName(logPath, slot, name, sizeof name)) {
    DeleteAndSay(name);
    CompressionNames names;
    if (FormatCompressionNames(name, &names)) DeleteAndSay(names.compressed);
  }
  if (!SetCurrentOverwriteLog(serviceName, NextOverwriteSlot(slot, limit))) {
    PrintRingWriteFailed();
  }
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

bool RotateLogFile(const char* serviceName, const char* logPath, DWORD* movedTo) {
  char first[kNameBufferSize];
  // Not even the first numbered name fits: the log cannot be rotated and stays in place.
  if (!FormatRotatedName(logPath, 1, first, sizeof first)) return false;
  // A log that is missing, or that another program holds so that it cannot be moved, ends
  // the rotation at once, before any slot is looked at or freed: otherwise every chunk
  // would free one more rotated file for a move that fails.
  if (!LogCanBeMoved(logPath)) return false;
  RotationSearch search{logPath,
                        ReadServiceValue(serviceName, ServiceValueId::kLogFileRotationLimit),
                        ListTakenSlots(logPath), movedTo};
  SearchEnd end = SearchFreeSlot(&search, 1);
  if (end != SearchEnd::kAllTaken) return end == SearchEnd::kMoved;

  // Every number is taken: the ring names the one file that is overwritten. The ring is
  // used once per rotation, so a move that keeps failing cannot delete one rotated file
  // after the other.
  DWORD slot = TakeRingSlot(serviceName, logPath);
  FreeSlotWithin(serviceName, slot, logPath, search.limit);
  switch (MoveToSlot(logPath, slot)) {
    case MoveResult::kMoved:
      if (movedTo != nullptr) *movedTo = slot;
      return true;
    case MoveResult::kSourceMissing:
    case MoveResult::kNameTooLong:
      return false;
    case MoveResult::kFailed:
      if (++search.otherFailures > kRotationOtherFailuresAllowed) return false;
      break;
    case MoveResult::kTaken:
      break;
  }
  return SearchFreeSlot(&search, slot + 1) == SearchEnd::kMoved;
}

void FreeRotationSlot(const char* serviceName, DWORD slot, const char* logPath) {
  FreeSlotWithin(serviceName, slot, logPath,
                 ReadServiceValue(serviceName, ServiceValueId::kLogFileRotationLimit));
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
