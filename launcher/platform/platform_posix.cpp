// POSIX implementation of the launcher's platform layer, for native builds and tests.
// Only POSIX code belongs here.
#include "launcher/platform/platform.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <ifaddrs.h>
#include <link.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "rules/scoped_owner.h"

namespace {

// Removes "." and ".." steps without touching the disk, as Windows does with every path,
// so "missing\..\x" names x even when "missing" does not exist.
std::string RemoveDotSteps(const std::string& path) {
  // A ".." takes back the step before it. When none is left it is dropped under a root but kept in
  // a relative path: "/../b" gives "/b", while "a\..\..\b" gives "../b".
  std::vector<std::string> parts;
  std::string part;
  bool rooted = !path.empty() && (path[0] == '\\' || path[0] == '/');
  auto flush = [&]() {
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!rooted) parts.push_back(part);
    } else if (part != "." && !part.empty()) {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char c : path) {
    if (c == '\\' || c == '/') flush();
    else part += c;
  }
  // The last step has no separator after it and must be flushed by hand. After a trailing
  // separator the part is empty and adds nothing, which is why such separators vanish.
  flush();
  std::string result = rooted ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) result += '/';
    result += parts[i];
  }
  // An empty path, or one like "a\..", ends up as the current directory.
  if (result.empty()) result = ".";
  return result;
}

// The launcher writes Windows paths; the file system wants slashes.
std::string NativePath(const std::string& path) { return RemoveDotSteps(path); }

}  // namespace

std::string NativeFilePath(const std::string& path) { return NativePath(path); }

bool GetExecutablePath(std::string* path) {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  // A path cut at 4096 bytes also fails this test, so a truncated path is never returned. readlink
  // writes no terminator, hence the assignment by length.
  if (length <= 0 || static_cast<size_t>(length) >= kPathBufferSize) return false;
  path->assign(buffer, static_cast<size_t>(length));
  return true;
}

bool PathExists(const std::string& path) {
  // The empty path is refused here because NativePath would turn it into ".", which exists.
  if (path.empty() || path.size() >= kPathBufferSize) return false;
  return access(NativePath(path).c_str(), F_OK) == 0;
}

