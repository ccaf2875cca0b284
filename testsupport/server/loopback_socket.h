// A tiny TCP layer for the test server and the test fixtures: listen, accept, connect,
// send and receive on IPv4 addresses, with the same calls on Windows and POSIX. Sockets
// are plain integers so that no system header leaks into the callers. Every function may
// be called from any thread; the sockets library is started on first use.
#ifndef ZANDREL_TESTSUPPORT_SERVER_LOOPBACK_SOCKET_H_
#define ZANDREL_TESTSUPPORT_SERVER_LOOPBACK_SOCKET_H_

#include <cstddef>
#include <cstdint>
#include <string>

using SocketHandle = intptr_t;
constexpr SocketHandle kNoSocket = -1;

// True when |address| is a dotted IPv4 address of four decimal parts.
bool IsIpv4Address(const std::string& address);

// A listening socket bound to |address|:|port| (port 0 picks a free one); kNoSocket on
// failure, with |error| saying why. |boundPort| (may be null) receives the port bound.
SocketHandle ListenTcp(const std::string& address, int port, int* boundPort, std::string* error);

// Waits up to |timeoutMs| until |socket| is readable (for a listener: a connection waits).
bool WaitReadable(SocketHandle socket, unsigned timeoutMs);

// The next connection of |listener|; kNoSocket on failure. Blocks unless WaitReadable said
// a connection waits.
SocketHandle AcceptConnection(SocketHandle listener);

// A connected socket to |address|:|port|; kNoSocket when the connection is refused.
SocketHandle ConnectTcp(const std::string& address, int port);

// Bytes received (> 0), 0 when the peer closed its side, -1 on an error. Blocks unless
// WaitReadable said data waits.
int ReceiveSome(SocketHandle socket, char* buffer, size_t size);

// Sends every byte of |data|; false on an error (a peer that went away is no crash).
bool SendAll(SocketHandle socket, const std::string& data);

// Ends the sending direction: the peer reads the end of the stream.
void ShutdownSending(SocketHandle socket);

void CloseSocket(SocketHandle socket);

#endif  // ZANDREL_TESTSUPPORT_SERVER_LOOPBACK_SOCKET_H_
