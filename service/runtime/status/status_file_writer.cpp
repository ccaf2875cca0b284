/*
 * Folds each event into the one RunStatus it holds and puts the result on disk before returning.
 * Line and State take the lock, stamp the event with the current time and call WriteLocked, which
 * formats the text, settles the path on its first call and replaces the file. The lock covers the
 * status, the path and the shared temporary file, so writes follow the order of the folds.
 */
#include "service/runtime/status/status_file_writer.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "rules/output_capture_rules.h"
#include "rules/scoped_handle.h"
#include "service/common/registry_settings.h"

namespace {

// The file's path: <logs>\<service>.status, in the directory the logs go to
// (LogDirectory, read when the run starts, else logs beside bin).
bool StatusFilePath(const ServiceContext& context, char* path, size_t size) {
  char root[MAX_PATH];
  // The 8 extra bytes hold ".status" and its terminator.
  char name[kNameBufferSize + 8];
  if (!LogRootFromModulePath(context.modulePath, root, sizeof root) ||
      !FormatStatusFileName(context.serviceName, name, sizeof name)) {
    return false;
  }
  std::string directory =
      ServiceLogDirectory(ReadServiceText(context.serviceName, ServiceValueId::kLogDirectory), root);
  int length = snprintf(path, size, "%s\\%s", directory.c_str(), name);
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

// Keeps a reference to |context|, which must therefore outlive the writer. Nothing is written
// until the first event.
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
  // The place is fixed at the run's first change, once the run knows its service.
  if (!placed_) {
    // Set before the attempt, so a failure is not tried again: path_ stays empty and later calls
    // return without writing.
    placed_ = true;
    if (!StatusFilePath(context_, path_, sizeof path_)) path_[0] = '\0';
  }
  if (length == 0 || path_[0] == '\0') return;
  snprintf(path, sizeof path, "%s", path_);
  snprintf(temporary, sizeof temporary, "%s.new", path);
  {
    // The block ends the handle's scope before the move; opened with share mode 0, the file could
    // not be renamed while still open.
    ScopedHandle file(CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return;
    DWORD written = 0;
    if (!WriteFile(file.get(), text, static_cast<DWORD>(length), &written, nullptr) ||
        written != length) {
      return;
    }
  }
  // Reached only after a complete write, so a failure above leaves the old file in place.
  MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING);
}
