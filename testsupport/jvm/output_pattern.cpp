#include "testsupport/jvm/output_pattern.h"

#include <string>

#include "testsupport/jvm/vm_options.h"

bool WriteOutputPattern(const HANDLE handles[2], const uint64_t bytes[2], uint64_t chunk,
                        bool failed[2]) {
  uint64_t sequence[2] = {0, 0};
  uint64_t left[2] = {bytes[0], bytes[1]};
  failed[0] = failed[1] = false;
  while (left[0] > 0 || left[1] > 0) {
    for (int s = 0; s < 2; ++s) {
      if (left[s] == 0) continue;
      uint64_t size = left[s] < chunk ? left[s] : chunk;
      std::string piece = MakeOutputChunk(sequence[s]++, size);
      left[s] -= size;
      DWORD written = 0;
      if (handles[s] == nullptr || handles[s] == INVALID_HANDLE_VALUE ||
          !WriteFile(handles[s], piece.data(), static_cast<DWORD>(piece.size()), &written,
                     nullptr) ||
          written != piece.size()) {
        left[s] = 0;
        failed[s] = true;
      }
    }
  }
  return !failed[0] && !failed[1];
}
