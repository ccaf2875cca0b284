/*
 * Steps over the length-prefixed texts of one block until it reaches the wanted one.
 */
#include "service/common/string_table.h"

bool FindStringTableText(const uint16_t* block, size_t words, uint32_t id, size_t* start,
                         size_t* length) {
  size_t at = 0;
  for (uint32_t index = 0; index < id % 16; ++index) {
    if (at >= words) return false;
    size_t skipped = block[at];
    // The check above keeps at below words, so this subtraction cannot wrap.
    if (skipped > words - at - 1) return false;
    at += 1 + skipped;
  }
  if (at >= words) return false;
  size_t found = block[at];
  if (found > words - at - 1) return false;
  *start = at + 1;
  *length = found;
  return true;
}
