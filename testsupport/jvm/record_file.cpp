#include "testsupport/jvm/record_file.h"

#include <windows.h>

#include <mutex>

namespace {

std::mutex recordMutex;

}  // namespace

void RecordLine(const std::string& line) {
  char path[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("ZANDREL_TEST_JVM_RECORD", path, sizeof(path));
  if (n == 0 || n >= sizeof(path)) return;
  std::lock_guard<std::mutex> lock(recordMutex);
  // Opened per line with append access, so each line lands whole at the end even when
  // another process writes the same record.
  HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}
