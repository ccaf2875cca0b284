/*
 * Splits ";"-separated lists and puts bin before relative paths, working on the text alone.
 */
#include "check/path_list.h"

std::vector<std::string> SplitPathList(const std::string& list) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Equality counts too: for "a;" start reaches 2, the size, and the last empty part is still
  // added.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    parts.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool IsAbsolutePath(const std::string& path) {
  return (path.size() >= 2 && path[1] == ':') ||
         (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

std::string PathFromBin(const std::string& bin, const std::string& path) {
  return IsAbsolutePath(path) ? path : bin + "\\" + path;
}
