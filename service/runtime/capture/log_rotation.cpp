#include "service/runtime/capture/log_rotation.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "rules/output_capture_rules.h"
#include "rules/scoped_handle.h"
#include "rules/service_values.h"
#include "service/common/event_reporting.h"
#include "service/common/registry_settings.h"
#include "service/common/text_buffers.h"
#include "service/runtime/capture/log_compression_rules.h"
#include "service/runtime/capture/log_rotation_seams.h"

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

// One listing of the log's directory: the numbers of the numbered names of |logPath| that
// are there, and which of them are compressed. A listing that fails finds none; the moves
// then find the taken names themselves.
RotatedListing ListRotated(const char* logPath) {
  char pattern[kNameBufferSize];
  int length =
      snprintf(pattern, sizeof pattern, "%.*s*", static_cast<int>(LogStemLength(logPath)), logPath);
  if (length < 0 || static_cast<size_t>(length) >= sizeof pattern) return {};
  WIN32_FIND_DATAA entry;
  ScopedFindHandle search(FindFirstFileExA(pattern, FindExInfoBasic, &entry, FindExSearchNameMatch,
                                           nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (!search.valid()) return {};
  RotatedListing listed;
  do {
    uint32_t number = 0;
    RotatedEntry kind = RotatedEntryOf(logPath, entry.cFileName, &number);
    if (kind == RotatedEntry::kLog || kind == RotatedEntry::kCompressed) {
      listed.taken.push_back(number);
    }
    if (kind == RotatedEntry::kCompressed) listed.compressed.push_back(number);
  } while (FindNextFileA(search.get(), &entry));
  return listed;
}

// The rotated file |number| of |logPath|, false when it does not fit, and its compressed
// names, empty when those do not fit (there can be no such file then).
bool FormatSlotNames(const char* logPath, uint32_t number, CompressionNames* names,
                     char (&rotated)[kNameBufferSize]) {
  if (!FormatRotatedName(logPath, number, rotated, sizeof rotated)) return false;
  if (!FormatCompressionNames(rotated, names)) *names = CompressionNames();
  return true;
}

bool FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// The slot the ring's state file holds; false when there is none or it cannot be read.
bool ReadRingStateFile(const char* statePath, DWORD* slot) {
  ScopedHandle file(CreateFileA(statePath, GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  char text[32];
  DWORD length = 0;
  if (!ReadFile(file.get(), text, sizeof text, &length, nullptr)) return false;
  uint32_t number = 0;
  if (!ParseRingState(text, length, &number)) return false;
  *slot = number;
  return true;
}

// Creates |path| anew with the |length| bytes of |text| on the disk; false, with the last
// error kept, when that failed (the file is then removed again).
bool WriteNewFile(const char* path, const char* text, size_t length) {
  ScopedHandle file(
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  DWORD written = 0;
  if (WriteFile(file.get(), text, static_cast<DWORD>(length), &written, nullptr) &&
      written == length && FlushFileBuffers(file.get())) {
    return true;
  }
  DWORD error = GetLastError();
  file.Close();
  DeleteFileA(path);
  SetLastError(error);
  return false;
}

// Writes the state file whole beside it, then puts it in the old one's place in one step,
// so that a reader finds the old number or the new one, never a piece.
bool ReplaceRingStateFile(const char* logPath, const char* statePath, DWORD slot) {
  char tempPath[kNameBufferSize];
  char text[16];
  size_t length = 0;
  if (!FormatRingTempPath(logPath, tempPath, sizeof tempPath) ||
      !FormatRingState(slot, text, sizeof text, &length)) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return false;
  }
  if (!WriteNewFile(tempPath, text, length)) return false;
  if (MoveFileExA(tempPath, statePath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  DWORD error = GetLastError();
  DeleteFileA(tempPath);
  SetLastError(error);
  return false;
}

// The ring pointer: the state file in the logs directory once there is one, otherwise
// CurrentOverwriteLog, which then only seeds the file.
DWORD ReadRingSlot(const char* service, const char* logPath) {
  char statePath[kNameBufferSize];
  DWORD slot = 0;
  if (FormatRingStatePath(logPath, statePath, sizeof statePath) &&
      ReadRingStateFile(statePath, &slot)) {
    return slot;
  }
  return ReadServiceValue<ServiceValueId::kCurrentOverwriteLog>(service);
}

// Where a store of the ring pointer that failed went: CurrentOverwriteLog or the state file.
struct RingStoreFailure {
  char target[kNameBufferSize] = "";
  DWORD error = NO_ERROR;
};

// Stores the ring pointer where it is kept: in CurrentOverwriteLog while there is no state
// file, in the state file once there is one or once the key refuses the write (an account
// without a right on its service's key). False, with the last error set and |failure| told
// where it went, when neither took it.
// |stateFile|, when given, is what the run knows of the state file (-1: not looked at, 0:
// not there, 1: there) and is kept up to date, so that the run looks at it once.
bool StoreRingSlot(const char* service, const char* logPath, DWORD slot, RingStoreFailure* failure,
                   int* stateFile = nullptr) {
  char statePath[kNameBufferSize];
  bool statePathFits = FormatRingStatePath(logPath, statePath, sizeof statePath);
  bool stored = false;
  const char* target = kRingValue;
  bool stateFileThere = false;
  if (statePathFits) {
    stateFileThere = stateFile != nullptr && *stateFile >= 0 ? *stateFile == 1 : FileExists(statePath);
    if (stateFile != nullptr) *stateFile = stateFileThere ? 1 : 0;
  }
  if (!stateFileThere) {
    stored = StoreRingValue(service, slot);
    if (!stored && (GetLastError() != ERROR_ACCESS_DENIED || !statePathFits)) {
      statePathFits = false;  // nothing more to try
    }
  }
  if (!stored && statePathFits) {
    target = statePath;
    stored = ReplaceRingStateFile(logPath, statePath, slot);
    if (stored && stateFile != nullptr) *stateFile = 1;
  }
  if (stored) return true;
  failure->error = GetLastError();
  CopyIfFits(failure->target, sizeof failure->target, target);
  SetLastError(failure->error);
  return false;
}

void PrintRingWriteFailed() {
  printf("%s failed with error %d\n", kRingValue, static_cast<int>(GetLastError()));
  fflush(stdout);
}

}  // namespace

// What a rotation may use of its run (all null for a rotation on its own): what it knows of
// the log's taken numbers and the ring, and where a failed store of the ring is reported.
struct RotationRun {
  KnownNumbers* numbers = nullptr;
  LogRotation::RunRing* ring = nullptr;
  EventSink* events = nullptr;
};

namespace {

// Stores the ring pointer |slot|; a failure is printed, and reported once per run.
void StoreRing(const char* service, const char* logPath, DWORD slot, const RotationRun& run) {
  RingStoreFailure failure;
  if (StoreRingSlot(service, logPath, slot, &failure,
                    run.ring != nullptr ? &run.ring->stateFile : nullptr)) {
    return;
  }
  PrintRingWriteFailed();
  if (run.ring == nullptr || run.events == nullptr || run.ring->failureReported) return;
  run.ring->failureReported = true;
  ReportRingPointerNotStored(*run.events, failure.target, DecimalText(failure.error).text);
}

// What one rotation knows: the limit, read once for it, and the numbers found taken.
struct RotationSearch {
  const char* logPath;
  DWORD limit;
  TakenSlots* taken;
  DWORD* movedTo;  // where the number the log was moved to goes; may be null
  int otherFailures = 0;
};

enum class SearchEnd { kMoved, kGaveUp, kAllTaken };

// Moves the log to the lowest free number from |first| on that is within the limit and
// whose name fits a path; a number a move finds taken after all counts as taken.
SearchEnd SearchFreeSlot(RotationSearch* search, DWORD first) {
  for (DWORD slot = LowestFreeSlot(*search->taken, first, search->limit); slot != 0;
       slot = LowestFreeSlot(*search->taken, slot + 1, search->limit)) {
    switch (MoveToSlot(search->logPath, slot)) {
      case MoveResult::kMoved:
        AddTakenSlot(search->taken, slot);
        if (search->movedTo != nullptr) *search->movedTo = slot;
        return SearchEnd::kMoved;
      case MoveResult::kSourceMissing:
        return SearchEnd::kGaveUp;
      case MoveResult::kNameTooLong:
        return SearchEnd::kAllTaken;  // every higher number is longer still
      case MoveResult::kTaken:
        AddTakenSlot(search->taken, slot);
        break;
      case MoveResult::kFailed:
        if (++search->otherFailures > kRotationOtherFailuresAllowed) return SearchEnd::kGaveUp;
        break;
    }
  }
  return SearchEnd::kAllTaken;
}

// The slot the ring names. A run reads the stored pointer at its first overwrite and
// writes it back as it was, or its default when there is none; from then on the run's own
// pointer goes on, so that a store that fails cannot hold the ring on one slot. A slot
// whose name would not fit a path counts as no value.
DWORD TakeRingSlot(const char* service, const char* logPath, const RotationRun& run) {
  if (run.ring != nullptr && run.ring->known) return run.ring->next;
  DWORD slot = ReadRingSlot(service, logPath);
  char name[kNameBufferSize];
  if (!FormatRotatedName(logPath, slot, name, sizeof name)) {
    slot = ServiceValueRow(ServiceValueId::kCurrentOverwriteLog).defaultValue;
  }
  StoreRing(service, logPath, slot, run);
  return slot;
}

void DeleteAndSay(const char* name) {
  if (name[0] == '\0' || !DeleteFileA(name)) return;
  printf("deleted file %s", name);
  fflush(stdout);
}

// Deletes the numbered file |slot|, compressed or not, and stores the ring's next slot
// within |limit|.
void FreeSlotWithin(const char* serviceName, DWORD slot, const char* logPath, DWORD limit) {
  char name[kNameBufferSize];
  CompressionNames names;
  if (FormatSlotNames(logPath, slot, &names, name)) {
    DeleteAndSay(name);
    DeleteAndSay(names.compressed);
  }
  StoreRing(serviceName, logPath, NextOverwriteSlot(slot, limit), RotationRun());
}

// Opens the log as a move would (delete access, all sharing) and closes it again.
bool LogCanBeMoved(const char* logPath) {
  ScopedHandle log(CreateFileA(logPath, DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return log.valid();
}

// The local time of the log's last write; false when it is missing or empty.
bool LogLastWriteTime(const char* logPath, LocalClockTime* time) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(logPath, GetFileExInfoStandard, &data)) return false;
  if (data.nFileSizeHigh == 0 && data.nFileSizeLow == 0) return false;
  SYSTEMTIME utc;
  SYSTEMTIME local;
  if (!FileTimeToSystemTime(&data.ftLastWriteTime, &utc) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    return false;
  }
  *time = LocalClockTimeOf(local);
  return true;
}

uint64_t FileTimeValue(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The paths of the numbered files of either log (both in one directory) that
// RetentionExpired finds older than |days| at |now|, from one listing of that directory.
std::vector<std::string> ExpiredRotatedLogs(const char* const (&logPaths)[2], uint64_t now,
                                            uint32_t days) {
  std::vector<std::string> expired;
  const char* lastBackslash = strrchr(logPaths[0], '\\');
  int directoryLength =
      lastBackslash == nullptr ? 0 : static_cast<int>(lastBackslash - logPaths[0] + 1);
  char pattern[kNameBufferSize];
  int length = snprintf(pattern, sizeof pattern, "%.*s*", directoryLength, logPaths[0]);
  if (length < 0 || static_cast<size_t>(length) >= sizeof pattern) return expired;
  WIN32_FIND_DATAA entry;
  ScopedFindHandle search(FindFirstFileExA(pattern, FindExInfoBasic, &entry, FindExSearchNameMatch,
                                           nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (!search.valid()) return expired;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    uint32_t number = 0;
    bool numbered = RotatedNumberOfEntry(logPaths[0], entry.cFileName, &number) ||
                    RotatedNumberOfEntry(logPaths[1], entry.cFileName, &number);
    if (numbered && RetentionExpired(FileTimeValue(entry.ftLastWriteTime), now, days)) {
      expired.push_back(std::string(pattern, static_cast<size_t>(directoryLength)) +
                        entry.cFileName);
    }
  } while (FindNextFileA(search.get(), &entry));
  return expired;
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

// A rotation on its own: one listing, then the lowest free number, or the ring's slot
// freed and moved into.
bool RotateAlone(const char* serviceName, const char* logPath, DWORD* movedTo) {
  char first[kNameBufferSize];
  // Not even the first numbered name fits: the log cannot be rotated and stays in place.
  if (!FormatRotatedName(logPath, 1, first, sizeof first)) return false;
  // A log that is missing, or that another program holds so that it cannot be moved, ends
  // the rotation at once, before any slot is looked at or freed: otherwise every chunk
  // would free one more rotated file for a move that fails.
  if (!LogCanBeMoved(logPath)) return false;
  KnownNumbers known;
  TakeListing(&known, ListRotated(logPath));
  RotationSearch search{logPath,
                        ReadServiceValue<ServiceValueId::kLogFileRotationLimit>(serviceName),
                        &known.taken, movedTo};
  SearchEnd end = SearchFreeSlot(&search, 1);
  if (end != SearchEnd::kAllTaken) return end == SearchEnd::kMoved;

  // Every number is taken: the ring names the one file that is overwritten. The ring is
  // used once per rotation, so a move that keeps failing cannot delete one rotated file
  // after the other.
  RotationRun alone;
  DWORD slot = TakeRingSlot(serviceName, logPath, alone);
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

// The ring's slot overwritten in one move over its rotated file, then its .gz deleted when
// the run knows of one. A failed move deletes nothing: the ring stays where it is while the
// log cannot be moved, and moves past a slot that cannot be replaced.
bool OverwriteRingSlot(const char* serviceName, const char* logPath, DWORD* movedTo, DWORD limit,
                       const RotationRun& run) {
  KnownNumbers& known = *run.numbers;
  DWORD slot = TakeRingSlot(serviceName, logPath, run);
  char rotated[kNameBufferSize];
  CompressionNames names;
  if (!FormatSlotNames(logPath, slot, &names, rotated)) return false;
  bool compressed = SlotTaken(known.compressed, slot);
  bool logThere = SlotTaken(known.taken, slot) && !compressed;
  DWORD next = NextOverwriteSlot(slot, limit);
  // A rotated file the compressor may be reading is deleted first and only moved over
  // once that worked: while it is read (no delete sharing) it cannot go, and the ring
  // moves past it. Any other is replaced in the one move.
  bool owned = NumberOwned(known, slot);
  if (owned) {
    DeleteAndSay(rotated);
    logThere = false;
  }
  if (!MoveFileExA(logPath, rotated, owned ? 0 : MOVEFILE_REPLACE_EXISTING)) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
    if (!LogCanBeMoved(logPath)) return false;
    known.listed = false;  // what is in the way is not what the run thought
    *run.ring = {true, next, run.ring->failureReported, run.ring->stateFile};
    StoreRing(serviceName, logPath, next, run);
    return false;
  }
  if (logThere) {
    printf("deleted file %s", rotated);
    fflush(stdout);
  }
  if (compressed) {
    DeleteAndSay(names.compressed);
    RemoveTakenSlot(&known.compressed, slot);
  }
  AddTakenSlot(&known.taken, slot);
  *run.ring = {true, next, run.ring->failureReported, run.ring->stateFile};
  StoreRing(serviceName, logPath, next, run);
  if (movedTo != nullptr) *movedTo = slot;
  return true;
}

// A run's rotation, from what the run knows: the lowest free number it knows of, or the
// ring's slot overwritten; a listing only when the run knows nothing yet.
bool RotateKnowing(const char* serviceName, const char* logPath, DWORD* movedTo,
                   const RotationRun& run) {
  char first[kNameBufferSize];
  if (!FormatRotatedName(logPath, 1, first, sizeof first)) return false;
  KnownNumbers& known = *run.numbers;
  if (!known.listed) TakeListing(&known, ListRotated(logPath));
  RotationSearch search{logPath,
                        ReadServiceValue<ServiceValueId::kLogFileRotationLimit>(serviceName),
                        &known.taken, movedTo};
  SearchEnd end = SearchFreeSlot(&search, 1);
  if (end != SearchEnd::kAllTaken) return end == SearchEnd::kMoved;
  return OverwriteRingSlot(serviceName, logPath, movedTo, search.limit, run);
}

}  // namespace

bool RotateLogFile(const char* serviceName, const char* logPath, DWORD* movedTo) {
  return RotateAlone(serviceName, logPath, movedTo);
}

void LogRotation::Start(const ServiceContext& context, const char* outLogPath,
                        const char* errLogPath) {
  context_ = &context;
  logPaths_[0] = outLogPath;
  logPaths_[1] = errLogPath;
  minutes_ = ReadServiceStartValue<ServiceValueId::kLogRotationMinutes>(context.serviceName);
  retentionDays_ = ReadServiceStartValue<ServiceValueId::kLogRetentionDays>(context.serviceName);
  Stop();
  {
    std::lock_guard<std::mutex> guard(numbersLock_);
    for (KnownNumbers& numbers : numbers_) numbers = KnownNumbers();
    ring_ = RunRing();
    goneSeen_ = 0;
  }
  {
    std::lock_guard<std::mutex> guard(watchLock_);
    watchRefused_ = false;
    watchStarts_ = 0;
  }
  std::lock_guard<std::mutex> guard(lock_);
  reported_.clear();
}

KnownNumbers* LogRotation::NumbersOf(const char* path, uint32_t* number) {
  for (int log = 0; log < 2; ++log) {
    if (logPaths_[log] == nullptr) continue;
    if (number == nullptr ? strcmp(path, logPaths_[log]) == 0
                          : RotatedNumberOfPath(logPaths_[log], path, number)) {
      return &numbers_[log];
    }
  }
  return nullptr;
}

void LogRotation::Stop() {
  std::lock_guard<std::mutex> guard(watchLock_);
  watch_.Stop();
}

LogRotation::~LogRotation() { Stop(); }

void LogRotation::WatchDirectory() {
  std::lock_guard<std::mutex> guard(watchLock_);
  if (watch_.Watching() || watchRefused_) return;
  const char* logPath = logPaths_[0] != nullptr && logPaths_[0][0] != '\0' ? logPaths_[0] : logPaths_[1];
  if (logPath == nullptr) return;
  const char* lastBackslash = strrchr(logPath, '\\');
  if (lastBackslash == nullptr) return;
  std::string directory(logPath, static_cast<size_t>(lastBackslash - logPath));
  // Armed before the listings that follow, so that nothing done after them is missed.
  bool watching = watch_.Start(directory.c_str(), OnNameChanged, this);
  std::lock_guard<std::mutex> numbersGuard(numbersLock_);
  for (KnownNumbers& numbers : numbers_) numbers.listed = false;
  // One that could not start is not tried again in this run: every rotation lists.
  watchRefused_ = !watching && ++watchStarts_ > kWatchStartsAllowed;
}

void LogRotation::OnNameChanged(void* context, const char* fileName, NameChange change) {
  LogRotation& rotation = *static_cast<LogRotation*>(context);
  std::lock_guard<std::mutex> guard(rotation.numbersLock_);
  for (int log = 0; log < 2; ++log) {
    const char* logPath = rotation.logPaths_[log];
    if (logPath == nullptr) continue;
    KnownNumbers& known = rotation.numbers_[log];
    if (change == NameChange::kUnknown) {
      known.listed = false;
      continue;
    }
    uint32_t number = 0;
    RotatedEntry entry = RotatedEntryOf(logPath, fileName, &number);
    if (entry != RotatedEntry::kLog && entry != RotatedEntry::kCompressed) continue;
    if (change == NameChange::kAppeared) {
      NameAppeared(&known, entry, number);
      continue;
    }
    // Gone: the number is free unless a look finds one of its names (the compressor has
    // made the .gz, the ring has put a log in its place, another name came since). When a
    // rotated log went, whether its .gz is there the run knows already: a .gz that came was
    // told before the log that it replaces went, so only the log's name is looked up.
    ++rotation.goneSeen_;
    char rotated[kNameBufferSize];
    CompressionNames names;
    if (!FormatSlotNames(logPath, number, &names, rotated)) continue;
    bool compressedThere = entry == RotatedEntry::kLog ? SlotTaken(known.compressed, number)
                                                       : FileExists(names.compressed);
    NameGone(&known, number, FileExists(rotated), compressedThere);
  }
}

uint64_t LogRotation::RotatedNamesGoneSeen() {
  std::lock_guard<std::mutex> guard(numbersLock_);
  return goneSeen_;
}

bool LogRotation::Rotate(const char* logPath, DWORD* movedTo) {
  WatchDirectory();
  bool moved = false;
  {
    // The search and its moves hold the lock, so the compressor takes or gives back no
    // number, and no notification changes what the run knows, while a listing is read.
    std::lock_guard<std::mutex> guard(numbersLock_);
    RotationRun run;
    run.numbers = NumbersOf(logPath, nullptr);
    run.ring = &ring_;
    run.events = context_->events;
    moved = run.numbers != nullptr ? RotateKnowing(context_->serviceName, logPath, movedTo, run)
                                   : RotateAlone(context_->serviceName, logPath, movedTo);
    // Without notifications each rotation lists again: names may have been deleted by hand.
    if (run.numbers != nullptr && !watch_.Watching()) run.numbers->listed = false;
  }
  if (moved && retentionDays_ != 0) DeleteExpiredLogs();
  return moved;
}

void LogRotation::CompressionQueued(const char* rotatedPath) {
  std::lock_guard<std::mutex> guard(numbersLock_);
  uint32_t number = 0;
  KnownNumbers* numbers = NumbersOf(rotatedPath, &number);
  if (numbers != nullptr) OwnNumber(numbers, number);
}

void LogRotation::CompressionEnded(const char* rotatedPath, bool compressed) {
  std::lock_guard<std::mutex> guard(numbersLock_);
  uint32_t number = 0;
  KnownNumbers* numbers = NumbersOf(rotatedPath, &number);
  if (numbers == nullptr) return;
  ReleaseNumber(numbers, number);
  if (compressed) NameAppeared(numbers, RotatedEntry::kCompressed, number);
}

bool LogRotation::RotateAtBoundary(const char* logPath, LogLastWrite* last, DWORD* movedTo) {
  if (minutes_ == 0) return false;
  LocalClockTime now = LogRotationClock();
  if (!last->known) {
    last->known = LogLastWriteTime(logPath, &last->time);
    if (!last->known) {
      *last = {true, now};
      return false;
    }
  }
  bool moved = false;
  if (TimeRotationDue(last->time, now, minutes_)) {
    LocalClockTime written;
    if (LogLastWriteTime(logPath, &written)) {
      moved = Rotate(logPath, movedTo);
      // Kept as it was when the move failed: the next write tries again.
      if (!moved) return false;
    }
  }
  last->time = now;
  return moved;
}

void LogRotation::DeleteExpiredLogs() {
  std::lock_guard<std::mutex> guard(lock_);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  bool deleted = false;
  for (const std::string& path :
       ExpiredRotatedLogs(logPaths_, FileTimeValue(now), retentionDays_)) {
    if (DeleteFileA(path.c_str())) {
      deleted = true;
      continue;
    }
    if (GetLastError() == ERROR_FILE_NOT_FOUND) continue;
    DWORD error = GetLastError();
    bool known = false;
    for (const std::string& reported : reported_) known = known || reported == path;
    if (known) continue;
    reported_.push_back(path);
    ReportRotatedLogNotDeleted(*context_->events, context_->serviceName, path.c_str(),
                               DecimalText(error).text);
  }
  if (!deleted) return;
  // The numbers freed are taken lowest first from the next rotation on.
  std::lock_guard<std::mutex> numbersGuard(numbersLock_);
  for (KnownNumbers& numbers : numbers_) numbers.listed = false;
}

void FreeRotationSlot(const char* serviceName, DWORD slot, const char* logPath) {
  FreeSlotWithin(serviceName, slot, logPath,
                 ReadServiceValue<ServiceValueId::kLogFileRotationLimit>(serviceName));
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
