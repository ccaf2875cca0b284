/*
 * Builds the two names a compression writes to and maps the kind of a rotated file to what a
 * service start does with it, without touching the disk.
 */
#include "service/runtime/capture/log_compression_rules.h"

#include <cstdio>

namespace {

bool FormatSuffixed(const char* name, const char* suffix, char* out, size_t size) {
  int length = snprintf(out, size, "%s%s", name, suffix);
  // snprintf returns the length the whole text needs, so a result equal to |size| already means a
  // cut name.
  return length >= 0 && static_cast<size_t>(length) < size;
}

}  // namespace

bool FormatCompressionNames(const char* rotatedName, CompressionNames* names) {
  return FormatSuffixed(rotatedName, kCompressedSuffix, names->compressed,
                        sizeof names->compressed) &&
         FormatSuffixed(rotatedName, kUnfinishedSuffix, names->unfinished,
                        sizeof names->unfinished);
}

LeftoverAction LeftoverActionFor(RotatedEntry entry) {
  switch (entry) {
    case RotatedEntry::kLog:
      return LeftoverAction::kCompress;
    case RotatedEntry::kUnfinished:
      return LeftoverAction::kDelete;
    case RotatedEntry::kCompressed:
    case RotatedEntry::kNone:
      break;
  }
  return LeftoverAction::kKeep;
}
