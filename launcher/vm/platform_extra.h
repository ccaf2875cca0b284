// Platform functions the embedded VM launcher needs beyond launcher/platform/platform.h.
#ifndef ZANDREL_LAUNCHER_VM_PLATFORM_EXTRA_H_
#define ZANDREL_LAUNCHER_VM_PLATFORM_EXTRA_H_

#include <cstdio>
#include <string>

// Opens the file at |path| (backslash separators) for reading as text; null when it
// cannot be opened. Close it with fclose.
std::FILE* OpenTextFile(const std::string& path);

#endif  // ZANDREL_LAUNCHER_VM_PLATFORM_EXTRA_H_
