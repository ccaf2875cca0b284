#include "service/runtime/capture/log_compression.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "rules/output_capture_rules.h"
#include "rules/scoped_handle.h"
#include "service/common/event_reporting.h"
#include "service/common/text_buffers.h"
#include "service/runtime/capture/gzip_stream.h"
#include "service/runtime/capture/log_compression_rules.h"

namespace {

// What one read of a rotated file takes.
constexpr DWORD kReadSize = 64 * 1024;

// A rotated file to compress; |replace| lets its .gz take the place of one that is there
// (a leftover an earlier run compressed but did not delete).
struct QueuedLog {
  std::string name;
  bool replace = false;
};

}  // namespace

struct LogCompressor::Shared {
  Shared() {
    InitializeSRWLock(&lock);
    InitializeConditionVariable(&wake);
  }
  // Written by Start before the thread starts; read-only while it runs.
  ServiceContext context;
  char logPaths[2][kNameBufferSize] = {};
  // Told what the thread owns (under |lock|); may be null.
  LogRotation* rotation = nullptr;
  // Under |lock|: the queue, whether names are taken, whether the thread is to end.
  SRWLOCK lock;
  CONDITION_VARIABLE wake;
  std::deque<QueuedLog> queue;
  bool accepting = false;
  bool stopping = false;
  // Set once the stop's time ran out: the compression under way ends at its next read.
  std::atomic<bool> cancel{false};
  ScopedHandle thread;
  char buffer[kReadSize];  // the thread's own
};