bool IsDirectory(const std::string& path) {
  if (path.empty() || path.size() >= kPathBufferSize) return false;
  struct stat info;
  return stat(NativePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Unlike PathExists this sets no length limit, and an empty path asks about the current directory.
bool FileStatusExists(const std::string& path) {
  struct stat info;
  return stat(NativePath(path).c_str(), &info) == 0;
}

bool CanonicalizePath(const std::string& path, std::string* canonical) {
  if (path.size() >= kPathBufferSize) return false;
  canonical->assign(RemoveDotSteps(path));
  return true;
}

namespace {

// Owners of what this file opens, in the one owner idiom of the programs; closing keeps
// errno as it was.
struct FileDescriptorTraits {
  using Handle = int;
  static Handle None() { return -1; }
  static bool IsNone(Handle fd) { return fd < 0; }
  static void Close(Handle fd) {
    int error = errno;
    close(fd);
    errno = error;
  }
};
struct DirectoryTraits {
  using Handle = DIR*;
  static Handle None() { return nullptr; }
  static bool IsNone(Handle dir) { return dir == nullptr; }
  static void Close(Handle dir) {
    int error = errno;
    closedir(dir);
    errno = error;
  }
};
// The list getifaddrs gives, freed by freeifaddrs.
struct InterfaceListTraits {
  using Handle = ifaddrs*;
  static Handle None() { return nullptr; }
  static bool IsNone(Handle list) { return list == nullptr; }
  static void Close(Handle list) {
    int error = errno;
    freeifaddrs(list);
    errno = error;
  }
};
using ScopedDescriptor = ScopedOwner<FileDescriptorTraits>;
using ScopedDirectory = ScopedOwner<DirectoryTraits>;

}  // namespace

std::vector<std::string> ListDirectory(const std::string& pattern) {
  std::vector<std::string> names;
  std::string native = NativePath(pattern);
  size_t slash = native.rfind('/');
  std::string directory = slash == std::string::npos ? "." : native.substr(0, slash);
  std::string mask = slash == std::string::npos ? native : native.substr(slash + 1);
  ScopedDirectory dir(opendir(directory.c_str()));
  if (!dir.valid()) return names;
  while (dirent* entry = readdir(dir.get())) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (fnmatch(mask.c_str(), entry->d_name, FNM_CASEFOLD) == 0) names.push_back(entry->d_name);
  }
  dir.Close();
  // Windows lists in case-insensitive name order; do the same so results match.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  });
  return names;
}

namespace {

// A connected socket; none when the connection failed.
ScopedDescriptor ConnectTo(const std::string& address, int port) {
  ScopedDescriptor s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!s.valid()) return s;
  sockaddr_in target;
  std::memset(&target, 0, sizeof target);
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
  target.sin_addr.s_addr = inet_addr(address.c_str());
  if (connect(s.get(), reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) s.Close();
  return s;
}

}  // namespace

bool ProbeTcpPort(const std::string& address, int port) {
  return ConnectTo(address, port).valid();
}

SendOutcome SendTcpMessage(const std::string& address, int port, const std::string& data) {
  ScopedDescriptor s = ConnectTo(address, port);
  if (!s.valid()) return SendOutcome::kNoConnection;
  ssize_t sent = send(s.get(), data.data(), data.size(), MSG_NOSIGNAL);
  s.Close();
  return sent < 0 ? SendOutcome::kSendFailed : SendOutcome::kSent;
}

namespace {

int64_t MonotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits for |events| on |s| until |deadlineMs|; false when the time ran out.
bool WaitForSocket(int s, short events, int64_t deadlineMs) {
  for (;;) {
    int64_t left = deadlineMs - MonotonicMs();
    if (left <= 0) return false;
    pollfd entry = {s, events, 0};
    int ready = poll(&entry, 1, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;  // the next call reports the error
  }
}

// Connects without blocking beyond |deadlineMs|; the socket, or none with |outcome| set.
ScopedDescriptor ConnectBefore(uint32_t address, int port, int64_t deadlineMs,
                               AnswerOutcome* outcome) {
  ScopedDescriptor s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP));
  if (!s.valid()) {
    *outcome = AnswerOutcome::kFailed;
    return s;
  }
  sockaddr_in target;
  std::memset(&target, 0, sizeof target);
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
  target.sin_addr.s_addr = htonl(address);
  int error = 0;
  if (connect(s.get(), reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      if (!WaitForSocket(s.get(), POLLOUT, deadlineMs)) {
        s.Close();
        *outcome = AnswerOutcome::kTimedOut;
        return s;
      }
      socklen_t length = sizeof error;
      if (getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    }
  }
  if (error != 0) {
    s.Close();
    *outcome = AnswerOutcome::kNoConnection;
  }
  return s;
}

AnswerOutcome ReadFirstLine(int s, int64_t deadlineMs, size_t limit, std::string* answer) {
  char piece[512];
  while (answer->size() < limit) {
    if (!WaitForSocket(s, POLLIN, deadlineMs)) return AnswerOutcome::kTimedOut;
    size_t room = std::min(sizeof piece, limit - answer->size());
    ssize_t n = recv(s, piece, room, 0);
    if (n == 0) return AnswerOutcome::kClosed;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return AnswerOutcome::kReset;
    }
    answer->append(piece, static_cast<size_t>(n));
    if (std::memchr(piece, '\n', static_cast<size_t>(n)) != nullptr) return AnswerOutcome::kLineEnded;
  }
  return AnswerOutcome::kLimit;
}

}  // namespace

AnswerOutcome ReadAnswerStart(uint32_t address, int port, const std::string& request,
                              unsigned timeoutMs, size_t limit, std::string* answer) {
  answer->clear();
  int64_t deadline = MonotonicMs() + timeoutMs;
  AnswerOutcome outcome = AnswerOutcome::kFailed;
  ScopedDescriptor s = ConnectBefore(address, port, deadline, &outcome);
  if (!s.valid()) return outcome;
  size_t sent = 0;
  while (sent < request.size()) {
    if (!WaitForSocket(s.get(), POLLOUT, deadline)) return AnswerOutcome::kTimedOut;
    ssize_t n = send(s.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n < 0)
      return errno == ECONNRESET || errno == EPIPE ? AnswerOutcome::kReset : AnswerOutcome::kFailed;
    sent += static_cast<size_t>(n);
  }
  return ReadFirstLine(s.get(), deadline, limit, answer);
}

