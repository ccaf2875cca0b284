// The launcher's only door to the operating system. Each function does one task the
// launcher needs; platform_windows.cpp implements them with Win32, platform_posix.cpp with
// POSIX so that the launcher's logic also builds and runs natively for tests.
//
// Paths are the launcher's own text, with backslashes as separators. The POSIX side turns
// backslashes into slashes before it touches the file system, so the same logic works on
// both. All functions may be called from any thread unless a comment says otherwise.
#ifndef ZANDREL_LAUNCHER_PLATFORM_PLATFORM_H_
#define ZANDREL_LAUNCHER_PLATFORM_PLATFORM_H_

#include <cstdint>
#include <string>
#include <vector>

#include "rules/scoped_owner.h"

// One Windows path buffer (MAX_PATH): a path holds at most this many bytes minus one.
constexpr size_t kPathBufferSize = 260;

// The full path of the running executable. False when the system cannot tell it or when it
// does not fit a 260-byte buffer.
bool GetExecutablePath(std::string* path);

// |path| as the C library's file functions want it (slashes on POSIX).
std::string NativeFilePath(const std::string& path);

// True when a file or directory exists at |path| (the shell's existence test).
bool PathExists(const std::string& path);

// True when |path| names an existing directory.
bool IsDirectory(const std::string& path);

// True when the run-time library's file-status query succeeds for |path|. A trailing
// separator is ignored, as the runtime's layout is probed with and without one.
bool FileStatusExists(const std::string& path);

// Removes "." and ".." steps from an absolute path. False when the result would not fit
// a 260-byte buffer.
bool CanonicalizePath(const std::string& path, std::string* canonical);

// The names (without directory) that match |pattern|, a directory followed by a backslash
// and a wildcard such as "*.jar", in the order the system lists them. Empty when nothing
// matches or the directory is missing.
std::vector<std::string> ListDirectory(const std::string& pattern);

// True when a TCP connection to |address| (dotted IPv4 text) and the low 16 bits of |port|
// is accepted. Sends and reads nothing.
bool ProbeTcpPort(const std::string& address, int port);

enum class SendOutcome { kNoConnection, kSent, kSendFailed };
// Connects to |address| and the low 16 bits of |port|, sends |data| with one send call and
// closes the connection.
SendOutcome SendTcpMessage(const std::string& address, int port, const std::string& data);

void SleepMilliseconds(unsigned milliseconds);

// What came of a request sent by ReadAnswerStart.
enum class AnswerOutcome {
  kNoConnection,  // nobody accepted the connection
  kLineEnded,     // the answer's first "\n" arrived
  kClosed,        // the peer closed the connection before it
  kReset,         // the connection broke before it
  kTimedOut,      // the time ran out before it
  kLimit,         // |limit| bytes came without it
  kFailed,        // no socket could be made or the request could not be sent
};
// Connects to |address| (IPv4, host byte order) and the low 16 bits of |port|, sends
// |request| and reads the answer until the first of the outcomes above, all within
// |timeoutMs| from the start of the connect; |answer| holds what came. Not on Windows,
// where it always gives kFailed.
AnswerOutcome ReadAnswerStart(uint32_t address, int port, const std::string& request,
                              unsigned timeoutMs, size_t limit, std::string* answer);

// The IPv4 addresses of this machine's interfaces, in host byte order. False when they
// cannot be read (always on Windows, where the launcher does not need them).
bool ReadInterfaceAddresses(std::vector<uint32_t>* addresses);

// Loads a shared library; null on failure. The library is never unloaded.
void* LoadSharedLibrary(const std::string& path);
// The C runtime libraries that Java runtimes for Windows ship in their bin directory
// (Java 8: the msvcr ones; Java 9 and later: the others).
inline constexpr const char* kRuntimeCLibraries[] = {
    "vcruntime140.dll", "vcruntime140_1.dll", "msvcp140.dll", "msvcr100.dll", "msvcr120.dll"};

