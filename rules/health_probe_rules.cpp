/*
 * Turns facts gathered by a caller into decisions about a liveness probe; no socket, file or
 * registry key is opened here. DecideProbeTarget settles whether and to which address a probe may
 * go, BuildProbeRequest writes the text to send, and JudgeStatusLine looks at the bytes received
 * so far. CountProbeResult and InStartPeriod then weigh the outcome. No state is kept between
 * calls: the failure count and the buffers belong to the caller, who passes the whole answer so
 * far each time, not just the newest bytes.
 */
#include "rules/health_probe_rules.h"

#include <cstdio>
#include <cstring>

#include "rules/module_names.h"

namespace {

// A plain range check, unlike isdigit, ignores the locale and is defined for negative char values.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where the status line ends ("\n"), or |size| when no line end has arrived.
size_t LineEnd(const char* data, size_t size) {
  // An empty answer may come with a null pointer, which memchr must not be given even for a size
  // of 0.
  const void* end = size == 0 ? nullptr : memchr(data, '\n', size);
  return end == nullptr ? size : static_cast<size_t>(static_cast<const char*>(end) - data);
}

// Reads "HTTP/d.d ddd" and what may follow the code from the line |line| of |length|
// bytes (without "\r\n"); false when it is no status line.
bool ParseStatusLine(const char* line, size_t length, int* code) {
  static const char kPrefix[] = "HTTP/";
  const size_t prefix = sizeof kPrefix - 1;
  // The 7 covers "d.d ddd", so the shortest line accepted has 12 bytes, as in "HTTP/1.1 204". This
  // check must come first, as it keeps p[0] to p[6] inside the line.
  if (length < prefix + 7 || memcmp(line, kPrefix, prefix) != 0) return false;
  const char* p = line + prefix;
  if (!IsDigit(p[0]) || p[1] != '.' || !IsDigit(p[2]) || p[3] != ' ') return false;
  if (!IsDigit(p[4]) || !IsDigit(p[5]) || !IsDigit(p[6])) return false;
  // In a line of exactly 12 bytes p[7] is already past the end, hence the length test. "HTTP/1.1
  // 2000" is refused here because p[7] is '0'.
  if (length > prefix + 7 && p[7] != ' ') return false;
  *code = (p[4] - '0') * 100 + (p[5] - '0') * 10 + (p[6] - '0');
  return true;
}

StatusVerdict Failed(ProbeFailure failure, int code = 0) {
  return {StatusJudgement::kFailed, code, failure};
}

}  // namespace

const char* DescribeProbeFailure(ProbeFailure failure, int code, char* buffer, size_t size) {
  const char* words = "no failure";
  switch (failure) {
    case ProbeFailure::kNone:
      break;
    case ProbeFailure::kRefused:
      words = "the connection was refused";
      break;
    case ProbeFailure::kReset:
      words = "the connection was closed before an answer came";
      break;
    case ProbeFailure::kTimedOut:
      words = "no answer within the time-out";
      break;
    case ProbeFailure::kStatusCode:
      // The only wording that carries a number, so it is formatted here and skips the shared "%s"
      // below.
      snprintf(buffer, size, "the answer had status code %d", code);
      return buffer;
    case ProbeFailure::kMalformed:
      words = "the answer was not an HTTP status line";
      break;
    case ProbeFailure::kSystem:
      words = "the probe could not be made";
      break;
  }
  snprintf(buffer, size, "%s", words);
  return buffer;
}

bool ServerPropertiesPath(const char* modulePath, char* buffer, size_t size) {
  PathPieces pieces = SplitWindowsPath(modulePath);
  size_t directory = pieces.directoryLength;
  // The launcher's directory has no separator at its end; the suffix brings its own.
  if (directory > 0 &&
      (pieces.directory[directory - 1] == '\\' || pieces.directory[directory - 1] == '/')) {
    --directory;
  }
  int length = snprintf(buffer, size, "%.*s%.*s\\..\\config\\application.properties",
                        static_cast<int>(pieces.driveLength), pieces.drive,
                        static_cast<int>(directory), pieces.directory);
  // snprintf returns the length the full text needs, without the terminator, so a length equal to
  // |size| is already cut short. The buffer is emptied so that a shortened path cannot name some
  // other file.
  if (length < 0 || static_cast<size_t>(length) >= size) {
    if (size > 0) buffer[0] = '\0';
    return false;
  }
  return true;
}

bool IsLoopbackAddress(uint32_t address) { return (address >> 24) == 127; }

bool IsProbePort(int port) { return port >= 1 && port <= 65535; }

ProbeTarget DecideProbeTarget(const ProbeFacts& facts, uint32_t* address) {
  // The order of the checks decides which reason is reported when several apply: the first one
  // wins. |address| is written only after the last check, so a refusal leaves it untouched.
  if (!facts.properties) return ProbeTarget::kNoPropertiesFile;
  if (facts.httpPort == 0) return ProbeTarget::kNoHttpPort;
  if (!IsProbePort(facts.httpPort)) return ProbeTarget::kPortOutOfRange;
  uint32_t parsed = 0;
  if (!ParseIpv4Address(facts.ip, &parsed)) return ProbeTarget::kNoAddress;
  if (!IsLoopbackAddress(parsed)) {
    if (!facts.ownAddressesKnown) return ProbeTarget::kOwnAddressUnknown;
    bool own = false;
    for (size_t i = 0; i < facts.ownAddressCount && !own; ++i) {
      own = facts.ownAddresses[i] == parsed;
    }
    if (!own) return ProbeTarget::kNotThisMachine;
  }
  if (!facts.pathReadable) return ProbeTarget::kPathUnreadable;
  if (!IsProbePathUsable(facts.path)) return ProbeTarget::kBadPath;
  *address = parsed;
  return ProbeTarget::kOn;
}

