// Compression of rotated logs to gzip ("LogCompressRotated"), on a thread of its own so
// that the copy threads never wait for it. A rotated file <stem>N.log is compressed into
// <stem>N.log.gz.tmp, which is flushed, closed and renamed to <stem>N.log.gz; only then is
// the rotated file deleted, so at every moment the rotated file or a whole .gz holds its
// bytes. The rename never replaces a .gz, which only the ring may free, except at a start
// for a rotated log an earlier run had compressed but not yet deleted. A compression that fails (a full disk, a denied directory) or that the stop cuts
// short deletes its unfinished file and keeps the rotated one; a failure is reported as
// event 0x80010210. What stays uncompressed is compressed at the next service start.
#ifndef ZANDREL_SERVICE_RUNTIME_CAPTURE_LOG_COMPRESSION_H_
#define ZANDREL_SERVICE_RUNTIME_CAPTURE_LOG_COMPRESSION_H_

#include <windows.h>

#include <cstddef>
#include <memory>

#include "service/common/service_context.h"
#include "service/runtime/capture/log_rotation.h"

// How many rotated files may wait for the thread; one more stays uncompressed until the
// next service start.
constexpr size_t kCompressionQueueLength = 4096;

// After the stop's time ran out, how long the thread has to delete its unfinished file.
constexpr DWORD kCompressionCancelWaitMs = 2000;

class LogCompressor {
 public:
  LogCompressor();
  // Stops a thread still running, cutting short what it compresses.
  ~LogCompressor();
  LogCompressor(const LogCompressor&) = delete;
  LogCompressor& operator=(const LogCompressor&) = delete;

  // Starts the thread for one service run of |context|. Its first task is what earlier
  // runs left beside the two logs (LeftoverActionFor): unfinished files are deleted and
  // every rotated log is queued. Called on the supervision thread, before the copy
  // threads start; a thread that cannot be made is reported as event 0x80010210 for each
  // log, and nothing is compressed. |rotation|, when given, is told each rotated file
  // from its queueing until its compression has ended (LogRotation::CompressionQueued).
  void Start(const ServiceContext& context, const char* outLogPath, const char* errLogPath,
             LogRotation* rotation = nullptr);

  // Queues the rotated file |rotatedName| and returns at once; any thread. Ignored
  // before Start and once Stop has begun.
  void Enqueue(const char* rotatedName);

  // Takes no more names and lets the thread compress what is queued for at most |waitMs|;
  // then a compression under way is cut short (its unfinished file deleted, the rotated
  // file kept) and what is still queued stays uncompressed. True when the thread ended
  // within |waitMs| (or never ran). Names queued after it are ignored until the next
  // Start, so a copy thread left running by its own stop may still call Enqueue.
  bool Stop(DWORD waitMs);

  struct Shared;  // what the thread shares with the compressor

 private:
  // Frees what the stopped thread used, or leaves it to a thread still running.
  void LetGo();

  std::unique_ptr<Shared> shared_;
};

#endif  // ZANDREL_SERVICE_RUNTIME_CAPTURE_LOG_COMPRESSION_H_
