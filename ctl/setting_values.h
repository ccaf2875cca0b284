// zandrelctl's settings by name, over the one row per setting of service_values.h: finding
// a row by its name (and the nearest names for a mistyped one), checking what `set` is
// given against what the wrapper would apply as given, and describing a stored value as
// the wrapper reads it. Pure.
#ifndef ZANDREL_CTL_SETTING_VALUES_H_
#define ZANDREL_CTL_SETTING_VALUES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "rules/service_settings.h"

// The row named |name| (case ignored), or null.
const ServiceValue* FindSettingRow(const std::string& name);

// Up to three known names nearest to |name| (by edit distance, case ignored), nearest first;
// none when nothing is near.
std::vector<std::string> NearestSettingNames(const std::string& name);

// Whether an operator sets the row: every row but the wrapper's own state
// (CurrentOverwriteLog).
bool IsOperatorSetting(const ServiceValue& row);

// Whether the row's value is a text as the operator types it (Parameters, the probe's path,
// the environment and exit actions, the hooks, the priority word, the log directory): set,
// get and the settings file then take and give it with the \t, \\ and (between the strings
// of a REG_MULTI_SZ) \0 escapes.
bool IsTextSetting(const ServiceValue& row);

// What `set` stores: the row's own registry type, a number's decimal text for a text row.
// For a REG_MULTI_SZ, |text| holds the strings with a zero between each two.
struct SettingData {
  uint32_t type = kRegDwordType;
  uint32_t number = 0;
  std::string text;
};

// Checks |typed| for |row| as the wrapper would apply it and gives what to store. A number
// must be decimal digits, at least the reader's minimum and at most its longest; a flag 0 or
// 1; Parameters at most its room; HealthCheckPath a usable request path. False with the
// refusal (one line, naming the setting and what it accepts) otherwise.
bool PrepareSettingData(const ServiceValue& row, const std::string& typed, SettingData* data,
                        std::string* refusal);

// The seam of the reader: the number the wrapper applies for |stored| of |row|. Today's
// reader; the reader of a number stored as text joins here.
uint32_t AppliedNumber(const ServiceValue& row, const StoredBytes& stored);

// How a setting stands, for show, get and export.
struct SettingView {
  std::string name;
  bool stored = false;
  std::string storedType;  // "REG_SZ", "REG_DWORD", "REG_BINARY" ..., when stored
  std::string applied;     // the value as the wrapper reads it: a number, a text
  std::string unit;        // " s", " KB", ... or ""
  bool differs = false;    // the stored value is not what the wrapper applies (its note says)
  std::string note;        // why it differs: "stored REG_SZ \"60s\" is read as 0"
  std::string timing;      // "at each service start" ...
};

// |stored| of |row| as the wrapper reads it. A Parameters text is given whole (tabs kept).
SettingView ViewSetting(const ServiceValue& row, const StoredBytes& stored);

const char* TimingWords(ReadTiming timing);

// The "-password" values of a Parameters text replaced by kSecretPlaceholder.
std::string WithoutSecrets(const std::string& parameters);

// The values of the variables whose names hold PASSWORD, SECRET, TOKEN or KEY, in
// ServerEnvironment's strings (a zero between each two), replaced by kSecretPlaceholder.
std::string WithoutSecretVariables(const std::string& strings);
constexpr char kSecretPlaceholder[] = "<secret>";

// |value| of |row| as show and export give it: the arguments row without its "-password"
// values, the environment row without its secret variables' values; others as they are.
std::string WithoutRowSecrets(const ServiceValue& row, const std::string& value);

// A show line per setting; the JSON of one setting (an object).
std::string FormatSettingLine(const SettingView& view);
std::string SettingJson(const SettingView& view);
std::string JsonString(const std::string& text);

#endif  // ZANDREL_CTL_SETTING_VALUES_H_
