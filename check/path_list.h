// Paths as zandrelcheck takes them from the installation's texts: the parts of a
// ";"-separated list, and a path taken from bin (the launcher's current directory under
// the service) when it is relative. Pure.
#ifndef ZANDREL_CHECK_PATH_LIST_H_
#define ZANDREL_CHECK_PATH_LIST_H_

#include <string>
#include <vector>

// Every part of |list| between its ";"s, empty ones included: "" is one empty part, "a;"
// is "a" and "".
std::vector<std::string> SplitPathList(const std::string& list);

// True for a path with a drive letter or a leading "\" or "/".
bool IsAbsolutePath(const std::string& path);

// |path| taken from |bin| when it is relative.
std::string PathFromBin(const std::string& bin, const std::string& path);

#endif  // ZANDREL_CHECK_PATH_LIST_H_
