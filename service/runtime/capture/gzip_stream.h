// A byte stream compressed into the gzip format (RFC 1952) with zlib, piece by piece.
// Pure: what it produces goes to a sink the caller gives, so the native build tests it
// with the sanitizers and the Windows file writer stays a few calls.
#ifndef ZANDREL_SERVICE_RUNTIME_CAPTURE_GZIP_STREAM_H_
#define ZANDREL_SERVICE_RUNTIME_CAPTURE_GZIP_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Takes |length| bytes of compressed output; false when they could not be stored, which
// ends the stream.
using GzipSink = bool (*)(void* sinkContext, const char* data, size_t length);

// What the gzip header tells of the file compressed: its last modification (seconds since
// 1970-01-01 UTC; 0: none) and its name without a directory (empty: none).
struct GzipOrigin {
  uint32_t modified = 0;
  std::string name;
};

class GzipStream {
 public:
  // Nothing is written to the sink until the first output buffer is full or Finish. The
  // header carries |origin|'s time and name.
  GzipStream(GzipSink sink, void* sinkContext, const GzipOrigin& origin = GzipOrigin());
  ~GzipStream();
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // Compresses |length| bytes of |data|. False once zlib could not be set up or the sink
  // refused output; every later call is then false too and gives the sink nothing.
  bool Write(const char* data, size_t length);

  // Writes what is left and the gzip trailer (the CRC and the length of what was written).
  // True when the sink took the whole stream; a second call is false.
  bool Finish();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

#endif  // ZANDREL_SERVICE_RUNTIME_CAPTURE_GZIP_STREAM_H_
