// A stand-in for the Zandrel server, for tests. It honours the server's side of the
// launcher's contract: it listens on 127.0.0.1 at the shutdown port and at the HTTP port,
// ends when one connection to the shutdown port delivers exactly the shutdown word, and
// closes its ports as it ends. Used by the stand-alone test server program and by the
// test Java runtime's server class.
#ifndef ZANDREL_TESTSUPPORT_SERVER_TEST_SERVER_H_
#define ZANDREL_TESTSUPPORT_SERVER_TEST_SERVER_H_

#include <string>

struct TestServerOptions {
  // application.properties to read the ports, the address and the shutdown word from.
  std::string propertiesPath;
  // Seconds the ports stay open after the word arrived, before the server ends.
  int slowStopSeconds = 0;
  // Never end on the word (the ports stay open until the process ends).
  bool ignoreShutdownWord = false;
  // When set, one line per shutdown-port connection that delivered bytes is appended: the
  // number of bytes received, a blank, the bytes in lower-case hex. Bare connections (port
  // probes) are not recorded.
  std::string recordPath;
  // When set, read at every HTTP request: a file holding "hang" makes the server take the
  // request and never answer it (the connection stays open until the server ends), one
  // holding "500" makes it answer "500 Internal Server Error", one holding "late <n>"
  // makes it answer "503 Service Unavailable" until n seconds after it started (the
  // ports are open from the start); anything else, or no file, gives the usual 200
  // answer. Lets a test make a running server stop answering, or answer only late.
  std::string httpSwitchPath;
  // When set, one line per HTTP connection that delivered bytes is appended: the request's
  // first line. Bare connections (port probes) are not recorded.
  std::string httpRecordPath;
};

struct TestServer;

// Reads the properties and opens both listening ports (a port of 0 is not opened), then
// serves them on a thread of its own. Null when the file cannot be read or a port cannot
// be opened; |error| then says why.
TestServer* StartTestServer(const TestServerOptions& options, std::string* error);

// Blocks until the server has ended (the word arrived and the slow stop passed). The
// ports are closed when this returns. Frees |server|.
void WaitForTestServer(TestServer* server);

#endif  // ZANDREL_TESTSUPPORT_SERVER_TEST_SERVER_H_
