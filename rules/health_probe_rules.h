// The liveness probe's decisions: where the probe goes, the HTTP request it sends, how the
// answer's status line is judged, and how failures in a row are counted. Pure, so that
// every rule is table-tested natively and the status-line judge is fuzzed.
#ifndef ZANDREL_RULES_HEALTH_PROBE_RULES_H_
#define ZANDREL_RULES_HEALTH_PROBE_RULES_H_

#include <cstddef>
#include <cstdint>

#include "rules/service_settings.h"

// Defaults of the values under the service key; an interval of 0 means no probing.
constexpr uint32_t kDefaultHealthCheckTimeoutS =
    ServiceValueRow(ServiceValueId::kHealthCheckTimeout).defaultValue;
constexpr uint32_t kDefaultHealthCheckFailures =
    ServiceValueRow(ServiceValueId::kHealthCheckFailures).defaultValue;
// Room for HealthCheckPath and its terminator; a longer value is not used.
constexpr size_t kProbePathSize = kHealthCheckPathSize;
// Room for the whole request.
constexpr size_t kProbeRequestSize = kProbePathSize + 96;
// A status line (without its line end) longer than this counts as malformed.
constexpr size_t kStatusLineLimit = 1024;

// Why a probe failed, or kNone.
enum class ProbeFailure {
  kNone,
  kRefused,     // nobody accepted the connection
  kReset,       // the connection broke before a status line arrived
  kTimedOut,    // no status line within HealthCheckTimeout
  kStatusCode,  // a status line arrived with a code outside 200-399
  kMalformed,   // the answer is no HTTP status line
  kSystem,      // the probe could not be made (socket, address)
};

// The words for |failure| in the hung-server event, with |code| for kStatusCode, into
// |buffer| of |size| bytes (always terminated). Returns |buffer|.
const char* DescribeProbeFailure(ProbeFailure failure, int code, char* buffer, size_t size);

// The server's application.properties as the launcher beside |modulePath| reads it: the
// directory of |modulePath| + "\..\config\application.properties". False when it does not
// fit |size| bytes.
bool ServerPropertiesPath(const char* modulePath, char* buffer, size_t size);

// Why probing is off for a launcher run, or kOn.
enum class ProbeTarget {
  kOn,
  kNoPropertiesFile,
  kNoHttpPort,         // zandrel.httpPort missing or 0
  kPortOutOfRange,     // not from 1 to 65535
  kNoAddress,          // zandrel.ip no strict dotted IPv4 address
  kNotThisMachine,     // neither loopback nor an address of this machine's interfaces
  kOwnAddressUnknown,  // not loopback, and this machine's addresses could not be read
  kPathUnreadable,     // HealthCheckPath stored as another type than REG_SZ, or too long
  kBadPath,            // HealthCheckPath cannot go on a request line
};

// What decides where a run's probes go. The probe never leaves this machine: it goes only
// to a loopback address (127.0.0.0/8) or to one of |ownAddresses| (host byte order, the
// IPv4 addresses of this machine's interfaces; |ownAddressesKnown| false when they could
// not be read), and only to a port from 1 to 65535.
struct ProbeFacts {
  bool properties = false;   // application.properties could be read
  int httpPort = 0;          // zandrel.httpPort as read; 0: none
  const char* ip = "";       // zandrel.ip, the address text the launcher's status uses
  bool pathReadable = true;  // HealthCheckPath missing or a REG_SZ that fits its room
  const char* path = "/";
  bool ownAddressesKnown = false;
  const uint32_t* ownAddresses = nullptr;
  size_t ownAddressCount = 0;
};

// Where the probe goes. On kOn, |address| holds the address in host byte order.
ProbeTarget DecideProbeTarget(const ProbeFacts& facts, uint32_t* address);

// Whether |address| (host byte order) is in 127.0.0.0/8.
bool IsLoopbackAddress(uint32_t address);

// Whether |port| can be probed: 1 to 65535.
bool IsProbePort(int port);

// The words for a |target| other than kOn, for the warning event.
const char* DescribeProbeTarget(ProbeTarget target);

// Parses strict dotted IPv4 ("127.0.0.1": four decimal parts of 0-255, nothing else) into
// host byte order (127.0.0.1 is 0x7F000001). False for anything else.
bool ParseIpv4Address(const char* text, uint32_t* address);

// Whether |path| may stand on the request line as it is: it starts with "/", fits
// kProbePathSize and holds no blank, control character or DEL (any of which could end
// the line or add a header).
bool IsProbePathUsable(const char* path);

// "GET <path> HTTP/1.1\r\nHost: <ip>:<port>\r\nConnection: close\r\n\r\n" into |buffer| of
// |size| bytes. Returns the length, or 0 when the path is unusable, the port is no
// IsProbePort or the text does not fit (nothing partial is left to send).
size_t BuildProbeRequest(const char* path, const char* ip, int port, char* buffer, size_t size);

enum class StatusJudgement { kNeedMore, kPassed, kFailed };
struct StatusVerdict {
  StatusJudgement judgement;
  int code;              // the status code, when one was read
  ProbeFailure failure;  // for kFailed
};

// Judges the first |size| bytes of an answer. |closed|: the peer closed the connection
// after them, so no more will come. A status line is "HTTP/<digit>.<digit> <3 digits>"
// followed by a blank or the line end, ended by "\n" (a "\r" before it is allowed); it
// passes with a code of 200 to 399. A line with no end yet needs more bytes unless it is
// already past kStatusLineLimit or the peer closed.
StatusVerdict JudgeStatusLine(const char* data, size_t size, bool closed);

// Counts one probe's result. Returns true when |failuresInRow| reached |limit| (a limit of
// 0 counts as 1); a pass sets the count back to 0.
bool CountProbeResult(bool passed, uint32_t limit, uint32_t* failuresInRow);

// Whether a failed probe that ended |sinceStartMs| milliseconds after the start event
// falls in the start period of |startPeriodS| seconds, and so does not count: only while
// no probe has passed since the start (|passedSinceStart|), since the first pass ends the
// period early. A period of 0 holds nothing.
bool InStartPeriod(uint64_t sinceStartMs, uint32_t startPeriodS, bool passedSinceStart);

#endif  // ZANDREL_RULES_HEALTH_PROBE_RULES_H_
