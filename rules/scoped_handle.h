// Owners for every kind of handle the service wrapper, the launcher and zandrelcheck open
// (see scoped_owner.h): kernel objects, jobs, searches, registry keys, service manager
// handles, sockets and memory the system allocated for its caller. Closing keeps the
// thread's last error intact: callers report it after the handles went out of scope.
// Kernel handles, jobs and searches have one "none", INVALID_HANDLE_VALUE, wherever a raw
// value must still be passed; a null kernel handle (what CreateEvent, CreateThread or
// CreateJobObject return on failure) counts as none.
#ifndef ZANDREL_RULES_SCOPED_HANDLE_H_
#define ZANDREL_RULES_SCOPED_HANDLE_H_

// Winsock asks to come before windows.h.
#include <winsock2.h>
#include <windows.h>

#include "rules/scoped_owner.h"

namespace scoped_handle_internal {

// Closes |handle| with |close| and leaves the last error as it was.
template <typename Handle, typename Closer>
void CloseKeepingLastError(Handle handle, Closer close) {
  DWORD lastError = GetLastError();
  close(handle);
  SetLastError(lastError);
}

// The kinds whose none is INVALID_HANDLE_VALUE, a null handle included.
struct InvalidOrNullIsNone {
  using Handle = HANDLE;
  static Handle None() { return INVALID_HANDLE_VALUE; }
  static bool IsNone(Handle handle) { return handle == INVALID_HANDLE_VALUE || handle == nullptr; }
};

}  // namespace scoped_handle_internal

struct KernelHandleTraits : scoped_handle_internal::InvalidOrNullIsNone {
  static void Close(Handle handle) {
    scoped_handle_internal::CloseKeepingLastError(handle, CloseHandle);
  }
};
// A job object: a kernel handle of its own type, so that a job is not taken for a process.
struct JobHandleTraits : KernelHandleTraits {};
// A search of FindFirstFile, ended by FindClose.
struct FindHandleTraits : scoped_handle_internal::InvalidOrNullIsNone {
  static void Close(Handle handle) {
    scoped_handle_internal::CloseKeepingLastError(handle, FindClose);
  }
};
struct RegistryKeyTraits {
  using Handle = HKEY;
  static Handle None() { return nullptr; }
  static bool IsNone(Handle key) { return key == nullptr; }
  static void Close(Handle key) { scoped_handle_internal::CloseKeepingLastError(key, RegCloseKey); }
};
struct ServiceHandleTraits {
  using Handle = SC_HANDLE;
  static Handle None() { return nullptr; }
  static bool IsNone(Handle handle) { return handle == nullptr; }
  static void Close(Handle handle) {
    scoped_handle_internal::CloseKeepingLastError(handle, CloseServiceHandle);
  }
};
// Keeps the Winsock error as well: it is the thread's last error.
struct SocketTraits {
  using Handle = SOCKET;
  static Handle None() { return INVALID_SOCKET; }
  static bool IsNone(Handle socket) { return socket == INVALID_SOCKET; }
  static void Close(Handle socket) {
    scoped_handle_internal::CloseKeepingLastError(socket, closesocket);
  }
};

// Memory the system allocates for its caller and LocalFree releases: the texts of
// FormatMessage and ConvertSidToStringSid, the security descriptors of
// GetNamedSecurityInfo and of SDDL.
struct LocalMemoryTraits {
  using Handle = HLOCAL;
  static Handle None() { return nullptr; }
  static bool IsNone(Handle memory) { return memory == nullptr; }
  static void Close(Handle memory) {
    scoped_handle_internal::CloseKeepingLastError(memory, LocalFree);
  }
};

// A library this program loaded itself, freed by FreeLibrary.
struct ModuleTraits {
  using Handle = HMODULE;
  static Handle None() { return nullptr; }
  static bool IsNone(Handle module) { return module == nullptr; }
  static void Close(Handle module) {
    scoped_handle_internal::CloseKeepingLastError(module, FreeLibrary);
  }
};

// An event source of RegisterEventSource, ended by DeregisterEventSource.
struct EventSourceTraits {
  using Handle = HANDLE;
  static Handle None() { return nullptr; }
  static bool IsNone(Handle source) { return source == nullptr; }
  static void Close(Handle source) {
    scoped_handle_internal::CloseKeepingLastError(source, DeregisterEventSource);
  }
};

// The environment block of GetEnvironmentStrings, freed by FreeEnvironmentStrings.
struct EnvironmentBlockTraits {
  using Handle = LPCH;
  static Handle None() { return nullptr; }
  static bool IsNone(Handle block) { return block == nullptr; }
  static void Close(Handle block) {
    scoped_handle_internal::CloseKeepingLastError(block, FreeEnvironmentStringsA);
  }
};

using ScopedHandle = ScopedOwner<KernelHandleTraits>;
using ScopedJob = ScopedOwner<JobHandleTraits>;
using ScopedFindHandle = ScopedOwner<FindHandleTraits>;
using ScopedKey = ScopedOwner<RegistryKeyTraits>;
using ScopedServiceHandle = ScopedOwner<ServiceHandleTraits>;
using ScopedSocket = ScopedOwner<SocketTraits>;
using ScopedLocalMemory = ScopedOwner<LocalMemoryTraits>;
using ScopedModule = ScopedOwner<ModuleTraits>;
using ScopedEventSource = ScopedOwner<EventSourceTraits>;
using ScopedEnvironmentBlock = ScopedOwner<EnvironmentBlockTraits>;

// Closes what |owner| holds and tells whether the close worked, the last error saying why
// not: for a written file, whose close may be the first to report a full disk. An empty
// owner closes nothing and succeeds.
inline bool CloseReportingFailure(ScopedHandle* owner) {
  if (!owner->valid()) return true;
  return CloseHandle(owner->Take()) != FALSE;
}

#endif  // ZANDREL_RULES_SCOPED_HANDLE_H_