bool ReadInterfaceAddresses(std::vector<uint32_t>* addresses) {
  ScopedOwner<InterfaceListTraits> list;
  if (getifaddrs(list.Receive()) != 0) return false;
  addresses->clear();
  for (ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    const auto* inet = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    addresses->push_back(ntohl(inet->sin_addr.s_addr));
  }
  return true;
}

void SleepMilliseconds(unsigned milliseconds) {
  // 1500 becomes 1 second and 500,000,000 nanoseconds, since nanosleep takes less than a full
  // second in the second field.
  timespec delay{static_cast<time_t>(milliseconds / 1000),
                 static_cast<long>(milliseconds % 1000) * 1000000L};
  // A signal cuts nanosleep short and leaves the remaining time in delay, so the loop sleeps only
  // what is left.
  while (nanosleep(&delay, &delay) != 0) {
  }
}

void* LoadSharedLibrary(const std::string& path) {
  // RTLD_NOW makes an unresolved function fail the load here rather than at its first call;
  // RTLD_GLOBAL offers the library's symbols to those loaded later.
  return dlopen(NativePath(path).c_str(), RTLD_NOW | RTLD_GLOBAL);
}

// A runtime's libjvm.so finds its own libraries through its run path.
void* LoadRuntimeVmLibrary(const std::string&, const std::string& vmPath) {
  return LoadSharedLibrary(vmPath);
}

void* FindLibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

namespace {
struct LibrarySearch {
  const char* fileName;
  std::string found;
};

// Called for each loaded object until it returns nonzero. The main program comes with an empty
// name and is passed over; the comparison is on the file name alone and minds case.
int MatchLibrary(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<LibrarySearch*>(data);
  const char* name = info->dlpi_name;
  if (name == nullptr || *name == '\0') return 0;
  const char* base = std::strrchr(name, '/');
  base = base ? base + 1 : name;
  if (std::strcmp(base, search->fileName) != 0) return 0;
  search->found = name;
  return 1;
}
}  // namespace

bool GetLoadedLibraryPath(const std::string& fileName, std::string* path) {
  LibrarySearch search{fileName.c_str(), std::string()};
  dl_iterate_phdr(MatchLibrary, &search);
  if (search.found.empty() || search.found.size() >= kPathBufferSize) return false;
  path->assign(search.found);
  return true;
}

// Named events do not exist here; native runs never have a service wrapper to tell.
bool SignalNamedEvent(const std::string&) { return false; }

namespace {
// The one process-wide value of the launcher: a signal handler gets no context, so this
// is how it reaches the handler that was installed.
ConsoleEventHandler installedHandler = nullptr;

void ForwardSignal(int signalNumber) {
  // SIGINT stands for Ctrl+C (0), SIGHUP for the console being closed (2).
  unsigned long eventType = signalNumber == SIGINT ? 0 : 2;
  if (installedHandler != nullptr && installedHandler(eventType)) return;
  // An unhandled event falls back to the default action. The signal is blocked while its handler
  // runs, so the raised one takes effect when this function returns.
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}
}  // namespace

bool InstallConsoleEventHandler(ConsoleEventHandler handler) {
  // Set before the signals are hooked, so ForwardSignal finds the new handler from the first
  // signal on.
  installedHandler = handler;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = ForwardSignal;
  return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGHUP, &action, nullptr) == 0;
}

