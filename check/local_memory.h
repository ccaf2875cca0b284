// An owner for memory the system allocates for its caller and LocalFree releases: the
// texts of FormatMessage and ConvertSidToStringSid, the security descriptors of
// GetNamedSecurityInfo and of SDDL. Windows only.
#ifndef ZANDREL_CHECK_LOCAL_MEMORY_H_
#define ZANDREL_CHECK_LOCAL_MEMORY_H_

#include "service/common/scoped_handle.h"

struct LocalMemoryTraits {
  using Handle = HLOCAL;
  static Handle None() { return nullptr; }
  static bool IsNone(Handle memory) { return memory == nullptr; }
  static void Close(Handle memory) {
    scoped_handle_internal::CloseKeepingLastError(memory, LocalFree);
  }
};

using ScopedLocalMemory = ScopedOwner<LocalMemoryTraits>;

#endif  // ZANDREL_CHECK_LOCAL_MEMORY_H_
