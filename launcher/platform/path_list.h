// The launcher's one splitter of ';'-separated lists: class paths, the PATH variable.
// Pure.
#ifndef ZANDREL_LAUNCHER_PLATFORM_PATH_LIST_H_
#define ZANDREL_LAUNCHER_PLATFORM_PATH_LIST_H_

#include <string>
#include <vector>

// The entries of |list| between the separators, in order; empty entries are dropped, so
// "" and ";;" give none.
std::vector<std::string> PathListEntries(const std::string& list, char separator = ';');

#endif  // ZANDREL_LAUNCHER_PLATFORM_PATH_LIST_H_
