/*
 * Splits a Windows path into pieces and builds two names from them. The split copies nothing: it
 * returns pointers into the caller's path with lengths, so the pieces are valid only as long as
 * that path and must be printed with a length, not as terminated strings.
 */
#include "rules/module_names.h"

#include <cstdio>
#include <cstring>

PathPieces SplitWindowsPath(const char* path) {
  PathPieces pieces{};
  const char* rest = path;
  pieces.drive = path;
  if (path[0] != '\0' && path[1] == ':') {
    pieces.driveLength = 2;
    rest = path + 2;
  }
  // Moves past each separator, so it ends at the file name, or at the terminator when the path
  // ends in a separator.
  const char* fileName = rest;
  for (const char* p = rest; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') fileName = p + 1;
  }
  pieces.directory = rest;
  pieces.directoryLength = static_cast<size_t>(fileName - rest);
  // Searched from the file name on, so in "C:\a.b\svc" the directory's dot does not count. Without
  // a dot the extension is empty and starts at the end.
  const char* dot = strrchr(fileName, '.');
  const char* end = fileName + strlen(fileName);
  if (dot == nullptr) dot = end;
  pieces.baseName = fileName;
  pieces.baseNameLength = static_cast<size_t>(dot - fileName);
  pieces.extension = dot;
  pieces.extensionLength = static_cast<size_t>(end - dot);
  return pieces;
}

void ProgramBaseName(const char* path, char* buffer, size_t size) {
  if (size == 0) return;
  PathPieces pieces = SplitWindowsPath(path);
  snprintf(buffer, size, "%.*s", static_cast<int>(pieces.baseNameLength), pieces.baseName);
}

// On false the buffer holds the cut text, so the result must be checked before use.
bool EventMessageFilePath(const char* modulePath, char* buffer, size_t size) {
  PathPieces pieces = SplitWindowsPath(modulePath);
  int length = snprintf(buffer, size, "%.*s%.*s%.*smsg.dll", static_cast<int>(pieces.driveLength),
                        pieces.drive, static_cast<int>(pieces.directoryLength), pieces.directory,
                        static_cast<int>(pieces.baseNameLength), pieces.baseName);
  return length >= 0 && static_cast<size_t>(length) < size;
}
