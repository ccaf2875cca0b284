// The environment the launcher is given: the wrapper's own, changed by the strings of the
// service's ServerEnvironment value ("NAME=value" each, in order). A %NAME% in a value is
// replaced by NAME's value as it stands after the strings before it (a name that is not
// set is kept as written, as Windows does); "NAME=" removes NAME; a later string wins;
// names compare without case, as Windows compares them. Pure, so that the wrapper and
// zandrelcheck apply the same rules and the native build tests them.
#ifndef ZANDREL_SERVICE_COMMON_SERVER_ENVIRONMENT_H_
#define ZANDREL_SERVICE_COMMON_SERVER_ENVIRONMENT_H_

#include <cstddef>
#include <string>
#include <vector>

struct EnvironmentVariable {
  std::string name;
  std::string value;
};
using Environment = std::vector<EnvironmentVariable>;

// The variables of an environment block as Windows gives it ("NAME=value" strings, each
// ended by a zero, the block by one more). Strings that start with '=' (the current
// directories of the drives, "=C:=C:\x") keep their leading '=' in the name.
Environment EnvironmentFromBlock(const char* block);

// Whether |a| and |b| name the same variable (ASCII letters without case).
bool SameVariableName(const std::string& a, const std::string& b);

// |text| with every %NAME% that |environment| sets replaced by its value.
std::string ExpandVariables(const std::string& text, const Environment& environment);

struct ServerEnvironmentResult {
  Environment environment;
  // The strings that were left out: no '=', or an empty name.
  std::vector<std::string> refused;
};

// |base| changed by |strings| in their order.
ServerEnvironmentResult ApplyServerEnvironment(const Environment& base,
                                               const std::vector<std::string>& strings);

// The block CreateProcess takes: "NAME=value" strings sorted by name without case, each
// ended by a zero, and one zero more (two when there is no variable).
std::string EnvironmentBlockOf(const Environment& environment);

// The strings of a REG_MULTI_SZ value's |size| bytes: each ended by a zero, the list by an
// empty string (or the end of the bytes); a last string without its zero still counts.
std::vector<std::string> MultiStringsFrom(const char* data, size_t size);

// Whether a variable's value is kept out of what is shown: its name holds PASSWORD,
// SECRET, TOKEN or KEY (without case).
bool IsSecretVariable(const std::string& name);

#endif  // ZANDREL_SERVICE_COMMON_SERVER_ENVIRONMENT_H_
