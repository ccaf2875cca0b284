// ScopedLocalMemory, the owner of memory that LocalFree releases, lives with the other
// owners in rules/scoped_handle.h; this name stays for zandrelcheck's includes.
#ifndef ZANDREL_CHECK_LOCAL_MEMORY_H_
#define ZANDREL_CHECK_LOCAL_MEMORY_H_

#include "rules/scoped_handle.h"

#endif  // ZANDREL_CHECK_LOCAL_MEMORY_H_
