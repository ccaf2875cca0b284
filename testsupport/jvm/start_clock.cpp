/*
 * Collects named counter readings in a small array and writes them all out when main is entered.
 * The array has no lock, so marks must not be taken from several threads at once.
 */
#include "testsupport/jvm/start_clock.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct Mark {
  const char* what;
  LONGLONG ticks;
};

// Kept in memory until main, so that noting a moment costs no file access.
Mark marks[8];
int markCount = 0;

}  // namespace

void MarkStartClock(const char* what) {
  // Once all 8 places are taken further marks are dropped, so the earliest ones are kept.
  if (markCount >= static_cast<int>(sizeof marks / sizeof marks[0])) return;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  marks[markCount++] = {what, now.QuadPart};
}

void WriteStartClock(const char* what) {
  MarkStartClock(what);
  char path[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("ZANDREL_TEST_JVM_CLOCK", path, sizeof(path));
  if (n == 0 || n >= sizeof(path)) return;
  std::string text;
  for (int i = 0; i < markCount; ++i) {
    text += std::string(marks[i].what) + " " + std::to_string(marks[i].ticks) + "\n";
  }
  // CREATE_ALWAYS replaces the file, so it holds the marks of one start only.
  HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}
