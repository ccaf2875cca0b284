// The test server: two listener threads, one short-lived thread per connection.
#include "testsupport/server/test_server.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "testsupport/server/loopback_socket.h"
#include "testsupport/server/server_properties.h"

namespace {

const char kLoopback[] = "127.0.0.1";
// No Content-Length is sent: the body ends where the server stops sending.
const char kHttpResponse[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nZandrel test server\n";
const char kHttpErrorResponse[] =
    "HTTP/1.0 500 Internal Server Error\r\nContent-Type: text/plain\r\n\r\nfailing\n";
const char kHttpUnavailableResponse[] =
    "HTTP/1.0 503 Service Unavailable\r\nContent-Type: text/plain\r\n\r\nstarting\n";
constexpr size_t kShutdownReadLimit = 64 * 1024;
// Counted from the start of the connection's thread. A client that sends the word but never closes
// is still judged by what arrived once this time is over.
constexpr auto kShutdownReadTime = std::chrono::seconds(10);
constexpr auto kHttpReadTime = std::chrono::seconds(2);
// Waits are sliced so that every thread notices the end within this time.
constexpr unsigned kSliceMs = 50;

using Clock = std::chrono::steady_clock;

}  // namespace

// Made by StartTestServer and freed by WaitForTestServer. The threads hold plain pointers to it,
// so they must be joined before it is deleted.
struct TestServer {
  TestServerOptions options;
  ServerProperties properties;
  SocketHandle shutdownListener = kNoSocket;
  SocketHandle httpListener = kNoSocket;
  Clock::time_point started = Clock::now();
  // Read by the threads without the mutex, hence atomic. It is set only after the slow stop,
  // whereas |ending| is set as soon as the word arrives.
  std::atomic<bool> closing{false};
  std::thread listenerThreads[2];

  std::mutex mutex;  // guards everything below
  std::condition_variable wordArrived;
  bool ending = false;
  std::vector<std::thread> connections;

