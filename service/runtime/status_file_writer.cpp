/*
 * Holds one RunStatus and rewrites its file under the logs directory at every event. Line and
 * State fold the event in under the lock, and WriteLocked formats the text, works out the path,
 * writes a temporary file and moves it into place. As the lock is held throughout, two threads
 * cannot mix their texts in that file.
 */
#include "service/runtime/status_file_writer.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "service/common/scoped_handle.h"
#include "service/runtime/output_capture_rules.h"

namespace {

// The file's path from the wrapper's own: <root>\logs\<service>.status.
bool StatusFilePath(const ServiceContext& context, char* path, size_t size) {
  char root[MAX_PATH];
  char name[kNameBufferSize + 8];
  if (!LogRootFromModulePath(context.modulePath, root, sizeof root) ||
      !FormatStatusFileName(context.serviceName, name, sizeof name)) {
    return false;
  }
  int length = snprintf(path, size, "%s\\logs\\%s", root, name);
  return length > 0 && static_cast<size_t>(length) < size;
}

}  // namespace

int64_t UnixTimeNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // 100 ns ticks since 1601 to seconds since 1970.
  return static_cast<int64_t>(ticks / 10000000ULL) - 11644473600LL;
}

// |context| is kept by reference and read at every write, so it must outlive the writer.
StatusFileWriter::StatusFileWriter(const ServiceContext& context) : context_(context) {
  status_.wrapperProcessId = GetCurrentProcessId();
}

void StatusFileWriter::Line(const WrapperLine& line) {
  std::lock_guard<std::mutex> guard(lock_);
  ApplyWrapperLineToStatus(line, UnixTimeNow(), &status_);
  WriteLocked();
}

void StatusFileWriter::State(uint32_t state) {
  std::lock_guard<std::mutex> guard(lock_);
  ApplyReportedState(state, UnixTimeNow(), &status_);
  WriteLocked();
}

void StatusFileWriter::WriteLocked() {
  char path[MAX_PATH];
  char temporary[MAX_PATH + 8];
  char text[512];
  size_t length = FormatRunStatus(status_, text, sizeof text);
  // The path is built anew each time, so a failure here costs this write only and the next event
  // tries again.
  if (length == 0 || !StatusFilePath(context_, path, sizeof path)) return;
  snprintf(temporary, sizeof temporary, "%s.new", path);
  {
    // CREATE_ALWAYS empties a temporary file left by an earlier failed write.
    ScopedHandle file(CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return;
    DWORD written = 0;
    if (!WriteFile(file.get(), text, static_cast<DWORD>(length), &written, nullptr) ||
        written != length) {
      return;
    }
  }
  // The handle's scope has ended by now; share mode 0 would block the rename of an open file.
  MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING);
}
