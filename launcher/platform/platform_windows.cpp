// Windows implementation of the launcher's platform layer. Only Win32 code belongs here.
#include "launcher/platform/platform.h"

#include <winsock2.h>
#include <windows.h>
#include <shlwapi.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "launcher/platform/path_list.h"
#include "rules/scoped_file.h"
#include "rules/scoped_handle.h"

// Wraps the Win32 calls for paths, libraries, sockets, the registry, the environment and the
// console behind plain C++ types, so callers see a bool, a null pointer or an empty result instead
// of a system error code. Handles cross the interface as void*: a registry key opened here goes to
// the read functions and ends in CloseRegistryKey, and a loaded library goes to FindLibrarySymbol.
// Paths that do not fit kPathBufferSize, terminator included, are refused rather than cut. The one
// variable kept between calls is the console handler; sockets and file handles are closed before
// the call that opened them returns.
bool GetExecutablePath(std::string* path) {
  char buffer[kPathBufferSize + 1] = {};
  DWORD length = GetModuleFileNameA(nullptr, buffer, kPathBufferSize + 1);
  // A path that filled the buffer was cut: refuse it rather than use a wrong directory.
  if (length == 0 || length >= kPathBufferSize) return false;
  path->assign(buffer, length);
  return true;
}

std::string NativeFilePath(const std::string& path) { return path; }

bool PathExists(const std::string& path) {
  if (path.size() >= kPathBufferSize) return false;
  return PathFileExistsA(path.c_str()) != FALSE;
}

