// The compression of rotated logs, its pure part: the names a compression writes to and
// what a service start does with each rotated file an earlier run left. No system headers,
// so the native build tests it with the sanitizers.
#ifndef ZANDREL_SERVICE_RUNTIME_CAPTURE_LOG_COMPRESSION_RULES_H_
#define ZANDREL_SERVICE_RUNTIME_CAPTURE_LOG_COMPRESSION_RULES_H_

#include <cstddef>

#include "rules/output_capture_rules.h"
#include "service/common/text_buffers.h"

// The two names beside a rotated file <stem>N.log: the finished <stem>N.log.gz and the
// <stem>N.log.gz.tmp written until the compressed file is whole.
struct CompressionNames {
  char compressed[kNameBufferSize] = "";
  char unfinished[kNameBufferSize] = "";
};

// False when either name would not fit a Windows path; that rotated file is then never
// compressed.
bool FormatCompressionNames(const char* rotatedName, CompressionNames* names);

// What a service start with compression on does with a rotated file of one log an earlier
// run left: an unfinished compression is deleted (its rotated file is still there, since
// that is deleted only after the compressed file is whole), every rotated log is
// compressed (anew when a whole .gz is beside it: the run ended between the rename and the
// deletion). Compressed files, and anything else, stay.
enum class LeftoverAction { kKeep, kCompress, kDelete };
LeftoverAction LeftoverActionFor(RotatedEntry entry);

#endif  // ZANDREL_SERVICE_RUNTIME_CAPTURE_LOG_COMPRESSION_RULES_H_
