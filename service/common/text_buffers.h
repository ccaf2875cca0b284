// Bounded copies into the service wrapper's fixed character buffers. Pure; no system
// headers, so the native build tests it too.
#ifndef ZANDREL_SERVICE_COMMON_TEXT_BUFFERS_H_
#define ZANDREL_SERVICE_COMMON_TEXT_BUFFERS_H_

#include <cstddef>
#include <cstdint>

// One Windows path (MAX_PATH): the size of every name and path buffer of the service
// wrapper. A text fits when it has at most kNameBufferSize - 1 characters.
constexpr size_t kNameBufferSize = 260;

// True when |text| (null counts as empty) fits a buffer of |size| bytes with its
// terminator.
bool FitsBuffer(const char* text, size_t size);

// Copies |text| (null counts as empty) into |buffer| of |size| bytes when it fits and
// returns true. When it does not fit, |buffer| is left unchanged and the result is false:
// a name that was cut short could name a different service.
bool CopyIfFits(char* buffer, size_t size, const char* text);

// Copies as much of |text| as fits, always terminating |buffer| (when |size| > 0). True
// when nothing was cut off.
bool CopyTruncating(char* buffer, size_t size, const char* text);

// |number| in decimal, for an event's insertion strings: DecimalText(42).text is "42".
struct DecimalText {
  explicit DecimalText(uint64_t number);
  char text[24];  // room for the largest 64-bit number
};

#endif  // ZANDREL_SERVICE_COMMON_TEXT_BUFFERS_H_
