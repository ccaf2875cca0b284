// Bounded copies into the service wrapper's fixed character buffers. Pure; no system
// headers, so the native build tests it too.
#ifndef ZANDREL_SERVICE_COMMON_TEXT_BUFFERS_H_
#define ZANDREL_SERVICE_COMMON_TEXT_BUFFERS_H_

#include <cstddef>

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

#endif  // ZANDREL_SERVICE_COMMON_TEXT_BUFFERS_H_
