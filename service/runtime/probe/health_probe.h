// One liveness probe of the server: an HTTP request to its HTTP port over TCP, judged by
// the answer's status line (health_probe_rules.h).
#ifndef ZANDREL_SERVICE_RUNTIME_PROBE_HEALTH_PROBE_H_
#define ZANDREL_SERVICE_RUNTIME_PROBE_HEALTH_PROBE_H_

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "rules/health_probe_rules.h"

// Readies Winsock for the probes; false (with the error as the last error) when it cannot
// be had. Call once before the first probe.
bool StartProbing();

// Sends "GET |path|" to |address| (host byte order) at |port| and reads up to the status
// line, all within |timeoutMs|. Returns kNone when the status line has a code of 200 to
// 399, else why it failed; |code| gets the status code when one was read. Its socket is
// not inheritable, so a launcher started meanwhile does not hold it. Returns within
// about 100 ms once |quit| is set (the result is then kSystem and means nothing).
ProbeFailure ProbeServerHttp(uint32_t address, int port, const char* path, DWORD timeoutMs,
                             const std::atomic<bool>& quit, int* code);

#endif  // ZANDREL_SERVICE_RUNTIME_PROBE_HEALTH_PROBE_H_