// A failed query returns INVALID_FILE_ATTRIBUTES, which has every bit set. It must be ruled out
// first, or a missing path would pass the directory bit test.
bool IsDirectory(const std::string& path) {
  if (path.size() >= kPathBufferSize) return false;
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileStatusExists(const std::string& path) {
  // Works on a copy because the trailing separators are stripped: "C:\lib\\" is probed as
  // "C:\lib", while the length limit of 3 keeps the separator of "C:\".
  std::string probe = path;
  // _stat fails on "dir\" although it accepts "dir" and "C:\".
  while (probe.size() > 3 && (probe.back() == '\\' || probe.back() == '/')) probe.pop_back();
  struct _stat info;
  return _stat(probe.c_str(), &info) == 0;
}

// Resolves "." and ".." in the text alone, without looking at the disk: "C:\a\..\b" becomes "C:\b"
// whether or not "a" exists. |canonical| is untouched on failure.
bool CanonicalizePath(const std::string& path, std::string* canonical) {
  if (path.size() >= kPathBufferSize) return false;
  char buffer[kPathBufferSize] = {};
  if (!PathCanonicalizeA(buffer, path.c_str())) return false;
  canonical->assign(buffer);
  return true;
}

std::vector<std::string> ListDirectory(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  ScopedFindHandle find(FindFirstFileA(pattern.c_str(), &data));
  if (!find.valid()) return names;
  do {
    names.push_back(data.cFileName);
  } while (FindNextFileA(find.get(), &data));
  return names;
}

namespace {

// Each use of the sockets library starts and ends it, so no state outlives a call.
class WinsockSession {
 public:
  WinsockSession() {
    WSADATA data;
    // The low byte is the major version, so 0x0002 asks for Winsock 2.0. The result is kept
    // because only a successful start may be paired with WSACleanup.
    started_ = WSAStartup(0x0002, &data) == 0;
  }
  ~WinsockSession() {
    if (started_) WSACleanup();
  }
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

// A connected socket; none when the connection failed.
ScopedSocket ConnectTo(const std::string& address, int port) {
  ScopedSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!s.valid()) return s;
  sockaddr_in target;
  std::memset(&target, 0, sizeof target);
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<u_short>(port & 0xFFFF));
  target.sin_addr.s_addr = inet_addr(address.c_str());
  if (connect(s.get(), reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) s.Close();
  return s;
}

}  // namespace

bool ProbeTcpPort(const std::string& address, int port) {
  WinsockSession session;
  if (!session.started()) return false;
  return ConnectTo(address, port).valid();
}

SendOutcome SendTcpMessage(const std::string& address, int port, const std::string& data) {
  WinsockSession session;
  if (!session.started()) return SendOutcome::kNoConnection;
  ScopedSocket s = ConnectTo(address, port);
  if (!s.valid()) return SendOutcome::kNoConnection;
  int sent = send(s.get(), data.data(), static_cast<int>(data.size()), 0);
  s.Close();
  return sent < 0 ? SendOutcome::kSendFailed : SendOutcome::kSent;
}

void SleepMilliseconds(unsigned milliseconds) { Sleep(milliseconds); }

void* LoadSharedLibrary(const std::string& path) {
  return reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
}

namespace {

// |path| made absolute; false when it does not fit a path buffer.
bool FullPath(const std::string& path, std::string* full) {
  if (path.size() >= kPathBufferSize) return false;
  char buffer[kPathBufferSize] = {};
  // On success the length leaves out the terminator; when the buffer is too small it is the size
  // needed instead. The comparison with kPathBufferSize below therefore catches the second case.
  DWORD length = GetFullPathNameA(path.c_str(), kPathBufferSize, buffer, nullptr);
  if (length == 0 || length >= kPathBufferSize) return false;
  full->assign(buffer, length);
  return true;
}

// Must run before the VM library is loaded. Windows satisfies an import by name from a module
// already in the process, so the copies in |binDirectory| win over others. The module handles are
// dropped on purpose of that: the libraries stay loaded.
void LoadRuntimeCLibraries(const std::string& binDirectory) {
  for (const char* name : kRuntimeCLibraries) {
    std::string path = binDirectory + "\\" + name;
    // A path that is too long, missing or a directory skips just that library; the rest are still
    // tried.
    if (path.size() >= kPathBufferSize) continue;
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      continue;
    // A copy that fails to load leaves the VM's import to the system, as before.
    LoadLibraryA(path.c_str());
  }
}

// Loads |vmPath| with |binDirectory| among the searched directories for as long as the
// load takes; null when the system offers no such search or the load fails. Looked up
// at run time: systems without the search-order update lack these functions.
HMODULE LoadWithRuntimeDirectory(const std::string& binDirectory, const std::string& vmPath) {
  typedef void* (WINAPI * AddDirectory)(PCWSTR);
  typedef BOOL(WINAPI * RemoveDirectory)(void*);
  // kernel32 is loaded in every Win32 process, so this only looks up its handle and there is
  // nothing to release.
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return nullptr;
  auto add = reinterpret_cast<AddDirectory>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "AddDllDirectory")));
  auto remove = reinterpret_cast<RemoveDirectory>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "RemoveDllDirectory")));
  if (add == nullptr || remove == nullptr) return nullptr;
  wchar_t wide[kPathBufferSize] = {};
  // The length -1 makes the conversion include the terminator. Zero means it failed, which
  // includes a result that does not fit |wide|.
  if (MultiByteToWideChar(CP_ACP, 0, binDirectory.c_str(), -1, wide, kPathBufferSize) == 0)
    return nullptr;
  // The cookie identifies this one added directory. It has to be handed back after the load,
  // whether the load succeeded or not, or later loads that use the default directories would
  // search there too.
  void* cookie = add(wide);
  if (cookie == nullptr) return nullptr;
  // Without SetDefaultDllDirectories: only this load searches that way.
  HMODULE library = LoadLibraryExA(
      vmPath.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  remove(cookie);
  return library;
}

}  // namespace

