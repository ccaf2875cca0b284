/*
 * Wraps malloc so that callers need no null check: a failure is reported and ends the launcher,
 * and the text copy inherits this by allocating through the same function.
 */
#include "launcher/vm/allocate.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/vm/exit_process.h"
#include "launcher/vm/launcher_exit_codes.h"

void* AllocateOrExit(size_t size) {
  // malloc(0) may legally return null; that is not an out-of-memory condition.
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) {
    // Taken before any other library call can change errno.
    const char* description = std::strerror(errno);
    std::fprintf(stderr, "malloc: %s\n", description);
    ExitLauncher(kLauncherExitSetUpFailed);
  }
  return memory;
}

char* CopyTextOrExit(const char* text) {
  size_t length = std::strlen(text);
  char* copy = static_cast<char*>(AllocateOrExit(length + 1));
  // The extra byte copies the terminating NUL.
  std::memcpy(copy, text, length + 1);
  return copy;
}
