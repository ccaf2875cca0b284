/*
 * Works out log paths, rotation slots and the byte counts by which captured output is read and
 * appended. Nothing is kept between calls: sizes, limits and the stop state come in as arguments,
 * and text goes into the caller's buffer. BytesForOneAppend lets an append cross the limit by at
 * most one chunk, and LogNeedsRotation then finds the log past it.
 */
#include "service/runtime/output_capture_rules.h"

#include <cstdio>
#include <cstring>

#include "service/common/module_names.h"
#include "service/common/setting_rules.h"

namespace {

// snprintf's result as "it all fitted".
bool Fitted(int length, size_t size) { return length >= 0 && static_cast<size_t>(length) < size; }

}  // namespace

bool LogRootFromModulePath(const char* modulePath, char* root, size_t size) {
  if (size == 0) return false;
  root[0] = '\0';
  PathPieces pieces = SplitWindowsPath(modulePath);
  size_t directoryLength = pieces.directoryLength;
  // Without this the cut at the last backslash would remove just the trailing one and give
  // C:\app\bin instead of C:\app.
  if (directoryLength > 0 && pieces.directory[directoryLength - 1] == '\\') --directoryLength;
  size_t length = pieces.driveLength + directoryLength;
  if (length >= size) return false;
  memcpy(root, pieces.drive, pieces.driveLength);
  memcpy(root + pieces.driveLength, pieces.directory, directoryLength);
  root[length] = '\0';
  char* lastBackslash = strrchr(root, '\\');
  if (lastBackslash == nullptr) {
    root[0] = '\0';
  } else {
    *lastBackslash = '\0';
  }
  return true;
}

bool FormatLogPath(const char* root, const char* baseName, CaptureStream stream, char* path,
                   size_t size) {
  const char* suffix = stream == CaptureStream::kOutput ? "out" : "err";
  int length = snprintf(path, size, "%s\\logs\\%s-%s.log", root, baseName, suffix);
  return Fitted(length, size);
}

size_t LogStemLength(const char* logPath) {
  const char* lastBackslash = strrchr(logPath, '\\');
  const char* fileName = lastBackslash == nullptr ? logPath : lastBackslash + 1;
  const char* dot = strrchr(fileName, '.');
  return dot == nullptr ? strlen(logPath) : static_cast<size_t>(dot - logPath);
}

bool FormatRotatedName(const char* logPath, uint32_t number, char* name, size_t size) {
  int length = snprintf(name, size, "%.*s%lu.log", static_cast<int>(LogStemLength(logPath)),
                        logPath, static_cast<unsigned long>(number));
  return Fitted(length, size);
}

// With a limit of 5, slot 4 gives 5, while 5, 9 and 0 all give 1.
uint32_t NextOverwriteSlot(uint32_t slot, uint32_t limit) { return slot < limit ? slot + 1 : 1; }

uint32_t RingSlot(bool storedRead, uint32_t stored) { return storedRead ? stored : 1; }

bool LogNeedsRotation(bool sizeRemembered, uint64_t size, uint32_t limitKilobytes) {
  // The limit itself still fits: at 200 KB, 204800 bytes stay and 204801 call for a rotation.
  return sizeRemembered && size > static_cast<uint64_t>(limitKilobytes) * 1024u;
}

bool LogMayNeedRotation(bool sizeRemembered, uint64_t size) {
  return LogNeedsRotation(sizeRemembered, size, kSmallestLogFileSize);
}

ChunkAction ClassifyChunk(bool readSucceeded, size_t length, const char* data, bool stopping) {
  if (!readSucceeded || length == 0) return ChunkAction::kNothing;
  if (stopping && length == 1 && data[0] == ' ') return ChunkAction::kMaybeWakeUp;
  return ChunkAction::kWrite;
}

size_t NextBatchRead(size_t gathered, uint64_t available, bool stopping) {
  // A batch grows by whole chunks and ends with the first partial one. With 10000 bytes waiting
  // and room enough, the calls give 8192, then 1808, then 0 because 10000 is no multiple of 4096.
  if (gathered % kCaptureChunkSize != 0 || gathered >= kCaptureBatchSize || available == 0) {
    return 0;
  }
  // ClassifyChunk knows the wake-up byte only as a read of length 1, so it must not join a batch.
  if (stopping && available == 1) return 0;
  if (available < kCaptureChunkSize) return static_cast<size_t>(available);
  uint64_t wholeChunks = available - available % kCaptureChunkSize;
  size_t room = kCaptureBatchSize - gathered;
  return wholeChunks < room ? static_cast<size_t>(wholeChunks) : room;
}

size_t BytesForOneAppend(uint64_t logSize, size_t batchBytes, uint32_t limitKilobytes) {
  uint64_t limit = static_cast<uint64_t>(limitKilobytes) * 1024u;
  if (logSize + batchBytes <= limit) return batchBytes;
  // The first boundary past the limit; a log already past it takes one chunk.
  uint64_t room = logSize < limit ? limit - logSize : 0;
  // With 200000 bytes logged, a 200 KB limit and a batch of 16384, the room is 4800 and this gives
  // 8192, so the log ends at 208192, just past the limit.
  uint64_t upToBoundary = (room / kCaptureChunkSize + 1) * kCaptureChunkSize;
  return upToBoundary < batchBytes ? static_cast<size_t>(upToBoundary) : batchBytes;
}

size_t FirstCreatableDirectoryOffset(const char* path) {
  size_t length = strlen(path);
  if (length >= 2 && path[0] == '\\' && path[1] == '\\') {
    // Past the server's name and the share's name.
    const char* serverEnd = strchr(path + 2, '\\');
    if (serverEnd == nullptr) return length;
    const char* shareEnd = strchr(serverEnd + 1, '\\');
    if (shareEnd == nullptr) return length;
    // For \\srv\share\logs\a.log this is 12, the offset of logs.
    return static_cast<size_t>(shareEnd - path) + 1;
  }
  return length < 3 ? length : 3;
}