  void Listen(SocketHandle listener, bool shutdownPort);
  void ServeShutdownConnection(SocketHandle connection);
  void ServeHttpConnection(SocketHandle connection);
  const char* HttpResponse(const std::string& mode) const;
  void Record(const std::string& bytes);
  void RecordHttpRequest(const std::string& request);
};

namespace {

// Reads until the peer closes, |limit| bytes arrived, |deadline| passed or the server
// closes; with |untilBlankLine|, also stops at the end of an HTTP request head.
std::string ReadConnection(TestServer* server, SocketHandle connection, size_t limit,
                           Clock::time_point deadline, bool untilBlankLine) {
  std::string bytes;
  char buffer[4096];
  while (!server->closing && Clock::now() < deadline && bytes.size() < limit) {
    // Searches everything received so far, so a blank line split between two reads is found too.
    if (untilBlankLine && bytes.find("\r\n\r\n") != std::string::npos) break;
    if (!WaitReadable(connection, kSliceMs)) continue;
    // Keeps the result within |limit|: with 65000 of 65536 bytes in, the next read asks for at
    // most 536.
    size_t room = limit - bytes.size();
    int n = ReceiveSome(connection, buffer, room < sizeof(buffer) ? room : sizeof(buffer));
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

// The loop variable must be unsigned: byte 0xff then gives the indexes 15 and 15, where a negative
// char would index before |digits|.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

// Leaves |contents| untouched when the file cannot be opened; ServeHttpConnection relies on this
// to treat a missing switch file as an empty mode.
bool ReadWholeFile(const std::string& path, std::string* contents) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream text;
  text << file.rdbuf();
  *contents = text.str();
  return true;
}

// Returns kNoSocket both for port 0 and for a failure, and sets |error| only for the failure, so
// callers must look at the port number to tell them apart.
SocketHandle OpenPort(const std::string& address, int port, const char* what, std::string* error) {
  if (port == 0) return kNoSocket;
  std::string why;
  SocketHandle listener = ListenTcp(address, port, nullptr, &why);
  if (listener == kNoSocket) *error = std::string(what) + " port: " + why;
  return listener;
}

}  // namespace

void TestServer::Listen(SocketHandle listener, bool shutdownPort) {
  while (!closing) {
    if (!WaitReadable(listener, kSliceMs)) continue;
    SocketHandle connection = AcceptConnection(listener);
    if (connection == kNoSocket) continue;
    // Both listener threads add to |connections|. Finished threads stay in it until
    // WaitForTestServer joins them.
    std::lock_guard<std::mutex> lock(mutex);
    connections.emplace_back([this, connection, shutdownPort] {
      if (shutdownPort) {
        ServeShutdownConnection(connection);
      } else {
        ServeHttpConnection(connection);
      }
      CloseSocket(connection);
    });
  }
}

// The word counts only as the whole content of a connection, so this reads on until the peer
// closes instead of stopping at a match.
void TestServer::ServeShutdownConnection(SocketHandle connection) {
  std::string bytes = ReadConnection(this, connection, kShutdownReadLimit,
                                     Clock::now() + kShutdownReadTime, false);
  // Recorded before acting, so the record is complete when the server has ended.
  if (!options.recordPath.empty() && !bytes.empty()) Record(bytes);
  if (bytes != properties.shutdownWord || options.ignoreShutdownWord) return;
  // Setting |ending| under the mutex keeps the notification from falling between the waiter's
  // check and its sleep, where it would be lost.
  std::lock_guard<std::mutex> lock(mutex);
  ending = true;
  wordArrived.notify_all();
}

// Method and path are not looked at, and a connection that sent nothing is answered as well.
void TestServer::ServeHttpConnection(SocketHandle connection) {
  std::string request =
      ReadConnection(this, connection, kShutdownReadLimit, Clock::now() + kHttpReadTime, true);
  if (!options.httpRecordPath.empty() && !request.empty()) RecordHttpRequest(request);
  std::string mode;
  if (!options.httpSwitchPath.empty()) ReadWholeFile(options.httpSwitchPath, &mode);
  // Only the start of the file is compared, so a trailing newline does no harm and an empty mode
  // matches nothing.
  if (mode.compare(0, 4, "hang") == 0) {
    while (!closing) std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
    return;
  }
  SendAll(connection, HttpResponse(mode));
  // Let the client close first, so the port is not left with connections in TIME_WAIT and
  // a restarted server can bind it again at once.
  ShutdownSending(connection);
  ReadConnection(this, connection, kShutdownReadLimit, Clock::now() + kHttpReadTime, false);
}

const char* TestServer::HttpResponse(const std::string& mode) const {
  if (mode.compare(0, 3, "500") == 0) return kHttpErrorResponse;
  if (mode.compare(0, 5, "late ") == 0) {
    // "late 30" gives 503 until 30 seconds after |started|; text without a number counts as 0 and
    // so gives 200 at once.
    auto answersFrom = started + std::chrono::seconds(atoi(mode.c_str() + 5));
    if (Clock::now() < answersFrom) return kHttpUnavailableResponse;
  }
  return kHttpResponse;
}

// Opens and closes the file for each line, so a test can read the line while the server runs. The
// mutex keeps lines of simultaneous connections from mixing.
void TestServer::Record(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex);
  FILE* file = fopen(options.recordPath.c_str(), "ab");
  if (file == nullptr) return;
  fprintf(file, "%zu %s\n", bytes.size(), Hex(bytes).c_str());
  fclose(file);
}

void TestServer::RecordHttpRequest(const std::string& request) {
  // Without a line end |end| is npos, and substr then takes the whole request.
  size_t end = request.find("\r\n");
  std::string line = request.substr(0, end);
  std::lock_guard<std::mutex> lock(mutex);
  FILE* file = fopen(options.httpRecordPath.c_str(), "ab");
  if (file == nullptr) return;
  fprintf(file, "%s\n", line.c_str());
  fclose(file);
}

// Starts threads only after both ports are dealt with, so the failure path has none to join.
TestServer* StartTestServer(const TestServerOptions& options, std::string* error) {
  std::string text;
  if (!ReadWholeFile(options.propertiesPath, &text)) {
    *error = "cannot read " + options.propertiesPath;
    return nullptr;
  }
  TestServer* server = new TestServer;
  server->options = options;
  server->properties = ParseServerProperties(text);
  const ServerProperties& p = server->properties;
  std::string httpAddress = IsIpv4Address(p.ip) ? p.ip : kLoopback;
  server->shutdownListener = OpenPort(kLoopback, p.shutdownPort, "shutdown", error);
  // The HTTP port is not tried after the shutdown port failed; otherwise a second failure would
  // overwrite the first message in |error|.
  if (server->shutdownListener != kNoSocket || p.shutdownPort == 0) {
    server->httpListener = OpenPort(httpAddress, p.httpPort, "HTTP", error);
  }
  if ((p.shutdownPort != 0 && server->shutdownListener == kNoSocket) ||
      (p.httpPort != 0 && server->httpListener == kNoSocket)) {
    // Only this listener can be open here: either it failed itself and HTTP was never tried, or
    // HTTP failed.
    CloseSocket(server->shutdownListener);
    delete server;
    return nullptr;
  }
  if (server->shutdownListener != kNoSocket) {
    server->listenerThreads[0] = std::thread([server] { server->Listen(server->shutdownListener, true); });
  }
  if (server->httpListener != kNoSocket) {
    server->listenerThreads[1] = std::thread([server] { server->Listen(server->httpListener, false); });
  }
  return server;
}

void WaitForTestServer(TestServer* server) {
  {
    std::unique_lock<std::mutex> lock(server->mutex);
    // The predicate also covers a word that arrived before this call. Only a shutdown-port
    // connection sets |ending|, so with shutdown port 0 this waits for good.
    server->wordArrived.wait(lock, [server] { return server->ending; });
  }
  // The mutex is released by now, so the listeners go on accepting and serving during the slow
  // stop.
  std::this_thread::sleep_for(std::chrono::seconds(server->options.slowStopSeconds));
  server->closing = true;
  // The listeners are joined before their sockets are closed, so neither waits on a closed handle.
  // A port that was not opened has no joinable thread.
  for (std::thread& listener : server->listenerThreads) {
    if (listener.joinable()) listener.join();
  }
  CloseSocket(server->shutdownListener);
  CloseSocket(server->httpListener);
  // No thread adds connections any more; the ones left end within one slice.
  std::vector<std::thread> connections;
  {
    std::lock_guard<std::mutex> lock(server->mutex);
    // Joining happens outside the lock, because a connection thread may still need the mutex to
    // write its record; holding it here would deadlock.
    connections.swap(server->connections);
  }
  for (std::thread& connection : connections) connection.join();
  delete server;
}
