// Windows Sockets side of loopback_socket.h; only Windows code belongs here.
#include "testsupport/server/loopback_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>

namespace {

// Called by the functions that can come first: the address check, listening and connecting. The
// others need a socket obtained through those. call_once makes concurrent first callers wait until
// the startup call has returned.
void StartSockets() {
  static std::once_flag once;
  // Never cleaned up: the library stays up for the life of the process.
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}

bool FillAddress(const std::string& address, int port, sockaddr_in* out) {
  ZeroMemory(out, sizeof(*out));
  out->sin_family = AF_INET;
  out->sin_port = htons(static_cast<u_short>(port & 0xFFFF));
  // Only 1 means a valid dotted address; 0 and -1 both become false.
  return inet_pton(AF_INET, address.c_str(), &out->sin_addr) == 1;
}

}  // namespace

bool IsIpv4Address(const std::string& address) {
  StartSockets();
  sockaddr_in unused;
  return FillAddress(address, 0, &unused);
}

SocketHandle ListenTcp(const std::string& address, int port, int* boundPort, std::string* error) {
  StartSockets();
  sockaddr_in where;
  if (!FillAddress(address, port, &where)) {
    *error = "not an IPv4 address: " + address;
    return kNoSocket;
  }
  // SO_REUSEADDR is left unset here: on Windows it would let a second socket bind a port that is
  // already in use.
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    *error = "socket failed: " + std::to_string(WSAGetLastError());
    return kNoSocket;
  }
  if (bind(s, reinterpret_cast<sockaddr*>(&where), sizeof(where)) != 0 ||
      listen(s, SOMAXCONN) != 0) {
    *error = "cannot listen on " + address + ":" + std::to_string(port) + ", error " +
             std::to_string(WSAGetLastError());
    // The error code is fetched for the message before this call, which could replace it.
    closesocket(s);
    return kNoSocket;
  }
  if (boundPort) {
    int size = sizeof(where);
    // Overwrites where with the actual address, so a request for port 0 reports the port the
    // system picked.
    getsockname(s, reinterpret_cast<sockaddr*>(&where), &size);
    *boundPort = ntohs(where.sin_port);
  }
  return static_cast<SocketHandle>(s);
}

bool WaitReadable(SocketHandle socket, unsigned timeoutMs) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(static_cast<SOCKET>(socket), &readable);
  // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us.
  timeval limit{static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
  // Winsock ignores the first argument, so 0 will do. A timeout gives 0 and an error a negative
  // value; both return false.
  return select(0, &readable, nullptr, nullptr, &limit) > 0;
}

SocketHandle AcceptConnection(SocketHandle listener) {
  SOCKET s = accept(static_cast<SOCKET>(listener), nullptr, nullptr);
  // Translates the Winsock failure value into the one callers compare with.
  return s == INVALID_SOCKET ? kNoSocket : static_cast<SocketHandle>(s);
}

SocketHandle ConnectTcp(const std::string& address, int port) {
  StartSockets();
  sockaddr_in where;
  if (!FillAddress(address, port, &where)) return kNoSocket;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return kNoSocket;
  // Blocks until connected or failed. The socket is closed on failure because the caller gets no
  // handle to close.
  if (connect(s, reinterpret_cast<sockaddr*>(&where), sizeof(where)) != 0) {
    closesocket(s);
    return kNoSocket;
  }
  return static_cast<SocketHandle>(s);
}

int ReceiveSome(SocketHandle socket, char* buffer, size_t size) {
  int n = recv(static_cast<SOCKET>(socket), buffer, static_cast<int>(size), 0);
  // A result of 0 passes through unchanged and tells the caller that the peer closed its side.
  return n < 0 ? -1 : n;
}

bool SendAll(SocketHandle socket, const std::string& data) {
  // Counts the bytes accepted so far, since one call may take only part of the data; each round
  // continues from there.
  size_t sent = 0;
  while (sent < data.size()) {
    int n = send(static_cast<SOCKET>(socket), data.data() + sent,
                 static_cast<int>(data.size() - sent), 0);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Receiving still works afterwards, so a reply can be read after the request has ended.
void ShutdownSending(SocketHandle socket) { shutdown(static_cast<SOCKET>(socket), SD_SEND); }

void CloseSocket(SocketHandle socket) {
  if (socket != kNoSocket) closesocket(static_cast<SOCKET>(socket));
}
