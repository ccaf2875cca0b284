// zandrel_capture_pattern_writer OUT_BYTES ERR_BYTES [CHUNK]: writes the test runtime's
// marked output pattern (MakeOutputChunk, sequence from 0 per stream, pieces of CHUNK
// bytes, default 4096) to standard output and standard error with WriteFile, the two
// streams taking turns, as the test server does. Exits with 0 when every byte was
// written, 1 when a write failed.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "testsupport/jvm/vm_options.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  uint64_t left[2] = {strtoull(argv[1], nullptr, 10), strtoull(argv[2], nullptr, 10)};
  uint64_t chunk = argc > 3 ? strtoull(argv[3], nullptr, 10) : 4096;
  if (chunk == 0) return 2;
  HANDLE handles[2] = {GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE)};
  uint64_t sequence[2] = {0, 0};
  while (left[0] > 0 || left[1] > 0) {
    for (int s = 0; s < 2; ++s) {
      if (left[s] == 0) continue;
      uint64_t size = left[s] < chunk ? left[s] : chunk;
      std::string piece = MakeOutputChunk(sequence[s]++, size);
      left[s] -= size;
      DWORD written = 0;
      if (!WriteFile(handles[s], piece.data(), static_cast<DWORD>(piece.size()), &written,
                     nullptr) ||
          written != piece.size()) {
        return 1;
      }
    }
  }
  return 0;
}
