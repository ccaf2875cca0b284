// The output capture's decisions: where the logs go, how rotated files are named, the
// overwrite ring, when a log is rotated, which chunks are written and how they are gathered
// into appends. Pure; no system headers, so the native build tests them with the
// sanitizers too.
#ifndef ZANDREL_RULES_OUTPUT_CAPTURE_RULES_H_
#define ZANDREL_RULES_OUTPUT_CAPTURE_RULES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What one read from a pipe may carry at most: a chunk.
constexpr size_t kCaptureChunkSize = 4096;

// Most bytes gathered for one append of the log: what a capture pipe holds.
constexpr size_t kCaptureBatchSize = 16 * kCaptureChunkSize;

// The buffer of each capture pipe (the system's default under Wine is one chunk): a burst
// of output goes on into the pipe while the copy thread appends the last batch.
constexpr uint32_t kCapturePipeSize = kCaptureBatchSize;

// The two captured streams, in pipe order.
enum class CaptureStream { kOutput = 0, kError = 1 };

// The parent of the directory that holds the service wrapper: |modulePath| split into
// drive and directory, one trailing backslash dropped, cut at the last backslash. So
// C:\app\bin\zandrelsvc.exe gives C:\app, and C:\zandrelsvc.exe gives "" (the root of the
// current drive then holds the logs). False, with |root| empty, when it does not fit |size|.
bool LogRootFromModulePath(const char* modulePath, char* root, size_t size);

// "<root>\logs\<baseName>-out.log" or "...-err.log". False when the path would not fit
// |size|; |path| then holds as much of it as fits (for reports), always terminated.
bool FormatLogPath(const char* root, const char* baseName, CaptureStream stream, char* path,
                   size_t size);

// "<directory>\<baseName>-out.log" or "...-err.log", for a LogDirectory (one trailing
// backslash of |directory| dropped). As FormatLogPath when it does not fit.
bool FormatLogPathIn(const char* directory, const char* baseName, CaptureStream stream,
                     char* path, size_t size);

// Whether |path| is absolute as LogDirectory must be: a drive, a colon and a backslash
// ("D:\logs"), or a UNC path ("\server\share\logs").
bool IsAbsoluteDirectory(const char* path);

// The directory of a service's logs, its ring state file and its status file:
// |configured| (LogDirectory's first string) when it IsAbsoluteDirectory, else
// "<root>\logs". One trailing backslash of |configured| is dropped.
std::string ServiceLogDirectory(const std::string& configured, const std::string& root);

// Length of the stem of |logPath|: everything before the last "." of its file name (the
// part after the last backslash), or the whole path when the file name has none.
size_t LogStemLength(const char* logPath);

// Rotated file |number|: the stem, the number in decimal, ".log". False when it would not
// fit |size| (nothing usable is left in |name| then).
bool FormatRotatedName(const char* logPath, uint32_t number, char* name, size_t size);

// What a compressed rotated file appends to the rotated name, and what its compression
// writes to until the file is whole.
constexpr char kCompressedSuffix[] = ".gz";
constexpr char kUnfinishedSuffix[] = ".gz.tmp";

// What a directory entry |fileName| is among the rotated files of |logPath|: the
// file-name part of the stem, a number in decimal as FormatRotatedName writes it (no sign,
// no leading zero), then ".log" (a rotated log), ".log.gz" (a compressed one) or
// ".log.gz.tmp" (a compression not finished), letters compared without regard to case as
// the file system compares them. |number| is set unless kNone.
enum class RotatedEntry { kNone, kLog, kCompressed, kUnfinished };
RotatedEntry RotatedEntryOf(const char* logPath, const char* fileName, uint32_t* number);

// The number a directory entry takes among the rotated files of |logPath|: true with
// |number| for a rotated log and for a compressed one, so that either name takes it.
bool RotatedNumberOfEntry(const char* logPath, const char* fileName, uint32_t* number);

// The number of |rotatedPath| when it is a rotated log (<stem>N.log, not compressed) of
// |logPath| in the same directory; false for anything else.
bool RotatedNumberOfPath(const char* logPath, const char* rotatedPath, uint32_t* number);

// The rotated numbers of one log found taken: from one listing of its directory, and those
// a move found taken since. Sorted, each once.
struct TakenSlots {
  std::vector<uint32_t> numbers;
};

// The slots of the numbers a listing found, in any order and maybe repeated.
TakenSlots TakenSlotsOf(std::vector<uint32_t> listed);

// Records |number| as taken.
void AddTakenSlot(TakenSlots* taken, uint32_t number);

// Records |number| as free.
void RemoveTakenSlot(TakenSlots* taken, uint32_t number);

// Whether rotated file |number| is taken: the one question every search asks.
bool SlotTaken(const TakenSlots& taken, uint32_t number);

// The lowest number from |from| to |limit| that is not taken; 0 when there is none (and
// for a |from| of 0, a counter that wrapped around past every limit).
uint32_t LowestFreeSlot(const TakenSlots& taken, uint32_t from, uint32_t limit);

// The ring pointer stored after slot |slot| was freed: the next slot, or 1 after the last
// slot and after any value outside 1 to |limit|.
uint32_t NextOverwriteSlot(uint32_t slot, uint32_t limit);

// True when a remembered log size has grown past |limitKilobytes| (computed without
// overflow for any 32-bit limit).
bool LogNeedsRotation(bool sizeRemembered, uint64_t size, uint32_t limitKilobytes);

// False while no "LogFileSize" could call for a rotation: the setting is never read as less
// than 200 KB, so a log of at most that much needs no look at it.
bool LogMayNeedRotation(bool sizeRemembered, uint64_t size);

// What to do with one read. A failed or empty read writes nothing. While the capture is
// being stopped a lone blank may be the wake-up byte of the stop and needs a closer look;
// at any other time every byte the launcher wrote is written, a lone blank included.
enum class ChunkAction { kNothing, kWrite, kMaybeWakeUp };
ChunkAction ClassifyChunk(bool readSucceeded, size_t length, const char* data, bool stopping);

// How many bytes the copy thread reads next into the batch it gathers, which holds
// |gathered| bytes (at least the first read's), while the pipe holds |available|; 0 ends
// the batch. A batch is a run of whole chunks, the last one maybe shorter: it goes on only
// while it ends on a chunk boundary, so a first read that did not fill the buffer found the
// pipe empty and its chunk is written at once. It takes what is there in whole chunks, a
// shorter piece only as its last, up to kCaptureBatchSize, and never waits for data. While
// the capture is being stopped a lone byte is left for a read of its own, as it may be the
// stop's wake-up blank.
size_t NextBatchRead(size_t gathered, uint64_t available, bool stopping);

// How many of |batchBytes| gathered bytes one append takes when the log holds |logSize|
// bytes: all of them, unless they carry the log past |limitKilobytes|; then those up to the
// first chunk boundary (of the batch's chunks of kCaptureChunkSize) that does. So a batch
// passes the limit by no more than a single chunk would, and the log is rotated after the
// same chunk as when each chunk had an append of its own.
size_t BytesForOneAppend(uint64_t logSize, size_t batchBytes, uint32_t limitKilobytes);

// Where the search for directories to create begins in the absolute path |path|: after
// "C:\", or for a UNC path after "\\server\share\", which cannot be created. The length
// of |path| when there is nothing to create.
size_t FirstCreatableDirectoryOffset(const char* path);

#endif  // ZANDREL_RULES_OUTPUT_CAPTURE_RULES_H_
