// Names derived from the service wrapper's own path. Pure.
#ifndef ZANDREL_RULES_MODULE_NAMES_H_
#define ZANDREL_RULES_MODULE_NAMES_H_

#include <cstddef>

// The pieces of a Windows path as the run-time library's path splitter sees them: the
// drive ("C:" or empty), the directory (with its trailing separator), the base name and
// the extension (from the last dot of the file name on). Backslash and slash both
// separate. Each piece is a [begin, begin + length) range of the path.
struct PathPieces {
  const char* drive;
  size_t driveLength;
  const char* directory;
  size_t directoryLength;
  const char* baseName;
  size_t baseNameLength;
  const char* extension;
  size_t extensionLength;
};

PathPieces SplitWindowsPath(const char* path);

// The file name of |path| without directory and extension, for the usage text. Cut to
// fit |size| bytes.
void ProgramBaseName(const char* path, char* buffer, size_t size);

// Large enough for any message file path built from a 259-character module path.
constexpr size_t kMessageFilePathSize = 272;

// Drive and directory of |modulePath|, its base name, then "msg.dll", so that
// C:\app\bin\zandrelsvc.exe gives C:\app\bin\zandrelsvcmsg.dll. False when it does not
// fit |size|.
bool EventMessageFilePath(const char* modulePath, char* buffer, size_t size);

#endif  // ZANDREL_RULES_MODULE_NAMES_H_
