// Memory for the embedded VM launcher. Running out of memory is fatal here: the launcher
// reports it the way the run-time library's perror would and exits with code 1.
#ifndef ZANDREL_LAUNCHER_VM_ALLOCATE_H_
#define ZANDREL_LAUNCHER_VM_ALLOCATE_H_

#include <cstddef>

// malloc(|size|); never null. On failure prints "malloc: <description of errno>\n" to
// standard error and exits with code 1. Free the result with free().
void* AllocateOrExit(size_t size);

// A heap copy of |text| (free() it), through AllocateOrExit.
char* CopyTextOrExit(const char* text);

#endif  // ZANDREL_LAUNCHER_VM_ALLOCATE_H_
