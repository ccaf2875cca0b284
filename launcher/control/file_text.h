// The whole text of a file the launcher's commands and zandrelcheck report on by the C
// library's reason (errno), read in binary mode so that a stray Ctrl+Z or NUL cannot end
// it early.
#ifndef ZANDREL_LAUNCHER_CONTROL_FILE_TEXT_H_
#define ZANDREL_LAUNCHER_CONTROL_FILE_TEXT_H_

#include <cstddef>
#include <string>

enum class FileTextRead { kRead, kNotOpened, kTooLarge, kNotRead };

// Appends the file at |path| to |text|, or stops with kTooLarge before it would grow past
// |limit| bytes. kNotOpened and kNotRead leave errno's value in |error|.
FileTextRead ReadFileText(const std::string& path, size_t limit, std::string* text,
                          int* error);

#endif  // ZANDREL_LAUNCHER_CONTROL_FILE_TEXT_H_
