#include "service/runtime/capture/log_rotation_watch.h"

#include "service/common/text_buffers.h"

namespace {

// Where FILE_NOTIFY_INFORMATION's next entry starts; null after the last.
const FILE_NOTIFY_INFORMATION* NextEntry(const FILE_NOTIFY_INFORMATION* entry) {
  if (entry->NextEntryOffset == 0) return nullptr;
  return reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(
      reinterpret_cast<const char*>(entry) + entry->NextEntryOffset);
}

NameChange ChangeOf(DWORD action) {
  switch (action) {
    case FILE_ACTION_ADDED:
    case FILE_ACTION_RENAMED_NEW_NAME:
      return NameChange::kAppeared;
    case FILE_ACTION_REMOVED:
    case FILE_ACTION_RENAMED_OLD_NAME:
      return NameChange::kGone;
    default:
      return NameChange::kUnknown;  // a modification: no name changed
  }
}

}  // namespace

LogDirectoryWatch::~LogDirectoryWatch() { Stop(); }

bool LogDirectoryWatch::Start(const char* directory, NameChanged callback, void* context) {
  Stop();
  directory_.Reset(CreateFileA(directory, FILE_LIST_DIRECTORY,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED,
                               nullptr));
  stopEvent_.Reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ioEvent_.Reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!directory_.valid() || !stopEvent_.valid() || !ioEvent_.valid()) {
    directory_.Close();
    return false;
  }
  callback_ = callback;
  context_ = context;
  armedEvent_.Reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  watching_.store(true);
  thread_.Reset(armedEvent_.valid() ? CreateThread(nullptr, 0, Thread, this, 0, nullptr)
                                    : nullptr);
  if (!thread_.valid()) {
    watching_.store(false);
    directory_.Close();
    return false;
  }
  // The directory's changes are kept from the thread's first read on: a change after the
  // return is never missed.
  HANDLE events[2] = {armedEvent_.get(), thread_.get()};
  WaitForMultipleObjects(2, events, FALSE, INFINITE);
  return Watching();
}

void LogDirectoryWatch::Stop() {
  if (thread_.valid()) {
    SetEvent(stopEvent_.get());
    WaitForSingleObject(thread_.get(), INFINITE);
    thread_.Close();
  }
  directory_.Close();
  watching_.store(false);
}

bool LogDirectoryWatch::Watching() const { return watching_.load(); }

DWORD WINAPI LogDirectoryWatch::Thread(LPVOID parameter) {
  static_cast<LogDirectoryWatch*>(parameter)->Run();
  return 0;
}

void LogDirectoryWatch::Run() {
  for (;;) {
    OVERLAPPED overlapped = {};
    overlapped.hEvent = ioEvent_.get();
    ResetEvent(ioEvent_.get());
    DWORD bytes = 0;
    bool asked = ReadDirectoryChangesW(directory_.get(), buffer_, sizeof buffer_, FALSE,
                                       FILE_NOTIFY_CHANGE_FILE_NAME, nullptr, &overlapped,
                                       nullptr) != FALSE;
    SetEvent(armedEvent_.get());
    if (asked) {
      HANDLE events[2] = {ioEvent_.get(), stopEvent_.get()};
      if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
        CancelIo(directory_.get());
        GetOverlappedResult(directory_.get(), &overlapped, &bytes, TRUE);
        return;
      }
      asked = GetOverlappedResult(directory_.get(), &overlapped, &bytes, FALSE) != FALSE;
    }
    // A read that failed, or came back empty because more changed than the buffer holds.
    if (!asked || bytes == 0) {
      watching_.store(false);
      // Let go of the directory at once: a directory deleted while a handle holds it
      // cannot be made again until that handle is closed.
      directory_.Close();
      callback_(context_, "", NameChange::kUnknown);
      return;
    }
    for (const FILE_NOTIFY_INFORMATION* entry =
             reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer_);
         entry != nullptr; entry = NextEntry(entry)) {
      NameChange change = ChangeOf(entry->Action);
      if (change == NameChange::kUnknown) continue;
      char name[kNameBufferSize];
      int length = WideCharToMultiByte(CP_ACP, 0, entry->FileName,
                                       static_cast<int>(entry->FileNameLength / sizeof(WCHAR)),
                                       name, sizeof name - 1, nullptr, nullptr);
      // A name that does not convert is no log's: those are ASCII.
      if (length <= 0) continue;
      name[length] = '\0';
      callback_(context_, name, change);
    }
  }
}
