/*
 * Defines the runtime's shared settings and its two process helpers.
 */
#include "testsupport/jvm/runtime_state.h"

#include <windows.h>

#include <cstdio>

SystemProperties systemProperties;
TestBehaviour testBehaviour;

void ExitProcessNow(unsigned code) {
  std::fflush(nullptr);
  ExitProcess(code);
}

std::string RuntimeDllPath() {
  HMODULE self = nullptr;
  // Looking the module up by an address inside it yields this DLL and not the host program,
  // without adding a reference to release.
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&RuntimeDllPath), &self)) {
    return std::string();
  }
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(self, path, sizeof(path));
  // A path that fills the buffer was cut short, so it is given up.
  return n == 0 || n >= sizeof(path) ? std::string() : std::string(path, n);
}
