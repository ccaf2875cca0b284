// Paths of the embedded VM launcher are limited to one Windows path buffer (260 bytes
// with the terminator). A path that would not fit is never cut short: it counts as absent.
#ifndef ZANDREL_LAUNCHER_VM_PATH_BUFFER_H_
#define ZANDREL_LAUNCHER_VM_PATH_BUFFER_H_

#include <string>

// True when |path| and its terminator fit 260 bytes.
bool FitsPathBuffer(const std::string& path);

// True when |path| fits the buffer and the run-time library's file-status query finds it.
bool PathFoundWithinLimit(const std::string& path);

#endif  // ZANDREL_LAUNCHER_VM_PATH_BUFFER_H_
