/*
 * Collects a reader's pieces through a fixed buffer, checking the size before each append.
 */
#include "service/runtime/probe/whole_text.h"

bool ReadWholeText(const PieceReader& read, size_t limit, std::string* text) {
  char buffer[4096];
  size_t got = 0;
  while (read(buffer, sizeof buffer, &got)) {
    if (got == 0) return true;
    // Text held before the call counts too; exactly |limit| bytes still pass.
    if (text->size() + got > limit) return false;
    text->append(buffer, got);
  }
  return false;
}
