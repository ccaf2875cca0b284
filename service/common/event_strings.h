// The insertion strings of one event as the event log receives them. Pure.
#ifndef ZANDREL_SERVICE_COMMON_EVENT_STRINGS_H_
#define ZANDREL_SERVICE_COMMON_EVENT_STRINGS_H_

// An event carries at most this many insertion strings; further ones are dropped.
constexpr int kMaxEventStrings = 10;

// Written in place of a missing (null) insertion string.
extern const char kNotSpecified[];

// Copies the first min(count, kMaxEventStrings) of |strings| into |out| (room for
// kMaxEventStrings), replacing null by kNotSpecified; returns how many were copied.
int CapEventStrings(int count, const char* const* strings, const char** out);

#endif  // ZANDREL_SERVICE_COMMON_EVENT_STRINGS_H_