namespace {

using Shared = LogCompressor::Shared;

// The compressed bytes' way into the unfinished file; keeps the first error.
struct FileSink {
  HANDLE file;
  DWORD error = NO_ERROR;
};

bool WriteToFile(void* context, const char* data, size_t length) {
  FileSink* sink = static_cast<FileSink*>(context);
  while (length > 0) {
    DWORD written = 0;
    if (!WriteFile(sink->file, data, static_cast<DWORD>(length), &written, nullptr) ||
        written == 0) {
      sink->error = GetLastError();
      return false;
    }
    data += written;
    length -= written;
  }
  return true;
}

enum class Outcome { kWhole, kCancelled, kFailed };

// Compresses all of |source| into |sink|'s file, with |origin| in the header. On kFailed,
// |*error| holds the Windows error.
Outcome WriteCompressed(Shared& shared, HANDLE source, const GzipOrigin& origin, FileSink* sink,
                        DWORD* error) {
  GzipStream stream(WriteToFile, sink, origin);
  for (;;) {
    if (shared.cancel.load()) return Outcome::kCancelled;
    DWORD length = 0;
    if (!ReadFile(source, shared.buffer, kReadSize, &length, nullptr)) {
      *error = GetLastError();
      return Outcome::kFailed;
    }
    bool written = length == 0 ? stream.Finish() : stream.Write(shared.buffer, length);
    if (!written) {
      // zlib itself failing (its memory) leaves no Windows error behind.
      *error = sink->error != NO_ERROR ? sink->error : static_cast<DWORD>(ERROR_OUTOFMEMORY);
      return Outcome::kFailed;
    }
    if (length == 0) return Outcome::kWhole;
  }
}

// Flushes and closes the finished file; false with |*error| when either failed, for a
// full disk may show only then.
bool FlushAndClose(ScopedHandle* file, DWORD* error) {
  bool flushed = FlushFileBuffers(file->get()) != FALSE;
  if (!flushed) *error = GetLastError();
  if (!CloseReportingFailure(file) && flushed) {
    *error = GetLastError();
    return false;
  }
  return flushed;
}

void ReportFailed(const Shared& shared, const char* rotatedName, DWORD error) {
  ReportLogCompressionFailed(*shared.context.events, rotatedName, DecimalText(error).text);
}

// No write or delete sharing: the file cannot change or go while it is read. With
// |access| DELETE the handle can delete it at the end.
HANDLE OpenRotated(const char* rotatedName, DWORD access) {
  return CreateFileA(rotatedName, GENERIC_READ | access, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// File times count 100 ns from 1601; the gzip header counts seconds from 1970.
constexpr uint64_t kFileTimeOf1970 = 116444736000000000ull;
constexpr uint64_t kFileTimeTicksPerSecond = 10000000ull;

// The header's time (0, none, when it does not fit 32 bits) and the file's name.
GzipOrigin OriginOf(const char* rotatedName, const FILETIME& lastWrite) {
  GzipOrigin origin;
  uint64_t ticks = (static_cast<uint64_t>(lastWrite.dwHighDateTime) << 32) | lastWrite.dwLowDateTime;
  uint64_t seconds = ticks > kFileTimeOf1970 ? (ticks - kFileTimeOf1970) / kFileTimeTicksPerSecond : 0;
  origin.modified = seconds <= UINT32_MAX ? static_cast<uint32_t>(seconds) : 0;
  const char* lastBackslash = strrchr(rotatedName, '\\');
  origin.name = lastBackslash == nullptr ? rotatedName : lastBackslash + 1;
  return origin;
}

// One rotated file: compressed, renamed into place, and only then deleted. The .gz keeps
// the rotated file's last-write time, so that its age (and LogRetentionDays) goes by when
// the log was written, not by when it was compressed. A file gone
// since it was queued (retention, the operator) is no failure. True once its .gz is in
// place.
bool CompressRotatedLog(Shared& shared, const char* rotatedName, bool replace) {
  CompressionNames names;
  if (!FormatCompressionNames(rotatedName, &names)) return false;
  ScopedHandle source(OpenRotated(rotatedName, DELETE));
  // A reader that does not share deletion: the file is deleted by its name at the end.
  bool deleteByName = !source.valid() && GetLastError() == ERROR_SHARING_VIOLATION;
  if (deleteByName) source.Reset(OpenRotated(rotatedName, 0));
  if (!source.valid()) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      ReportFailed(shared, rotatedName, error);
    }
    return false;
  }
  ScopedHandle target(CreateFileA(names.unfinished, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!target.valid()) {
    ReportFailed(shared, rotatedName, GetLastError());
    return false;
  }
  FILETIME lastWrite = {};
  bool timeKnown = GetFileTime(source.get(), nullptr, nullptr, &lastWrite) != FALSE;
  FileSink sink{target.get()};
  DWORD error = NO_ERROR;
  Outcome outcome = WriteCompressed(
      shared, source.get(), OriginOf(rotatedName, timeKnown ? lastWrite : FILETIME{}), &sink,
      &error);
  // After the last write, which would set the time anew.
  if (outcome == Outcome::kWhole && timeKnown) {
    SetFileTime(target.get(), nullptr, nullptr, &lastWrite);
  }
  bool whole = outcome == Outcome::kWhole && FlushAndClose(&target, &error);
  // A .gz there already that the ring did not free holds a rotated log of its own.
  whole = whole && MoveFileExA(names.unfinished, names.compressed,
                               (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH);
  if (!whole) {
    if (outcome != Outcome::kCancelled && error == NO_ERROR) error = GetLastError();
    target.Close();
    DeleteFileA(names.unfinished);
    if (outcome != Outcome::kCancelled) ReportFailed(shared, rotatedName, error);
    return false;
  }
  // Through the handle, so that it is this file that goes even if the ring has put
  // another under its name since. One that cannot be deleted now is compressed anew at the
  // next start; its .gz is whole already.
  FILE_DISPOSITION_INFO disposition = {TRUE};
  if (!deleteByName) {
    SetFileInformationByHandle(source.get(), FileDispositionInfo, &disposition,
                               sizeof disposition);
  }
  source.Close();
  if (deleteByName) DeleteFileA(rotatedName);
  return true;
}

// Queues |name| unless the queue is full or closed. Its number is the thread's from then
// on, before the thread can take it from the queue.
void Push(Shared& shared, const char* name, bool replace) {
  AcquireSRWLockExclusive(&shared.lock);
  bool queued = shared.accepting && shared.queue.size() < kCompressionQueueLength;
  if (queued) {
    shared.queue.push_back(QueuedLog{name, replace});
    if (shared.rotation != nullptr) shared.rotation->CompressionQueued(name);
  }
  ReleaseSRWLockExclusive(&shared.lock);
  if (queued) WakeConditionVariable(&shared.wake);
}

// Gives the number of |name| back once its compression has ended, |compressed| or not.
void Finished(Shared& shared, const char* name, bool compressed) {
  AcquireSRWLockExclusive(&shared.lock);
  if (shared.rotation != nullptr) shared.rotation->CompressionEnded(name, compressed);
  ReleaseSRWLockExclusive(&shared.lock);
}

// The directory part of |logPath| with its backslash ("" when it has none).
size_t DirectoryLength(const char* logPath) {
  const char* lastBackslash = strrchr(logPath, '\\');
  return lastBackslash == nullptr ? 0 : static_cast<size_t>(lastBackslash - logPath) + 1;
}

// What an earlier run left beside |logPath|: one listing of its rotated names.
void HandleLeftovers(Shared& shared, const char* logPath) {
  char pattern[kNameBufferSize];
  int length =
      snprintf(pattern, sizeof pattern, "%.*s*", static_cast<int>(LogStemLength(logPath)), logPath);
  if (length < 0 || static_cast<size_t>(length) >= sizeof pattern) return;
  WIN32_FIND_DATAA entry;
  ScopedFindHandle search(FindFirstFileExA(pattern, FindExInfoBasic, &entry, FindExSearchNameMatch,
                                           nullptr, 0));
  if (!search.valid()) return;
  size_t directory = DirectoryLength(logPath);
  do {
    uint32_t number = 0;
    LeftoverAction action = LeftoverActionFor(RotatedEntryOf(logPath, entry.cFileName, &number));
    if (action == LeftoverAction::kKeep) continue;
    char path[kNameBufferSize];
    int pathLength = snprintf(path, sizeof path, "%.*s%s", static_cast<int>(directory), logPath,
                              entry.cFileName);
    if (pathLength < 0 || static_cast<size_t>(pathLength) >= sizeof path) continue;
    if (action == LeftoverAction::kDelete) {
      DeleteFileA(path);
    } else {
      Push(shared, path, true);
    }
  } while (FindNextFileA(search.get(), &entry));
}

// The next queued name; false once the thread is to end.
bool NextName(Shared& shared, QueuedLog* name) {
  AcquireSRWLockExclusive(&shared.lock);
  while (shared.queue.empty() && !shared.stopping) {
    SleepConditionVariableSRW(&shared.wake, &shared.lock, INFINITE, 0);
  }
  bool next = !shared.queue.empty() && !shared.cancel.load();
  if (next) {
    *name = std::move(shared.queue.front());
    shared.queue.pop_front();
  }
  ReleaseSRWLockExclusive(&shared.lock);
  return next;
}

DWORD WINAPI CompressionThread(LPVOID parameter) {
  Shared& shared = *static_cast<Shared*>(parameter);
  for (const char* logPath : shared.logPaths) {
    if (logPath[0] != '\0') HandleLeftovers(shared, logPath);
  }
  QueuedLog next;
  while (NextName(shared, &next)) {
    bool compressed = CompressRotatedLog(shared, next.name.c_str(), next.replace);
    Finished(shared, next.name.c_str(), compressed);
  }
  return 0;
}

}  // namespace

LogCompressor::LogCompressor() = default;

LogCompressor::~LogCompressor() {
  Stop(0);
  LetGo();
}

void LogCompressor::LetGo() {
  if (shared_ == nullptr) return;
  // A thread stuck in a write even after the stop keeps what it uses until the process
  // ends; its unfinished file is deleted at the next start.
  if (shared_->thread.valid() && WaitForSingleObject(shared_->thread.get(), 0) == WAIT_TIMEOUT) {
    shared_.release();
  }
  shared_.reset();
}

void LogCompressor::Start(const ServiceContext& context, const char* outLogPath,
                          const char* errLogPath, LogRotation* rotation) {
  Stop(0);
  LetGo();
  shared_.reset(new Shared);
  Shared& shared = *shared_;
  shared.context = context;
  CopyIfFits(shared.logPaths[0], sizeof shared.logPaths[0], outLogPath);
  CopyIfFits(shared.logPaths[1], sizeof shared.logPaths[1], errLogPath);
  shared.rotation = rotation;
  shared.accepting = true;
  shared.thread.Reset(CreateThread(nullptr, 0, CompressionThread, &shared, 0, nullptr));
  if (shared.thread.valid()) return;
  shared.accepting = false;
  DecimalText error(GetLastError());
  for (const char* logPath : shared.logPaths) {
    if (logPath[0] != '\0') ReportLogCompressionFailed(*context.events, logPath, error.text);
  }
}

void LogCompressor::Enqueue(const char* rotatedName) {
  if (shared_ != nullptr) Push(*shared_, rotatedName, false);
}

bool LogCompressor::Stop(DWORD waitMs) {
  if (shared_ == nullptr) return true;
  Shared& shared = *shared_;
  AcquireSRWLockExclusive(&shared.lock);
  shared.accepting = false;
  shared.stopping = true;
  ReleaseSRWLockExclusive(&shared.lock);
  WakeAllConditionVariable(&shared.wake);
  if (!shared.thread.valid()) return true;
  if (WaitForSingleObject(shared.thread.get(), waitMs) == WAIT_OBJECT_0) return true;
  shared.cancel.store(true);
  WakeAllConditionVariable(&shared.wake);
  if (WaitForSingleObject(shared.thread.get(), kCompressionCancelWaitMs) != WAIT_OBJECT_0) {
    // A thread stuck in a write may outlive the run's rotation: it tells it nothing more.
    AcquireSRWLockExclusive(&shared.lock);
    shared.rotation = nullptr;
    ReleaseSRWLockExclusive(&shared.lock);
  }
  return false;
}
