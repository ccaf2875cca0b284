// zandrelcheck's judgements over plain values: the ports, each registry value as the
// wrapper reads it, the service's last exit codes and its account. Pure; the launcher's
// and the wrapper's own rules decide what a value means, these only say whether that is
// what the operator likely meant.
#ifndef ZANDREL_CHECK_CHECK_RULES_H_
#define ZANDREL_CHECK_CHECK_RULES_H_

#include <cstdint>
#include <map>
#include <string>

#include "service/common/server_environment.h"
#include <vector>

#include "check/check_line.h"
#include "rules/service_settings.h"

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
// "REG_SZ", "REG_DWORD" ... for a registry type; "type <n>" for one without a name.
std::string RegistryTypeName(uint32_t type);
// Its bytes as the wrapper's reader rules take them (pointing into |stored|).
StoredBytes BytesOf(const StoredValue& stored);
CheckLine JudgeServiceValue(const ServiceValue& value, const StoredValue& stored,
                            const std::string& serviceName);

// ServerEnvironment as the launcher would get it: not set, or for each name its strings
// change the variable as it would be (expanded against |own|, this program's environment,
// which stands for the wrapper's; a name holding PASSWORD, SECRET, TOKEN or KEY without
// its value) or that it is removed; WARN for a string left out, for a value of another
// type, for JAVA_TOOL_OPTIONS, _JAVA_OPTIONS or JDK_JAVA_OPTIONS set there, and, once the
// value is set, that every user may read the service's key.
std::vector<CheckLine> JudgeServerEnvironment(const StoredValue& stored, const Environment& own);

// ExitActions as the loop reads it: not set, or each code with its action; WARN for a
// string left out, a value of another type, and a 727727 that keeps its own meaning.
std::vector<CheckLine> JudgeExitActions(const StoredValue& stored);

// A hook's command line as CreateProcess reads it: its program (between the first pair of
// quotes, or up to the first blank) and whether it was quoted.
struct HookProgram {
  std::string program;
  bool quoted = false;
};
HookProgram HookProgramOf(const std::string& commandLine);

// What zandrelcheck found of a hook's program: its full path as the wrapper would find it
// (empty: not found), and, for an unquoted one that is not found, a longer path up to a
// later blank that names a file (the program meant, unquoted).
struct HookProgramFound {
  std::string resolved;
  std::string unquotedMeant;
};

// A hook value (PreStartCommand and the like): not set; set, with its program; WARN for
// another type; FAIL for a program not found, and for one with a blank that is not quoted.
std::vector<CheckLine> JudgeHookCommand(const ServiceValue& value, const StoredValue& stored,
                                        const HookProgramFound& found);

// RestartDelayMax below RestartDelay, both as the wrapper reads them: the ceiling wins.
// Empty when the two fit together.
std::vector<CheckLine> JudgeRestartDelays(const StoredValue& delay, const StoredValue& delayMax,
                                          const std::string& serviceName);

// What to do about a service whose binary path is another installation's wrapper: the
// commands that move it to this installation's |wrapperPath| and its event source to
// |messageFile|, which keep every value under the service's key.
std::string MoveServiceHint(const std::string& serviceName, const std::string& wrapperPath,
                            const std::string& messageFile);
// The event source's command alone.
std::string EventSourceCommand(const std::string& serviceName, const std::string& messageFile);

// The keys of jvm.config (each once) that the launcher does not read, one WARN each with
// what is wrong: a blank or tab around a key it reads, a near miss such as
// "java.classpath", or no key of its at all. At most kMostKeyLines such lines, then one
// that counts the rest. |recognised| gets how many of |keys| the launcher reads.
constexpr size_t kMostKeyLines = 10;
std::vector<CheckLine> JudgeLaunchKeys(const std::vector<std::string>& keys, size_t* recognised);

// Every line of the jvm.config |text| that sets a key an earlier line already set, and
// that the launcher therefore does not read (the first line of a key wins): one WARN each,
// naming its line number and the earlier line's, lines split and read as the launcher
// reads them. At most kMostKeyLines such lines, then one that counts the rest.
std::vector<CheckLine> JudgeRepeatedLaunchKeys(const std::string& text);

// The Linux watchdog's keys of jvm.config: a WARN for each value it cannot use as written
// (with what it uses instead), none when all are usable or absent.
std::vector<CheckLine> JudgeHealthKeys(const std::map<std::string, std::string>& settings);

// The last exit codes the service reported; |systemText| explains a Win32 code that is not
// one of the wrapper's own (may be empty).
CheckLine JudgeLastExit(uint32_t win32ExitCode, uint32_t specificExitCode,
                        const std::string& systemText);

// The account the service runs as. LocalSystem gets the least-privilege hint.
bool IsLocalSystem(const std::string& account);
CheckLine JudgeAccount(const std::string& account, const std::string& serviceName);

#endif  // ZANDREL_CHECK_CHECK_RULES_H_