// Tries the most specific way first: preload the C libraries, load the VM with the runtime's bin
// directory searched, then fall back to a plain load. Both paths are made absolute because
// AddDllDirectory and the load-directory search flag require it. The fallback uses |vmPath| as
// given, and null means that it failed as well.
void* LoadRuntimeVmLibrary(const std::string& home, const std::string& vmPath) {
  std::string binDirectory;
  std::string fullVmPath;
  if (!FullPath(home + "\\bin", &binDirectory) || !FullPath(vmPath, &fullVmPath))
    return LoadSharedLibrary(vmPath);
  LoadRuntimeCLibraries(binDirectory);
  HMODULE library = LoadWithRuntimeDirectory(binDirectory, fullVmPath);
  if (library != nullptr) return reinterpret_cast<void*>(library);
  return LoadSharedLibrary(vmPath);
}

void* FindLibrarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

bool GetLoadedLibraryPath(const std::string& fileName, std::string* path) {
  // Finds only a module already in the process. It neither loads one nor adds a reference, so
  // there is nothing to free.
  HMODULE module = GetModuleHandleA(fileName.c_str());
  if (module == nullptr) return false;
  char buffer[kPathBufferSize + 1] = {};
  DWORD length = GetModuleFileNameA(module, buffer, kPathBufferSize + 1);
  if (length == 0 || length >= kPathBufferSize) return false;
  path->assign(buffer, length);
  return true;
}

bool SignalNamedEvent(const std::string& name) {
  ScopedHandle event(OpenEventA(EVENT_MODIFY_STATE, FALSE, name.c_str()));
  if (!event.valid()) return false;
  SetEvent(event.get());
  return true;
}

namespace {
// The one process-wide value of the launcher: the system calls the console handler with
// the event alone, so this is how it reaches the handler that was installed.
ConsoleEventHandler installedHandler = nullptr;

// TRUE ends the handling of the event here; FALSE passes it to the next handler, in the end the
// system's default, which terminates the process. Windows calls this on a thread of its own, so
// the installed handler must not assume the main thread.
BOOL WINAPI ForwardConsoleEvent(DWORD eventType) {
  return installedHandler != nullptr && installedHandler(eventType) ? TRUE : FALSE;
}
}  // namespace

bool InstallConsoleEventHandler(ConsoleEventHandler handler) {
  // Stored before registration, so an event that arrives right after it already finds the handler.
  installedHandler = handler;
  return SetConsoleCtrlHandler(ForwardConsoleEvent, TRUE) != FALSE;
}

// Ticks, not a unit of time: divide a difference of two readings by ReadPerformanceFrequency to
// get seconds. Both functions give 0 on failure, so check the frequency before dividing.
int64_t ReadPerformanceCounter() {
  LARGE_INTEGER value;
  if (!QueryPerformanceCounter(&value)) return 0;
  return value.QuadPart;
}

int64_t ReadPerformanceFrequency() {
  LARGE_INTEGER value;
  if (!QueryPerformanceFrequency(&value)) return 0;
  return value.QuadPart;
}

// Opens for reading only. A non-null result must be released with CloseRegistryKey; null covers a
// missing key and a refused one alike.
void* OpenLocalMachineKey(const std::string& keyPath) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

void* OpenRegistrySubkey(void* key, const std::string& subkeyName) {
  HKEY subkey = nullptr;
  if (RegOpenKeyExA(static_cast<HKEY>(key), subkeyName.c_str(), 0, KEY_READ, &subkey) !=
      ERROR_SUCCESS)
    return nullptr;
  return subkey;
}