const char* DescribeProbeTarget(ProbeTarget target) {
  switch (target) {
    case ProbeTarget::kOn:
      break;
    case ProbeTarget::kNoPropertiesFile:
      return "config\\application.properties cannot be read";
    case ProbeTarget::kNoHttpPort:
      return "zandrel.httpPort is missing or 0";
    case ProbeTarget::kPortOutOfRange:
      return "zandrel.httpPort is not a port from 1 to 65535";
    case ProbeTarget::kNoAddress:
      return "zandrel.ip is not an IPv4 address";
    case ProbeTarget::kNotThisMachine:
      return "zandrel.ip is neither a loopback address nor an address of this machine";
    case ProbeTarget::kOwnAddressUnknown:
      return "zandrel.ip is not a loopback address, and this machine's addresses cannot be "
             "read";
    case ProbeTarget::kPathUnreadable:
      static_assert(kProbePathSize == 1024, "the words name the room");
      return "HealthCheckPath is not a REG_SZ of fewer than 1024 characters";
    case ProbeTarget::kBadPath:
      return "HealthCheckPath does not start with / or holds a blank or control character";
  }
  return "probing is on";
}

bool ParseIpv4Address(const char* text, uint32_t* address) {
  if (text == nullptr) return false;
  uint32_t host = 0;
  const char* p = text;
  for (int part = 0; part < 4; ++part) {
    // Parts two to four must each be preceded by one dot, which is consumed here.
    if (part > 0 && *p++ != '.') return false;
    if (!IsDigit(*p)) return false;
    unsigned value = 0;
    int digits = 0;
    // Reading stops after a fourth digit, which is enough to refuse the part and keeps |value| at
    // 9999 or less, so it cannot overflow.
    while (IsDigit(*p) && digits < 4) {
      value = value * 10 + static_cast<unsigned>(*p++ - '0');
      ++digits;
    }
    if (digits > 3 || value > 255) return false;
    host = (host << 8) | value;
  }
  if (*p != '\0') return false;
  *address = host;
  return true;
}

bool IsProbePathUsable(const char* path) {
  if (path == nullptr || path[0] != '/') return false;
  size_t length = 0;
  for (const char* p = path; *p != '\0'; ++p, ++length) {
    unsigned char c = static_cast<unsigned char>(*p);
    // The unsigned copy keeps bytes from 0x80 up from comparing as negative and being taken for
    // control characters. The length test refuses the 1024th character, so 1023 and the terminator
    // fit.
    if (c <= 0x20 || c == 0x7F || length + 1 >= kProbePathSize) return false;
  }
  return true;
}

size_t BuildProbeRequest(const char* path, const char* ip, int port, char* buffer, size_t size) {
  if (size == 0) return 0;
  buffer[0] = '\0';
  if (!IsProbePathUsable(path) || !IsProbePort(port)) return 0;
  int length = snprintf(buffer, size, "GET %s HTTP/1.1\r\nHost: %s:%d\r\nConnection: close\r\n\r\n",
                        path, ip, port);
  if (length < 0 || static_cast<size_t>(length) >= size) {
    buffer[0] = '\0';
    return 0;
  }
  return static_cast<size_t>(length);
}

StatusVerdict JudgeStatusLine(const char* data, size_t size, bool closed) {
  size_t end = LineEnd(data, size);
  bool ended = end < size;
  size_t length = end;
  if (ended && length > 0 && data[length - 1] == '\r') --length;
  // Tested before completeness, so a peer that never ends its line is given up on instead of
  // waited for.
  if (length > kStatusLineLimit) return Failed(ProbeFailure::kMalformed);
  if (!ended) {
    // What has come must at least begin like a status line.
    static const char kPrefix[] = "HTTP/";
    // Only the bytes that have come are compared: "HT" may still grow into a status line, while
    // "SS" fails at once.
    size_t compared = size < sizeof kPrefix - 1 ? size : sizeof kPrefix - 1;
    if (compared > 0 && memcmp(data, kPrefix, compared) != 0)
      return Failed(ProbeFailure::kMalformed);
    if (!closed) return {StatusJudgement::kNeedMore, 0, ProbeFailure::kNone};
    return Failed(size == 0 ? ProbeFailure::kReset : ProbeFailure::kMalformed);
  }
  int code = 0;
  if (!ParseStatusLine(data, length, &code)) return Failed(ProbeFailure::kMalformed);
  if (code < 200 || code > 399) return Failed(ProbeFailure::kStatusCode, code);
  return {StatusJudgement::kPassed, code, ProbeFailure::kNone};
}

bool CountProbeResult(bool passed, uint32_t limit, uint32_t* failuresInRow) {
  if (passed) {
    *failuresInRow = 0;
    return false;
  }
  // The count stops at its maximum; wrapping to 0 would make a long row of failures look like
  // none.
  if (*failuresInRow < UINT32_MAX) ++*failuresInRow;
  return *failuresInRow >= (limit == 0 ? 1 : limit);
}

bool InStartPeriod(uint64_t sinceStartMs, uint32_t startPeriodS, bool passedSinceStart) {
  // Widening before the multiplication keeps long periods from overflowing 32 bits. The end is
  // exclusive: with 10 seconds, 9999 ms is inside and 10000 ms is not.
  return !passedSinceStart && sinceStartMs < static_cast<uint64_t>(startPeriodS) * 1000;
}