// Loads the VM library |vmPath| of the Java runtime at |home| as the runtime's own
// launcher does. On Windows each of kRuntimeCLibraries that the runtime ships in
// <home>\bin is loaded first by its full path, which binds the VM's imports of those
// names to them; then the VM library is loaded with its own directory, the launcher's,
// <home>\bin and the system directory searched for its other dependencies, in that order,
// and the current directory and PATH left out. Only when that load fails (the system
// lacks that search, or a dependency lies elsewhere) is the VM library loaded as
// LoadSharedLibrary does. Null on failure; nothing is ever unloaded, and later loads keep
// the process's usual search.
void* LoadRuntimeVmLibrary(const std::string& home, const std::string& vmPath);
// Finds an exported symbol; null when missing.
void* FindLibrarySymbol(void* library, const char* name);
// The full path of an already loaded library given its file name ("jvm.dll"); false when
// no such library is loaded or its path does not fit 260 bytes.
bool GetLoadedLibraryPath(const std::string& fileName, std::string* path);

// Opens the named event for modification, sets it and closes it. False when it cannot
// be opened.
bool SignalNamedEvent(const std::string& name);

// Registers |handler| for console control events (Ctrl+C, close, logoff, shutdown,
// Ctrl+Break). The handler receives the event type and returns nonzero when it handled
// the event. Returns false when registration failed.
typedef int (*ConsoleEventHandler)(unsigned long eventType);
bool InstallConsoleEventHandler(ConsoleEventHandler handler);

// High-resolution counter and its ticks per second; both 0 when the machine has none.
int64_t ReadPerformanceCounter();
int64_t ReadPerformanceFrequency();

// Registry, in the process's own view. A handle to an open HKEY_LOCAL_MACHINE subkey; null when it could not be opened.
// Close every non-null handle with CloseRegistryKey.
void* OpenLocalMachineKey(const std::string& keyPath);
void* OpenRegistrySubkey(void* key, const std::string& subkeyName);
// True when the value exists, is REG_SZ and its size with the terminator is below
// |limit| bytes; then |value| holds it.
bool ReadRegistryString(void* key, const std::string& valueName, size_t limit, std::string* value);
void CloseRegistryKey(void* key);
// The owner of a key these functions open.
struct PlatformRegistryKeyTraits {
  using Handle = void*;
  static Handle None() { return nullptr; }
  static bool IsNone(Handle key) { return key == nullptr; }
  static void Close(Handle key) { CloseRegistryKey(key); }
};
using ScopedRegistryKey = ScopedOwner<PlatformRegistryKeyTraits>;
// The texts of the key's REG_SZ values (each shorter than |limit| bytes with its
// terminator), in the order the system lists them; others are passed over.
std::vector<std::string> ReadRegistryStrings(void* key, size_t limit);

// The system directory (where the system's own DLLs lie); empty where there is none.
std::string SystemDirectory();

// The directories of the PATH environment variable, in order; empty entries dropped.
std::vector<std::string> PathDirectories();

// True in the Windows build.
bool IsWindowsSystem();

// The program |name| as found in a directory of PATH, with its links resolved; false
// when PATH holds none or the system has no such search.
bool FindProgramOnPath(const std::string& name, std::string* path);

// From now on the hang-up signal (the terminal or session going away) is ignored; the
// other signals keep their handling. False where the system has no such signal.
bool IgnoreHangupSignal();

// Sends |state| (lines such as "READY=1") to the service manager whose socket the
// environment names (NOTIFY_SOCKET: a path, or "@" and an abstract name). False when no
// socket is named or the message could not be sent at once (a receiver whose queue is
// full is not waited for); always false on Windows.
bool NotifyServiceManager(const std::string& state);

// The id of the running process.
unsigned long CurrentProcessId();

// The value of the environment variable |name|; false when it is not set.
bool ReadEnvironmentVariable(const std::string& name, std::string* value);

// How a whole-file read ended.
enum class FileRead { kRead, kNotOpened, kTooLarge, kNotRead };

// The whole content of the file |path| (a relative path from the current directory) in
// |text|, byte for byte (a stray Ctrl+Z or NUL does not end it), or kTooLarge before it
// would grow past |limit| bytes. kNotOpened and kNotRead leave the C library's reason
// (an errno value, for strerror) in |error|; a directory cannot be read. |text| holds
// nothing unless kRead.
FileRead ReadWholeFile(const std::string& path, size_t limit, std::string* text, int* error);

// The same without a reason, for a file under 2^31 bytes: false when it cannot be read.
inline bool ReadWholeFile(const std::string& path, std::string* text) {
  int error = 0;
  return ReadWholeFile(path, 0x7fffffff, text, &error) == FileRead::kRead;
}

#endif  // ZANDREL_LAUNCHER_PLATFORM_PLATFORM_H_
