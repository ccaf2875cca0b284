// A stand-in for a C runtime library that a Java runtime ships in its own bin: built as
// vcruntime140_1.dll, with a function the system's library of that name lacks, so that a
// VM which calls it works only when this very file is the one bound.
#include <windows.h>

namespace {

HMODULE thisLibrary = nullptr;
char libraryPath[MAX_PATH] = {};

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) thisLibrary = instance;
  return TRUE;
}

// The full path this library was loaded from; empty when the system cannot tell it.
extern "C" __declspec(dllexport) const char* ZandrelTestCRuntimePath() {
  DWORD length = GetModuleFileNameA(thisLibrary, libraryPath, sizeof libraryPath);
  if (length == 0 || length >= sizeof libraryPath) libraryPath[0] = '\0';
  return libraryPath;
}
