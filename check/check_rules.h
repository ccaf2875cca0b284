// zandrelcheck's judgements over plain values: the ports, each registry value as the
// wrapper reads it, the service's last exit codes and its account. Pure; the launcher's
// and the wrapper's own rules decide what a value means, these only say whether that is
// what the operator likely meant.
#ifndef ZANDREL_CHECK_CHECK_RULES_H_
#define ZANDREL_CHECK_CHECK_RULES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "check/check_line.h"
#include "service/common/service_values.h"

// The two ports as application.properties gives them, and for each configured one whether
// another program already accepts connections on it (only when |probed|).
struct PortFacts {
  int httpPort = 0;
  int shutdownPort = 0;
  bool probed = false;
  bool httpTaken = false;
  bool shutdownTaken = false;
};
std::vector<CheckLine> JudgePorts(const PortFacts& facts);

// A registry value as stored: whether it exists, its registry type (REG_SZ 1, REG_DWORD
// 4, ...) and its bytes.
struct StoredValue {
  bool present = false;
  uint32_t type = 0;
  std::string data;
};
CheckLine JudgeServiceValue(const ServiceValue& value, const StoredValue& stored,
                            const std::string& serviceName);

// The last exit codes the service reported; |systemText| explains a Win32 code that is not
// one of the wrapper's own (may be empty).
CheckLine JudgeLastExit(uint32_t win32ExitCode, uint32_t specificExitCode,
                        const std::string& systemText);

// The account the service runs as. LocalSystem gets the least-privilege hint.
bool IsLocalSystem(const std::string& account);
CheckLine JudgeAccount(const std::string& account, const std::string& serviceName);

#endif  // ZANDREL_CHECK_CHECK_RULES_H_
