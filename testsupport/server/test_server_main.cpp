// zandrel_test_server --properties FILE [--slow-stop SECONDS] [--ignore-word] [--record FILE]
// Prints "listening" once its ports are open; exits 0 when it ended on the shutdown word,
// 2 on bad arguments, an unreadable file or a port it cannot open.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testsupport/server/test_server.h"

namespace {

const char kUsage[] =
    "usage: zandrel_test_server --properties FILE [--slow-stop SECONDS] [--ignore-word] "
    "[--record FILE] [--http-switch FILE] [--http-record FILE]\n";

bool ParseArguments(int argc, char** argv, TestServerOptions* options) {
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    bool hasValue = i + 1 < argc;
    if (word == "--properties" && hasValue) {
      options->propertiesPath = argv[++i];
    } else if (word == "--record" && hasValue) {
      options->recordPath = argv[++i];
    } else if (word == "--http-switch" && hasValue) {
      options->httpSwitchPath = argv[++i];
    } else if (word == "--http-record" && hasValue) {
      options->httpRecordPath = argv[++i];
    } else if (word == "--slow-stop" && hasValue) {
      char* end = nullptr;
      long seconds = strtol(argv[++i], &end, 10);
      if (*end != '\0' || seconds < 0 || seconds > 3600) return false;
      options->slowStopSeconds = static_cast<int>(seconds);
    } else if (word == "--ignore-word") {
      options->ignoreShutdownWord = true;
    } else {
      return false;
    }
  }
  return !options->propertiesPath.empty();
}

}  // namespace

int main(int argc, char** argv) {
  TestServerOptions options;
  if (!ParseArguments(argc, argv, &options)) {
    fputs(kUsage, stderr);
    return 2;
  }
  std::string error;
  TestServer* server = StartTestServer(options, &error);
  if (server == nullptr) {
    fprintf(stderr, "zandrel_test_server: %s\n", error.c_str());
    return 2;
  }
  fputs("listening\n", stdout);
  fflush(stdout);
  WaitForTestServer(server);
  return 0;
}
