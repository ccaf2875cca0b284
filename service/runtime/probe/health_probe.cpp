/*
 * Makes one HTTP request over a non-blocking TCP socket and turns the outcome into a ProbeFailure.
 * ProbeServerHttp runs Connect, SendRequest and ReadStatusLine in turn, each only after the one
 * before gave kNone. All three share one deadline, so a slow connect leaves less time for the
 * answer, and all wait through WaitFor, which also watches the quit flag. StartProbing must have
 * succeeded first, as Winsock calls fail without it.
 */
#include "service/runtime/probe/health_probe.h"

#include <winsock2.h>

#include <cstdio>

#include "rules/scoped_handle.h"

namespace {

// Every wait is cut into slices this long, so that a quit is noticed within one.
constexpr DWORD kSliceMs = 100;

// Not inheritable from birth: a launcher may be created on another thread meanwhile.
ScopedSocket OpenProbeSocket() {
  ScopedSocket probe(WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
  // A Windows that does not know the no-inherit flag refuses the first call; the second goes
  // without it, and inheritance is switched off afterwards.
  if (!probe.valid()) {
    probe.Reset(WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED));
  }
  if (probe.valid()) {
    SetHandleInformation(reinterpret_cast<HANDLE>(probe.get()), HANDLE_FLAG_INHERIT, 0);
  }
  return probe;
}

enum class Ready { kYes, kTimedOut, kQuit, kFailed };

// Waits until |socket| is writable (|write|) or readable, the deadline passes or |quit|.
Ready WaitFor(SOCKET socket, bool write, ULONGLONG deadline, const std::atomic<bool>& quit) {
  for (;;) {
    if (quit) return Ready::kQuit;
    ULONGLONG now = GetTickCount64();
    if (now >= deadline) return Ready::kTimedOut;
    // Cannot wrap, since the deadline was just found to lie ahead. With 250 ms left the slices are
    // 100, 100 and 50.
    ULONGLONG left = deadline - now;
    DWORD slice = left < kSliceMs ? static_cast<DWORD>(left) : kSliceMs;
    // Filled anew each round because select overwrites the sets. The second set is needed since
    // Winsock reports a failed connect there and not as writable.
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(socket, &ready);
    FD_SET(socket, &failed);
    timeval wait = {0, static_cast<long>(slice) * 1000};
    int result = select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &wait);
    if (result == SOCKET_ERROR) return Ready::kFailed;
    if (FD_ISSET(socket, &failed)) return Ready::kFailed;
    if (FD_ISSET(socket, &ready)) return Ready::kYes;
  }
}

ProbeFailure Connect(SOCKET socket, uint32_t address, int port, ULONGLONG deadline,
                     const std::atomic<bool>& quit) {
  sockaddr_in target = {};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<u_short>(port));
  target.sin_addr.s_addr = htonl(address);
  if (connect(socket, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) {
    return ProbeFailure::kNone;
  }
  if (WSAGetLastError() != WSAEWOULDBLOCK) return ProbeFailure::kRefused;
  Ready ready = WaitFor(socket, true, deadline, quit);
  if (ready == Ready::kTimedOut) return ProbeFailure::kTimedOut;
  if (ready == Ready::kQuit) return ProbeFailure::kSystem;
  int error = 0;
  int size = sizeof error;
  // Fetches the result of the pending connect, as a socket may be reported ready while an error is
  // stored on it.
  getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
  return ready == Ready::kYes && error == 0 ? ProbeFailure::kNone : ProbeFailure::kRefused;
}

ProbeFailure SendRequest(SOCKET socket, const char* request, size_t length, ULONGLONG deadline,
                         const std::atomic<bool>& quit) {
  size_t sent = 0;
  while (sent < length) {
    Ready ready = WaitFor(socket, true, deadline, quit);
    if (ready == Ready::kTimedOut) return ProbeFailure::kTimedOut;
    if (ready == Ready::kQuit) return ProbeFailure::kSystem;
    if (ready == Ready::kFailed) return ProbeFailure::kReset;
    // May take fewer bytes than offered: if 80 of 120 go out, the next round sends 40 from offset
    // 80.
    int n = send(socket, request + sent, static_cast<int>(length - sent), 0);
    if (n == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) continue;
      return ProbeFailure::kReset;
    }
    sent += static_cast<size_t>(n);
  }
  return ProbeFailure::kNone;
}

// Reads until the status line can be judged.
ProbeFailure ReadStatusLine(SOCKET socket, ULONGLONG deadline, const std::atomic<bool>& quit,
                            int* code) {
  char answer[kStatusLineLimit + 2];
  size_t size = 0;
  for (;;) {
    Ready ready = WaitFor(socket, false, deadline, quit);
    if (ready == Ready::kTimedOut) return ProbeFailure::kTimedOut;
    if (ready == Ready::kQuit) return ProbeFailure::kSystem;
    // A failed socket is treated like a closed one, so that a status line already received is
    // still judged.
    bool closed = ready == Ready::kFailed;
    if (!closed) {
      int n = recv(socket, answer + size, static_cast<int>(sizeof answer - size), 0);
      if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) continue;
      if (n > 0) {
        size += static_cast<size_t>(n);
      } else {
        closed = true;
      }
    }
    // A full buffer holds a line past the limit: the judge fails it.
    StatusVerdict verdict = JudgeStatusLine(answer, size, closed || size == sizeof answer);
    *code = verdict.code;
    if (verdict.judgement == StatusJudgement::kPassed) return ProbeFailure::kNone;
    // Neither verdict means the line is still incomplete, and the loop reads on behind the bytes
    // gathered so far.
    if (verdict.judgement == StatusJudgement::kFailed) return verdict.failure;
  }
}

}  // namespace

bool StartProbing() {
  WSADATA data;
  int error = WSAStartup(MAKEWORD(2, 2), &data);
  if (error == 0) return true;
  // WSAStartup returns its error instead of setting it, and HealthMonitor::Start reads it with
  // GetLastError.
  SetLastError(static_cast<DWORD>(error));
  return false;
}

ProbeFailure ProbeServerHttp(uint32_t address, int port, const char* path, DWORD timeoutMs,
                             const std::atomic<bool>& quit, int* code) {
  *code = 0;
  char ip[16];
  snprintf(ip, sizeof ip, "%u.%u.%u.%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
           (address >> 8) & 0xFF, address & 0xFF);
  char request[kProbeRequestSize];
  size_t length = BuildProbeRequest(path, ip, port, request, sizeof request);
  if (length == 0) return ProbeFailure::kSystem;
  ScopedSocket probe = OpenProbeSocket();
  if (!probe.valid()) return ProbeFailure::kSystem;
  u_long nonBlocking = 1;
  // A blocking socket could sit in connect or recv past the deadline and miss the quit flag.
  if (ioctlsocket(probe.get(), FIONBIO, &nonBlocking) != 0) return ProbeFailure::kSystem;
  ULONGLONG deadline = GetTickCount64() + timeoutMs;
  ProbeFailure failure = Connect(probe.get(), address, port, deadline, quit);
  if (failure == ProbeFailure::kNone)
    failure = SendRequest(probe.get(), request, length, deadline, quit);
  if (failure == ProbeFailure::kNone) failure = ReadStatusLine(probe.get(), deadline, quit, code);
  return failure;
}
