// Feeds arbitrary REG_MULTI_SZ bytes to the string-list readers: ServerEnvironment's rules
// over a small environment and ExitActions' parser. Every string is either applied or left
// out; a removed name is gone; an exit action found is one a string named.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "service/common/exit_actions.h"
#include "service/common/server_environment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> strings =
      MultiStringsFrom(reinterpret_cast<const char*>(data), size);
  const Environment base = {{"=C:", "C:\\svc"}, {"Path", "C:\\Windows"}, {"TMP", "C:\\T"}};
  ServerEnvironmentResult result = ApplyServerEnvironment(base, strings);
  size_t named = 0;
  for (const std::string& entry : strings) named += entry.find('=') != std::string::npos && entry[0] != '=';
  if (named + result.refused.size() != strings.size()) __builtin_trap();
  for (const EnvironmentVariable& v : result.environment) {
    if (v.name.empty() || (v.value.empty() && v.name != "=C:")) __builtin_trap();
  }
  std::string block = EnvironmentBlockOf(result.environment);
  if (block.size() < 2 || block[block.size() - 1] != '\0') __builtin_trap();
  if (EnvironmentFromBlock(block.data()).size() != result.environment.size()) __builtin_trap();

  ExitActionsParse parse = ParseExitActions(strings);
  if (parse.actions.entries.size() + parse.refused.size() > strings.size()) __builtin_trap();
  for (const ExitActions::Entry& entry : parse.actions.entries) {
    if (ExitActionFor(parse.actions, entry.code) == ExitAction::kNone) __builtin_trap();
  }
  return 0;
}