// Asks for type and size first, then for the data. |limit| counts the stored terminator and is
// itself excluded: "user32.dll" takes 11 bytes, so it is read with a limit of 12 and refused with
// 11.
bool ReadRegistryString(void* key, const std::string& valueName, size_t limit, std::string* value) {
  DWORD type = 0;
  DWORD size = 0;
  HKEY hkey = static_cast<HKEY>(key);
  if (RegQueryValueExA(hkey, valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return false;
  if (type != REG_SZ || size >= limit) return false;
  // The extra zero byte ends the text even when the value was stored without a terminator. If the
  // value has grown since the first query, the second one fails instead of overrunning.
  std::vector<char> buffer(size + 1, '\0');
  if (RegQueryValueExA(hkey, valueName.c_str(), nullptr, nullptr,
                       reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS)
    return false;
  value->assign(buffer.data());
  return true;
}

void CloseRegistryKey(void* key) {
  if (key != nullptr) RegCloseKey(static_cast<HKEY>(key));
}

std::vector<std::string> ReadRegistryStrings(void* key, size_t limit) {
  std::vector<std::string> texts;
  HKEY hkey = static_cast<HKEY>(key);
  for (DWORD index = 0;; ++index) {
    char name[16384];
    // The call overwrites this with the length of the name it found, so it is reset to the full
    // buffer size for each value.
    DWORD nameLength = sizeof name;
    DWORD type = 0;
    DWORD size = 0;
    LONG result = RegEnumValueA(hkey, index, name, &nameLength, nullptr, &type, nullptr, &size);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) break;
    std::string text;
    // Enumeration supplies only name, type and size; the text comes from ReadRegistryString, which
    // checks type and limit again because the value may have changed in between.
    if (type == REG_SZ && size < limit && ReadRegistryString(key, name, limit, &text))
      texts.push_back(text);
  }
  return texts;
}

std::string SystemDirectory() {
  char buffer[kPathBufferSize] = {};
  UINT length = GetSystemDirectoryA(buffer, kPathBufferSize);
  if (length == 0 || length >= kPathBufferSize) return std::string();
  return std::string(buffer, length);
}

std::vector<std::string> PathDirectories() {
  std::vector<std::string> directories;
  DWORD size = GetEnvironmentVariableA("PATH", nullptr, 0);
  if (size == 0) return directories;
  std::vector<char> buffer(size + 1, '\0');
  DWORD length = GetEnvironmentVariableA("PATH", buffer.data(), size + 1);
  if (length == 0 || length > size) return directories;
  return PathListEntries(std::string(buffer.data(), length));
}

bool IsWindowsSystem() { return true; }

// The launcher looks for a runtime through the registry here, never through PATH.
bool FindProgramOnPath(const std::string&, std::string*) { return false; }

bool IgnoreHangupSignal() { return false; }

// There is no service manager socket; the service wrapper is told through the start event.
bool NotifyServiceManager(const std::string&) { return false; }

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

bool ReadEnvironmentVariable(const std::string& name, std::string* value) {
  // The size asked for first includes the terminator; a value that grew in between is
  // asked for again.
  DWORD size = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
  while (size > 0) {
    std::string buffer(size, '\0');
    DWORD length = GetEnvironmentVariableA(name.c_str(), &buffer[0], size);
    // Success returns the length without the terminator, so it is below |size|: "abc" asks for 4
    // and then returns 3. A variable set to nothing asks for 1 and gives an empty value with true,
    // unlike an unset one.
    if (length < size) {
      buffer.resize(length);
      *value = buffer;
      return true;
    }
    size = length;
  }
  return false;
}

FileRead ReadWholeFile(const std::string& path, size_t limit, std::string* text, int* error) {
  text->clear();
  // The C library's own open and read, so that a failure has its errno reason.
  ScopedFile file(std::fopen(path.c_str(), "rb"));
  if (!file.valid()) {
    *error = errno;
    return FileRead::kNotOpened;
  }
  char piece[65536];
  size_t got;
  bool tooLarge = false;
  while ((got = std::fread(piece, 1, sizeof piece, file.get())) > 0) {
    if (text->size() + got > limit) {
      tooLarge = true;
      break;
    }
    text->append(piece, got);
  }
  bool failed = std::ferror(file.get()) != 0;
  *error = errno;
  file.Close();
  if (tooLarge || failed) text->clear();
  if (tooLarge) return FileRead::kTooLarge;
  return failed ? FileRead::kNotRead : FileRead::kRead;
}

// The watchdog that reads these runs only on Linux.
AnswerOutcome ReadAnswerStart(uint32_t, int, const std::string&, unsigned, size_t, std::string*) {
  return AnswerOutcome::kFailed;
}
bool ReadInterfaceAddresses(std::vector<uint32_t>*) { return false; }
