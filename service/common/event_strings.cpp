/*
 * Bounds an event's insertion strings and puts them into its console line; both functions write
 * kNotSpecified for null.
 */
#include "service/common/event_strings.h"

const char kNotSpecified[] = "Not Specified";

int CapEventStrings(int count, const char* const* strings, const char** out) {
  if (count < 0) count = 0;
  if (count > kMaxEventStrings) count = kMaxEventStrings;
  for (int i = 0; i < count; ++i) out[i] = strings[i] != nullptr ? strings[i] : kNotSpecified;
  return count;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string FormatEventLine(const char* pattern, const char* const* strings, int count) {
  std::string line;
  for (const char* at = pattern; *at != '\0';) {
    int number = 0;
    int digits = 0;
    if (*at == '%') {
      while (digits < 2 && IsDigit(at[1 + digits])) number = number * 10 + (at[1 + digits++] - '0');
    }
    // A number outside 1 to |count| copies just the percent sign, and its digits follow as
    // ordinary text: with nine strings %10 stays %10, while with eleven %100 gives the tenth
    // string and then 0.
    if (digits == 0 || number < 1 || number > count) {
      line += *at++;
      continue;
    }
    const char* text = strings[number - 1];
    line += text != nullptr ? text : kNotSpecified;
    at += 1 + digits;
  }
  return line;
}
