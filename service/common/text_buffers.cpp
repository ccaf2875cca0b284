/*
 * Copies texts into fixed buffers whose size counts the terminator.
 */
#include "service/common/text_buffers.h"

#include <cstdio>

#include <cstring>

bool FitsBuffer(const char* text, size_t size) {
  if (text == nullptr) text = "";
  // strnlen stops at size, so a long text is not read further; size 0 fits nothing, not even an
  // empty text.
  return size > 0 && strnlen(text, size) < size;
}

bool CopyIfFits(char* buffer, size_t size, const char* text) {
  if (!FitsBuffer(text, size)) return false;
  if (text == nullptr) text = "";
  memcpy(buffer, text, strlen(text) + 1);
  return true;
}

bool CopyTruncating(char* buffer, size_t size, const char* text) {
  if (size == 0) return false;
  if (text == nullptr) text = "";
  size_t length = strnlen(text, size);
  bool fits = length < size;
  // Keeps the last byte for the terminator: size 4 takes 3 characters of "abcdef".
  if (!fits) length = size - 1;
  memcpy(buffer, text, length);
  buffer[length] = '\0';
  return fits;
}

DecimalText::DecimalText(uint64_t number) {
  snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(number));
}
