// A small DEFLATE (RFC 1951) decoder for reading the entries of jar files: stored, fixed
// Huffman and dynamic Huffman blocks. Pure code, no allocation limits beyond the caller's.
#ifndef ZANDREL_TESTSUPPORT_JVM_INFLATE_H_
#define ZANDREL_TESTSUPPORT_JVM_INFLATE_H_

#include <cstddef>
#include <cstdint>
#include <string>

// Decodes the raw DEFLATE stream |data| (no zlib or gzip wrapper) and appends the result
// to |out|. Fails, with |error| set, on a malformed stream, on a stream that ends before
// its last block, or when the output would grow beyond |maxOutput| bytes.
bool Inflate(const uint8_t* data, size_t size, size_t maxOutput, std::string* out,
             std::string* error);

#endif  // ZANDREL_TESTSUPPORT_JVM_INFLATE_H_
