// zandrel_capture_pattern_writer OUT_BYTES ERR_BYTES [CHUNK]: writes the test runtime's
// marked output pattern (MakeOutputChunk, sequence from 0 per stream, pieces of CHUNK
// bytes, default 4096) to standard output and standard error with WriteFile, the two
// streams taking turns, as the test server does. Exits with 0 when every byte was
// written, 1 when a write failed (the other stream is still written to its end).
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "testsupport/jvm/output_pattern.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  uint64_t left[2] = {strtoull(argv[1], nullptr, 10), strtoull(argv[2], nullptr, 10)};
  uint64_t chunk = argc > 3 ? strtoull(argv[3], nullptr, 10) : 4096;
  if (chunk == 0) return 2;
  const HANDLE handles[2] = {GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE)};
  bool failed[2];
  return WriteOutputPattern(handles, left, chunk, failed) ? 0 : 1;
}
