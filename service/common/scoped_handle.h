// Owners for the handles the service wrapper opens locally, so that every path closes
// them. Closing keeps the thread's last error intact: callers report it after the
// handles went out of scope.
#ifndef ZANDREL_SERVICE_COMMON_SCOPED_HANDLE_H_
#define ZANDREL_SERVICE_COMMON_SCOPED_HANDLE_H_

#include <windows.h>

template <typename Handle, Handle kNone, typename Closer>
class ScopedHandleOf {
 public:
  ScopedHandleOf() = default;
  explicit ScopedHandleOf(Handle handle) : handle_(handle) {}
  ~ScopedHandleOf() { Close(); }
  ScopedHandleOf(const ScopedHandleOf&) = delete;
  ScopedHandleOf& operator=(const ScopedHandleOf&) = delete;

  Handle get() const { return handle_; }
  bool valid() const { return handle_ != kNone; }
  // For out-parameters: closes what is held and hands out the slot.
  Handle* Receive() {
    Close();
    return &handle_;
  }
  void Close() {
    if (handle_ == kNone) return;
    DWORD lastError = GetLastError();
    Closer::Close(handle_);
    SetLastError(lastError);
    handle_ = kNone;
  }

 private:
  Handle handle_ = kNone;
};

struct RegistryKeyCloser {
  static void Close(HKEY key) { RegCloseKey(key); }
};
struct ServiceHandleCloser {
  static void Close(SC_HANDLE handle) { CloseServiceHandle(handle); }
};

using ScopedKey = ScopedHandleOf<HKEY, nullptr, RegistryKeyCloser>;
using ScopedServiceHandle = ScopedHandleOf<SC_HANDLE, nullptr, ServiceHandleCloser>;

// Kernel handles: INVALID_HANDLE_VALUE means none, as everywhere in the service wrapper;
// a null handle counts as none too.
class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() { Close(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  void Close() {
    if (!valid()) return;
    DWORD lastError = GetLastError();
    CloseHandle(handle_);
    SetLastError(lastError);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

#endif  // ZANDREL_SERVICE_COMMON_SCOPED_HANDLE_H_
