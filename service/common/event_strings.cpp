#include "service/common/event_strings.h"

const char kNotSpecified[] = "Not Specified";

int CapEventStrings(int count, const char* const* strings, const char** out) {
  if (count < 0) count = 0;
  if (count > kMaxEventStrings) count = kMaxEventStrings;
  for (int i = 0; i < count; ++i) out[i] = strings[i] != nullptr ? strings[i] : kNotSpecified;
  return count;
}
