// The output capture's decisions: where the logs go, how rotated files are named, the
// overwrite ring, when a log is rotated and which chunks are written. Pure; no system
// headers, so the native build tests them with the sanitizers too.
#ifndef ZANDREL_SERVICE_RUNTIME_OUTPUT_CAPTURE_RULES_H_
#define ZANDREL_SERVICE_RUNTIME_OUTPUT_CAPTURE_RULES_H_

#include <cstddef>
#include <cstdint>

// What one read from a pipe may carry at most: the copy threads' buffer.
constexpr size_t kCaptureChunkSize = 4096;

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

// Length of the stem of |logPath|: everything before the last "." of its file name (the
// part after the last backslash), or the whole path when the file name has none.
size_t LogStemLength(const char* logPath);

// Rotated file |number|: the stem, the number in decimal, ".log". False when it would not
// fit |size| (nothing usable is left in |name| then).
bool FormatRotatedName(const char* logPath, uint32_t number, char* name, size_t size);

// The ring pointer stored after slot |slot| was freed: the next slot, or 1 after the last
// slot and after any value outside 1 to |limit|.
uint32_t NextOverwriteSlot(uint32_t slot, uint32_t limit);

// The slot the ring names for a rotation: the stored value when it could be read (used
// unchanged, also outside 1 to the limit), else 1.
uint32_t RingSlot(bool storedRead, uint32_t stored);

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

// Where the search for directories to create begins in the absolute path |path|: after
// "C:\", or for a UNC path after "\\server\share\", which cannot be created. The length
// of |path| when there is nothing to create.
size_t FirstCreatableDirectoryOffset(const char* path);

#endif  // ZANDREL_SERVICE_RUNTIME_OUTPUT_CAPTURE_RULES_H_
