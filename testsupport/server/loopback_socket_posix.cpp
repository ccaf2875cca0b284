// POSIX side of loopback_socket.h; only POSIX code belongs here.
#include "testsupport/server/loopback_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Accepts numeric addresses only: inet_pton returns 1 for a valid dotted address and looks up no
// host names. Port and address are both stored in network byte order.
bool FillAddress(const std::string& address, int port, sockaddr_in* out) {
  memset(out, 0, sizeof(*out));
  out->sin_family = AF_INET;
  out->sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
  return inet_pton(AF_INET, address.c_str(), &out->sin_addr) == 1;
}

}  // namespace

bool IsIpv4Address(const std::string& address) {
  sockaddr_in unused;
  return FillAddress(address, 0, &unused);
}

SocketHandle ListenTcp(const std::string& address, int port, int* boundPort, std::string* error) {
  sockaddr_in where;
  if (!FillAddress(address, port, &where)) {
    *error = "not an IPv4 address: " + address;
    return kNoSocket;
  }
  // Close-on-exec keeps a program started by this process from inheriting the socket and holding
  // the port open after it is closed here.
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (s < 0) {
    *error = std::string("socket failed: ") + strerror(errno);
    return kNoSocket;
  }
  // Linux refuses a second listener anyway; this only forgives connections in TIME_WAIT.
  int on = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  if (bind(s, reinterpret_cast<sockaddr*>(&where), sizeof(where)) != 0 ||
      listen(s, SOMAXCONN) != 0) {
    *error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + strerror(errno);
    // Closed only after the message is built, because close may overwrite errno.
    close(s);
    return kNoSocket;
  }
  if (boundPort) {
    socklen_t size = sizeof(where);
    // Reads the address back from the system, since for port 0 the number is chosen during bind.
    getsockname(s, reinterpret_cast<sockaddr*>(&where), &size);
    *boundPort = ntohs(where.sin_port);
  }
  return s;
}

bool WaitReadable(SocketHandle socket, unsigned timeoutMs) {
  // poll also reports a hang-up or an error as an event, so true can mean that the next receive
  // returns 0 or -1. False covers both a timeout and a failed poll.
  pollfd entry{static_cast<int>(socket), POLLIN, 0};
  return poll(&entry, 1, static_cast<int>(timeoutMs)) > 0;
}

SocketHandle AcceptConnection(SocketHandle listener) {
  // The accepted socket does not take over the listener's close-on-exec flag, so it is requested
  // again.
  int s = accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
  return s < 0 ? kNoSocket : s;
}

SocketHandle ConnectTcp(const std::string& address, int port) {
  sockaddr_in where;
  if (!FillAddress(address, port, &where)) return kNoSocket;
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (s < 0) return kNoSocket;
  // Blocks until the connection is made or fails; the reason for a failure is not passed on.
  if (connect(s, reinterpret_cast<sockaddr*>(&where), sizeof(where)) != 0) {
    close(s);
    return kNoSocket;
  }
  return s;
}

int ReceiveSome(SocketHandle socket, char* buffer, size_t size) {
  ssize_t n = recv(static_cast<int>(socket), buffer, size, 0);
  return n < 0 ? -1 : static_cast<int>(n);
}

bool SendAll(SocketHandle socket, const std::string& data) {
  // send may take only part of the data: of 10 bytes it may accept 4, and the next round then
  // offers the remaining 6. Empty data succeeds without a call.
  size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL: a peer that already left must not raise SIGPIPE in the test.
    ssize_t n = send(static_cast<int>(socket), data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

void ShutdownSending(SocketHandle socket) { shutdown(static_cast<int>(socket), SHUT_WR); }

void CloseSocket(SocketHandle socket) {
  // Ignoring kNoSocket lets a caller pass on the result of a failed listen, accept or connect.
  if (socket != kNoSocket) close(static_cast<int>(socket));
}
