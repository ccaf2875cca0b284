// A C library stream with an owner, for the reads that want the C library's errno
// reasons: closed on every way out of a scope, errno kept as the read left it.
#ifndef ZANDREL_RULES_SCOPED_FILE_H_
#define ZANDREL_RULES_SCOPED_FILE_H_

#include <cerrno>
#include <cstdio>

#include "rules/scoped_owner.h"

struct StdioFileTraits {
  using Handle = std::FILE*;
  static Handle None() { return nullptr; }
  static bool IsNone(Handle file) { return file == nullptr; }
  static void Close(Handle file) {
    int error = errno;
    std::fclose(file);
    errno = error;
  }
};

using ScopedFile = ScopedOwner<StdioFileTraits>;

#endif  // ZANDREL_RULES_SCOPED_FILE_H_
