// Feeds arbitrary answers to the liveness probe's status-line judge, and arbitrary paths
// and addresses to the request builder. Built with -DZANDREL_FUZZ=ON and clang (libFuzzer).
#include <cstddef>
#include <cstdint>
#include <string>

#include "rules/health_probe_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  for (bool closed : {false, true}) {
    StatusVerdict verdict = JudgeStatusLine(text, size, closed);
    if (verdict.judgement == StatusJudgement::kPassed &&
        (verdict.code < 200 || verdict.code > 399)) {
      __builtin_trap();
    }
    if (closed && verdict.judgement == StatusJudgement::kNeedMore) __builtin_trap();
  }
  std::string path = std::string(text, size).c_str();  // up to a NUL, as the registry text
  char request[kProbeRequestSize];
  size_t length = BuildProbeRequest(path.c_str(), "127.0.0.1", 8080, request, sizeof request);
  // A request is one line of blank-free words: no header can be smuggled in.
  if (length != 0 && std::string(request, length).find("\r\n") != 4 + path.size() + 9) {
    __builtin_trap();
  }
  uint32_t address = 0;
  ParseIpv4Address(path.c_str(), &address);
  return 0;
}