int64_t ReadPerformanceCounter() {
  timespec now;
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
  // Seconds are widened before the multiplication; 2 s and 5 ns give 2,000,000,005. The unit must
  // match the fixed rate of ReadPerformanceFrequency.
  return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

int64_t ReadPerformanceFrequency() { return 1000000000LL; }

// There is no registry on POSIX systems: every key is missing.
void* OpenLocalMachineKey(const std::string&) { return nullptr; }
void* OpenRegistrySubkey(void*, const std::string&) { return nullptr; }
bool ReadRegistryString(void*, const std::string&, size_t, std::string*) { return false; }
void CloseRegistryKey(void*) {}
std::vector<std::string> ReadRegistryStrings(void*, size_t) { return {}; }

// No system directory of DLLs, and no PATH search for them.
std::string SystemDirectory() { return std::string(); }
std::vector<std::string> PathDirectories() { return {}; }

bool IsWindowsSystem() { return false; }

bool FindProgramOnPath(const std::string& name, std::string* path) {
  const char* search = std::getenv("PATH");
  if (search == nullptr) return false;
  std::string directories = search;
  size_t start = 0;
  // The equality lets a trailing colon count as one more empty entry: for "/bin:" the second pass
  // starts at 5, the size, and tries ".".
  while (start <= directories.size()) {
    size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    // An empty entry means the current directory, as the shell takes it.
    std::string directory = end > start ? directories.substr(start, end - start) : ".";
    std::string candidate = directory + "/" + name;
    char resolved[PATH_MAX];
    struct stat info;
    // A directory can also pass the X_OK test, hence the check for a regular file. A candidate
    // that fails a test only moves the search on to the next directory.
    if (access(candidate.c_str(), X_OK) == 0 && stat(candidate.c_str(), &info) == 0 &&
        S_ISREG(info.st_mode) && realpath(candidate.c_str(), resolved) != nullptr) {
      path->assign(resolved);
      return true;
    }
    start = end + 1;
  }
  return false;
}

bool IgnoreHangupSignal() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_IGN;
  // This and InstallConsoleEventHandler set the same signal, so whichever runs last decides what
  // SIGHUP does.
  return sigaction(SIGHUP, &action, nullptr) == 0;
}

bool NotifyServiceManager(const std::string& state) {
  // The service manager's datagram protocol: one message of "NAME=value" lines to the
  // socket named by NOTIFY_SOCKET; a leading "@" names a socket in the abstract space.
  const char* name = std::getenv("NOTIFY_SOCKET");
  if (name == nullptr || name[0] == '\0') return false;
  size_t length = std::strlen(name);
  sockaddr_un address;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if ((name[0] != '/' && name[0] != '@') || length >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name, length);
  if (name[0] == '@') address.sun_path[0] = '\0';
  socklen_t addressLength = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length +
                                                   (name[0] == '@' ? 0 : 1));
  ScopedDescriptor s(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!s.valid()) return false;
  // Never waits: a receiver that does not read (its queue full) must not hold up the
  // launcher, which goes on whether or not the message went.
  ssize_t sent = sendto(s.get(), state.data(), state.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                        reinterpret_cast<sockaddr*>(&address), addressLength);
  s.Close();
  return sent == static_cast<ssize_t>(state.size());
}

unsigned long CurrentProcessId() { return static_cast<unsigned long>(getpid()); }

bool ReadEnvironmentVariable(const std::string& name, std::string* value) {
  const char* text = std::getenv(name.c_str());
  if (text == nullptr) return false;
  value->assign(text);
  return true;
}

FileRead ReadWholeFile(const std::string& path, size_t limit, std::string* text, int* error) {
  text->clear();
  ScopedDescriptor file(open(NativeFilePath(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) {
    *error = errno;
    return FileRead::kNotOpened;
  }
  struct stat status;
  if (fstat(file.get(), &status) != 0) {
    *error = errno;
    return FileRead::kNotRead;
  }
  // A pipe or a device could hold the launcher up; a directory says so as a read would.
  if (!S_ISREG(status.st_mode)) {
    *error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    return FileRead::kNotRead;
  }
  char piece[65536];
  while (true) {
    ssize_t length = read(file.get(), piece, sizeof piece);
    if (length == 0) return FileRead::kRead;
    if (length < 0) {
      *error = errno;
      text->clear();
      return FileRead::kNotRead;
    }
    if (text->size() + static_cast<size_t>(length) > limit) {
      text->clear();
      return FileRead::kTooLarge;
    }
    text->append(piece, static_cast<size_t>(length));
  }
}

