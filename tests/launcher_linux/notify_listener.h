// A datagram socket in the role of the service manager's notification socket, for the
// Linux launcher's tests: a path in the file system, or an abstract name (NOTIFY_SOCKET
// "@name").
#ifndef ZANDREL_TESTS_LAUNCHER_LINUX_NOTIFY_LISTENER_H_
#define ZANDREL_TESTS_LAUNCHER_LINUX_NOTIFY_LISTENER_H_

#include <sys/socket.h>
#include <sys/un.h>

#include <string>

class NotifyListener {
 public:
  explicit NotifyListener(const std::string& name);
  ~NotifyListener();
  NotifyListener(const NotifyListener&) = delete;
  NotifyListener& operator=(const NotifyListener&) = delete;

  bool bound() const { return bound_; }
  const std::string& name() const { return name_; }

  // Sends to this socket until its queue takes no more; the number of messages queued.
  int FillQueue();

  // One message, waiting at most |timeoutMs| (0: only what has arrived); false when none.
  bool Receive(unsigned timeoutMs, std::string* message);

 private:
  std::string name_;
  sockaddr_un address_{};
  socklen_t length_ = 0;
  int socket_ = -1;
  bool bound_ = false;
};

// A fresh abstract socket name, unique to this process.
std::string AbstractName();

#endif  // ZANDREL_TESTS_LAUNCHER_LINUX_NOTIFY_LISTENER_H_
