// The program's own string-table texts, read through the kernel's resource functions. The
// user-interface library that also offers this read is not loaded by the wrapper: a console
// program that loads it no longer receives the log-off and shutdown control events, which
// is how a container engine asks its entrypoint to stop.
#ifndef ZANDREL_SERVICE_COMMON_STRING_TABLE_H_
#define ZANDREL_SERVICE_COMMON_STRING_TABLE_H_

#include <cstddef>
#include <cstdint>

// A string table's resources hold 16 texts each: text |id| is in block id / 16 + 1.
constexpr uint32_t StringTableBlockOf(uint32_t id) { return id / 16 + 1; }

// Finds text |id| in one block of |words| UTF-16 words (each text its length, then that
// many words). True with where it starts and its length in words, which is 0 for a text
// the table does not hold; false when the block is cut short.
bool FindStringTableText(const uint16_t* block, size_t words, uint32_t id, size_t* start,
                         size_t* length);

#endif  // ZANDREL_SERVICE_COMMON_STRING_TABLE_H_
