// Writes the marked output pattern (MakeOutputChunk, a sequence from 0 per stream) to two
// handles with WriteFile, the streams taking turns in pieces of |chunk| bytes: what the
// test server's output option and the capture's pattern writer both send, so a reader can
// check the order and the completeness of each stream.
#ifndef ZANDREL_TESTSUPPORT_JVM_OUTPUT_PATTERN_H_
#define ZANDREL_TESTSUPPORT_JVM_OUTPUT_PATTERN_H_

#include <windows.h>

#include <cstdint>

// |bytes| for standard output ([0]) and standard error ([1]). A stream whose write fails
// or falls short stops there (its reader is gone; nothing more can arrive) and gets its
// |failed| flag; the other goes on. True when every byte of both was written.
bool WriteOutputPattern(const HANDLE handles[2], const uint64_t bytes[2], uint64_t chunk,
                        bool failed[2]);

#endif  // ZANDREL_TESTSUPPORT_JVM_OUTPUT_PATTERN_H_
