// zandrel_capture_bursty_writer BURSTS BURST_BYTES PAUSE_MS RESULT_FILE: writes the test
// runtime's marked output pattern (MakeOutputChunk, pieces of 4096 bytes) to standard
// output with WriteFile in BURSTS bursts of BURST_BYTES (a multiple of 4096), PAUSE_MS
// apart, as a server that dumps a batch of stack traces now and then. Stores in
// RESULT_FILE how long it was blocked in its writes, in microseconds, summed over every
// write. Exits with 0 when every byte was written, 1 when a write failed, 2 on bad
// arguments.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testsupport/jvm/vm_options.h"

namespace {

constexpr uint64_t kPiece = 4096;

int64_t Ticks() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  uint64_t bursts = strtoull(argv[1], nullptr, 10);
  uint64_t burstBytes = strtoull(argv[2], nullptr, 10);
  DWORD pauseMs = static_cast<DWORD>(strtoul(argv[3], nullptr, 10));
  if (bursts == 0 || burstBytes == 0 || burstBytes % kPiece != 0) return 2;
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  // Made before the writes, so that making them is not counted as blocked.
  std::string pieces;
  for (uint64_t sequence = 0; pieces.size() < bursts * burstBytes; ++sequence) {
    pieces += MakeOutputChunk(sequence, kPiece);
  }
  int64_t blocked = 0;
  uint64_t at = 0;
  for (uint64_t burst = 0; burst < bursts; ++burst) {
    if (burst > 0) Sleep(pauseMs);
    for (uint64_t end = at + burstBytes; at < end; at += kPiece) {
      DWORD written = 0;
      int64_t before = Ticks();
      BOOL ok = WriteFile(out, pieces.data() + at, static_cast<DWORD>(kPiece), &written, nullptr);
      blocked += Ticks() - before;
      if (!ok || written != kPiece) return 1;
    }
  }
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  FILE* result = fopen(argv[4], "w");
  if (result == nullptr) return 1;
  fprintf(result, "%lld\n", static_cast<long long>(blocked * 1000000 / frequency.QuadPart));
  return fclose(result) == 0 ? 0 : 1;
}
