/*
 * Binds a datagram socket under the given name and hands out what arrives, one message a call.
 * Construction doesn't throw when the socket or the bind fails; it leaves bound() false, so
 * callers check that first. FillQueue sends to the address and length the constructor built.
 */
#include "tests/launcher_linux/notify_listener.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

NotifyListener::NotifyListener(const std::string& name) : name_(name) {
  socket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0 || name.empty() || name.size() >= sizeof address_.sun_path) return;
  std::memset(&address_, 0, sizeof address_);
  address_.sun_family = AF_UNIX;
  std::memcpy(address_.sun_path, name.data(), name.size());
  if (name[0] == '@') address_.sun_path[0] = '\0';
  // In an abstract name every counted byte belongs to the name, so no terminator is added: "@ab"
  // counts 3 bytes, the first now zero, while the path "/ab" counts 4.
  length_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() +
                                   (name[0] == '@' ? 0 : 1));
  bound_ = bind(socket_, reinterpret_cast<sockaddr*>(&address_), length_) == 0;
}

NotifyListener::~NotifyListener() {
  if (socket_ >= 0) close(socket_);
}

int NotifyListener::FillQueue() {
  int sender = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (sender < 0) return 0;
  int queued = 0;
  while (sendto(sender, "x", 1, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&address_), length_) ==
         1)
    ++queued;
  // Read before close(), which may change errno.
  bool full = errno == EAGAIN || errno == EWOULDBLOCK;
  close(sender);
  return full ? queued : 0;
}

bool NotifyListener::Receive(unsigned timeoutMs, std::string* message) {
  pollfd entry = {socket_, POLLIN, 0};
  if (poll(&entry, 1, static_cast<int>(timeoutMs)) != 1) return false;
  char buffer[4096];
  ssize_t n = recv(socket_, buffer, sizeof buffer, 0);
  if (n < 0) return false;
  message->assign(buffer, static_cast<size_t>(n));
  return true;
}

std::string AbstractName() {
  static int counter = 0;
  return "@zandrel-test-notify-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}
