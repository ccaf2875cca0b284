// The change notifications of the logs directory, for what a run knows of its rotated
// numbers: a thread of its own waits for the names created, renamed and deleted there
// (ReadDirectoryChangesW) and hands each to a callback, so that a rotation never has to
// list the directory to learn what others did to it.
#ifndef ZANDREL_SERVICE_RUNTIME_CAPTURE_LOG_ROTATION_WATCH_H_
#define ZANDREL_SERVICE_RUNTIME_CAPTURE_LOG_ROTATION_WATCH_H_

#include <windows.h>

#include <atomic>

#include "rules/scoped_handle.h"

// What a notification tells of one name in the directory.
enum class NameChange {
  kAppeared,     // created, or renamed to it
  kGone,         // deleted, or renamed away
  kUnknown,      // notifications were lost or the watch failed: anything may have changed
};

// Called on the watch's thread for each name (its file-name part, in the ANSI code page)
// and once, with an empty name, for kUnknown; the watch ends after a kUnknown.
using NameChanged = void (*)(void* context, const char* fileName, NameChange change);

class LogDirectoryWatch {
 public:
  LogDirectoryWatch() = default;
  ~LogDirectoryWatch();  // Stop
  LogDirectoryWatch(const LogDirectoryWatch&) = delete;
  LogDirectoryWatch& operator=(const LogDirectoryWatch&) = delete;

  // Starts watching |directory| (a path without its trailing backslash); every change
  // from its return on reaches |callback|. False when the directory cannot be opened, the
  // thread not made, or the first read refused (the callback then had its kUnknown).
  bool Start(const char* directory, NameChanged callback, void* context);

  // Ends the watch and waits for its thread; the callback is not called after it.
  void Stop();

  // True while the watch runs and has not reported kUnknown.
  bool Watching() const;

 private:
  static DWORD WINAPI Thread(LPVOID parameter);
  void Run();

  ScopedHandle directory_;
  ScopedHandle stopEvent_;
  ScopedHandle ioEvent_;
  ScopedHandle armedEvent_;  // set once the first read is asked for
  ScopedHandle thread_;
  NameChanged callback_ = nullptr;
  void* context_ = nullptr;
  std::atomic<bool> watching_{false};
  // The notifications: DWORD-aligned, as ReadDirectoryChangesW needs.
  DWORD buffer_[16 * 1024];
};

#endif  // ZANDREL_SERVICE_RUNTIME_CAPTURE_LOG_ROTATION_WATCH_H_
