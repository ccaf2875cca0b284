// A file's whole text read in pieces within a limit, so that a file of the wrong kind
// cannot take the wrapper's memory; and the limit of the server's application.properties
// that the liveness probe reads. Pure: the pieces come from the caller's reader.
#ifndef ZANDREL_SERVICE_RUNTIME_PROBE_WHOLE_TEXT_H_
#define ZANDREL_SERVICE_RUNTIME_PROBE_WHOLE_TEXT_H_

#include <cstddef>
#include <functional>
#include <string>

// A properties file larger than this is not the server's configuration.
constexpr size_t kPropertiesLimit = 1 << 20;

// Reads the next piece into |buffer| (|size| bytes at most) and its length into |got|, 0
// at the end; false when the read failed.
using PieceReader = std::function<bool(char* buffer, size_t size, size_t* got)>;

// Appends every piece to |text|. False when a read failed or the text would be longer than
// |limit|; |text| then holds what was read before.
bool ReadWholeText(const PieceReader& read, size_t limit, std::string* text);

#endif  // ZANDREL_SERVICE_RUNTIME_PROBE_WHOLE_TEXT_H_
