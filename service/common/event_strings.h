// The insertion strings of one event as the event log receives them, and as console mode
// prints them in the event's console line. Pure.
#ifndef ZANDREL_SERVICE_COMMON_EVENT_STRINGS_H_
#define ZANDREL_SERVICE_COMMON_EVENT_STRINGS_H_

#include <string>

// An event carries at most this many insertion strings; further ones are dropped.
constexpr int kMaxEventStrings = 10;

// Written in place of a missing (null) insertion string.
extern const char kNotSpecified[];

// Copies the first min(count, kMaxEventStrings) of |strings| into |out| (room for
// kMaxEventStrings), replacing null by kNotSpecified; returns how many were copied.
int CapEventStrings(int count, const char* const* strings, const char** out);

// |pattern| (an event's console line) with each %1, %2, ... (one or two digits, as in the
// message file) replaced by that one of the |count| |strings|, a null one by
// kNotSpecified. A percent sign that names no string stays as it is.
std::string FormatEventLine(const char* pattern, const char* const* strings, int count);

#endif  // ZANDREL_SERVICE_COMMON_EVENT_STRINGS_H_
