#include "service/runtime/capture/gzip_stream.h"

#include <zlib.h>

namespace {

// What one call of the sink takes at most.
constexpr size_t kOutputBufferSize = 64 * 1024;
// windowBits for deflateInit2: the largest window, with the gzip header and trailer.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemoryLevel = 8;

}  // namespace

struct GzipStream::State {
  GzipSink sink;
  void* sinkContext;
  z_stream zlib{};
  gz_header header{};  // read by zlib until the header is written
  std::string name;    // the header's, terminated
  bool usable = false;  // set up, no refused output, not finished
  unsigned char output[kOutputBufferSize];
};

namespace {

// Runs deflate over the input zlib holds with |flush| and gives the sink each full or
// final buffer. False when zlib fails or the sink refuses.
bool Deflate(GzipStream::State* state, int flush) {
  z_stream& zlib = state->zlib;
  for (;;) {
    zlib.next_out = state->output;
    zlib.avail_out = kOutputBufferSize;
    int result = deflate(&zlib, flush);
    if (result == Z_STREAM_ERROR) return false;
    size_t produced = kOutputBufferSize - zlib.avail_out;
    if (produced > 0 &&
        !state->sink(state->sinkContext, reinterpret_cast<const char*>(state->output), produced)) {
      return false;
    }
    if (flush == Z_FINISH) {
      if (result == Z_STREAM_END) return true;
    } else if (zlib.avail_in == 0 && zlib.avail_out != 0) {
      return true;
    }
  }
}

}  // namespace

GzipStream::GzipStream(GzipSink sink, void* sinkContext, const GzipOrigin& origin)
    : state_(new State) {
  state_->sink = sink;
  state_->sinkContext = sinkContext;
  state_->usable = deflateInit2(&state_->zlib, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits,
                                kMemoryLevel, Z_DEFAULT_STRATEGY) == Z_OK;
  if (!state_->usable) {
    state_->zlib = z_stream{};
    return;
  }
  state_->name = origin.name;
  gz_header& header = state_->header;
  header.time = origin.modified;
  header.os = 11;  // NTFS, as RFC 1952 names it: the logs are Windows files
  if (!state_->name.empty()) {
    header.name = reinterpret_cast<Bytef*>(&state_->name[0]);
  }
  state_->usable = deflateSetHeader(&state_->zlib, &header) == Z_OK;
}

GzipStream::~GzipStream() {
  // deflateEnd on a stream that was never set up is refused by zlib itself, harmlessly.
  deflateEnd(&state_->zlib);
}

bool GzipStream::Write(const char* data, size_t length) {
  State* state = state_.get();
  // avail_in is 32 bits wide: a larger piece goes in slices.
  while (state->usable && length > 0) {
    uInt slice = length > 0x40000000u ? 0x40000000u : static_cast<uInt>(length);
    state->zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    state->zlib.avail_in = slice;
    state->usable = Deflate(state, Z_NO_FLUSH);
    data += slice;
    length -= slice;
  }
  return state->usable;
}

bool GzipStream::Finish() {
  State* state = state_.get();
  if (!state->usable) return false;
  state->zlib.next_in = nullptr;
  state->zlib.avail_in = 0;
  bool finished = Deflate(state, Z_FINISH);
  state->usable = false;
  return finished;
}
