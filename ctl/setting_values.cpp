#include "ctl/setting_values.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "check/check_rules.h"
#include "rules/health_probe_rules.h"
#include "rules/launcher_command_line.h"
#include "rules/launcher_placement.h"
#include "rules/output_capture_rules.h"
#include "rules/setting_rules.h"
#include "service/common/edit_distance.h"
#include "service/common/exit_actions.h"
#include "service/common/server_environment.h"

namespace {

std::string Lower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Decimal digits only, within |limit|.
bool ParseWholeNumber(const std::string& text, uint64_t limit, uint64_t* number) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > limit) return false;
  *number = value;
  return true;
}

std::string UnitWords(ValueUnit unit) {
  switch (unit) {
    case ValueUnit::kSeconds:
      return " of seconds";
    case ValueUnit::kKilobytes:
      return " of kilobytes";
    case ValueUnit::kMinutes:
      return " of minutes";
    case ValueUnit::kDays:
      return " of days";
    case ValueUnit::kMegabytes:
      return " of megabytes";
    case ValueUnit::kNone:
      break;
  }
  return "";
}

// What the row accepts, in words, for a refusal.
std::string Accepted(const ServiceValue& row) {
  if (row.use == ValueUse::kFlag) return "0 or 1";
  std::string words = "a whole number" + UnitWords(row.unit);
  uint64_t limit = row.type == ValueType::kText ? INT32_MAX : UINT32_MAX;
  if (row.longest != 0) limit = row.longest;
  if (row.belowMinimum != BelowMinimum::kNoMinimum && row.minimum > 0) {
    words += " from " + std::to_string(row.minimum) + " to " + std::to_string(limit);
  } else {
    words += " up to " + std::to_string(limit);
  }
  return words;
}

// A setting command's own too-small message, with the reader's minimum, on one line.
std::string CommandMessage(const ServiceValue& row) {
  char text[160];
  snprintf(text, sizeof text, row.command->tooSmallFormat, static_cast<int>(row.minimum));
  std::string message = text;
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return message;
}

std::string StoredText(const StoredBytes& stored) {
  size_t length = 0;
  while (length < stored.size && stored.data[length] != '\0') ++length;
  return std::string(stored.data, length);
}

// The strings of |text|, a zero between each two.
std::vector<std::string> SplitAtZeros(const std::string& text) {
  std::vector<std::string> strings;
  size_t start = 0;
  for (;;) {
    size_t zero = text.find('\0', start);
    strings.push_back(text.substr(start, zero == std::string::npos ? std::string::npos : zero - start));
    if (zero == std::string::npos) return strings;
    start = zero + 1;
  }
}

std::string JoinedWithZeros(const std::vector<std::string>& strings) {
  std::string text;
  for (size_t i = 0; i < strings.size(); ++i) text += (i == 0 ? "" : std::string(1, '\0')) + strings[i];
  return text;
}

// Checks the text rows beyond the numbers; false with the refusal.
bool PrepareText(const ServiceValue& row, const std::string& typed, SettingData* data,
                 std::string* refusal) {
  const std::string name = row.name;
  data->type = row.type == ValueType::kMultiText ? kRegMultiSzType : kRegSzType;
  data->text = typed;
  if (typed.size() >= kServiceStringsSize) {
    *refusal = name + ": at most " + std::to_string(kServiceStringsSize - 1) + " characters";
    return false;
  }
  switch (row.use) {
    case ValueUse::kEnvironment: {
      ServerEnvironmentResult result = ApplyServerEnvironment({}, SplitAtZeros(typed));
      if (!result.refused.empty()) {
        *refusal = name + ": \"" + result.refused[0] +
                   "\" is not NAME=value (NAME= removes a variable; \\0 between the strings)";
        return false;
      }
      return true;
    }
    case ValueUse::kExitActions: {
      ExitActionsParse parse = ParseExitActions(SplitAtZeros(typed));
      if (!parse.refused.empty()) {
        *refusal = name + ": \"" + parse.refused[0] +
                   "\" is not <code>=restart|stop|fail or default=<action> (\\0 between the "
                   "strings)";
        return false;
      }
      return true;
    }
    case ValueUse::kPriority:
      if (PriorityClassOf(typed) == 0) {
        *refusal = name + ": \"" + typed +
                   "\" is not one of idle, below_normal, normal, above_normal, high";
        return false;
      }
      return true;
    case ValueUse::kDirectory:
      if (!IsAbsoluteDirectory(typed.c_str())) {
        *refusal = name + ": \"" + typed + "\" is not an absolute directory (D:\\logs, "
                          "\\\\server\\share\\logs)";
        return false;
      }
      return true;
    case ValueUse::kCommand:
      if (typed.find_first_not_of(" \t") == std::string::npos) {
        *refusal = name + ": a command line, not an empty text (unset removes the hook)";
        return false;
      }
      return true;
    default:
      return true;
  }
}

std::string StoredRepresentation(const StoredBytes& stored) {
  if (stored.type == kRegSzType || stored.type == 2 /* REG_EXPAND_SZ */) {
    return "\"" + StoredText(stored) + "\"";
  }
  uint32_t number = 0;
  if (DwordFromStored(stored, &number)) return std::to_string(number);
  return std::to_string(stored.size) + " bytes";
}

}  // namespace

const ServiceValue* FindSettingRow(const std::string& name) {
  std::string lower = Lower(name);
  for (const ServiceValue& row : kServiceValues) {
    if (Lower(row.name) == lower) return &row;
  }
  return nullptr;
}

std::vector<std::string> NearestSettingNames(const std::string& name) {
  std::string lower = Lower(name);
  std::vector<std::pair<size_t, std::string>> nearest;
  for (const ServiceValue& row : kServiceValues) {
    if (!IsOperatorSetting(row)) continue;
    std::string candidate = Lower(row.name);
    size_t distance = EditDistance(lower, candidate);
    // A name that contains what was typed counts as nearest too ("Delay": RestartDelay).
    if (lower.size() >= 4 && candidate.find(lower) != std::string::npos) distance = 1;
    if (distance <= std::max<size_t>(3, lower.size() / 3)) nearest.push_back({distance, row.name});
  }
  std::stable_sort(nearest.begin(), nearest.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (size_t i = 0; i < nearest.size() && i < 3; ++i) names.push_back(nearest[i].second);
  return names;
}

bool IsOperatorSetting(const ServiceValue& row) { return row.use != ValueUse::kSlot; }

bool IsTextSetting(const ServiceValue& row) {
  switch (row.use) {
    case ValueUse::kArguments:
    case ValueUse::kProbePath:
    case ValueUse::kEnvironment:
    case ValueUse::kExitActions:
    case ValueUse::kCommand:
    case ValueUse::kPriority:
    case ValueUse::kDirectory:
      return true;
    case ValueUse::kNumber:
    case ValueUse::kSlot:
    case ValueUse::kFlag:
      return false;
  }
  return false;
}

bool PrepareSettingData(const ServiceValue& row, const std::string& typed, SettingData* data,
                        std::string* refusal) {
  const std::string name = row.name;
  switch (row.use) {
    case ValueUse::kSlot:
      *refusal = name + " is the wrapper's own state, not a setting";
      return false;
    case ValueUse::kArguments:
      if (typed.size() >= kParametersSize) {
        *refusal = name + ": at most " + std::to_string(kParametersSize - 1) +
                   " characters are used, not " + std::to_string(typed.size());
        return false;
      }
      data->type = kRegSzType;
      data->text = typed;
      return true;
    case ValueUse::kProbePath:
      if (typed.size() >= kHealthCheckPathSize || !IsProbePathUsable(typed.c_str())) {
        *refusal = name + ": a request path starting with / without blanks or control "
                          "characters, shorter than " +
                   std::to_string(kHealthCheckPathSize) + " characters";
        return false;
      }
      data->type = kRegSzType;
      data->text = typed;
      return true;
    case ValueUse::kEnvironment:
    case ValueUse::kExitActions:
    case ValueUse::kCommand:
    case ValueUse::kPriority:
    case ValueUse::kDirectory:
      return PrepareText(row, typed, data, refusal);
    case ValueUse::kFlag:
    case ValueUse::kNumber:
      break;
  }
  uint64_t limit = row.type == ValueType::kText ? INT32_MAX : UINT32_MAX;
  if (row.longest != 0) limit = row.longest;
  if (row.use == ValueUse::kFlag) limit = 1;
  uint64_t number = 0;
  bool belowMinimum = false;
  if (ParseWholeNumber(typed, UINT32_MAX, &number) && number <= limit) {
    belowMinimum = row.belowMinimum != BelowMinimum::kNoMinimum && number < row.minimum;
    if (!belowMinimum) {
      data->number = static_cast<uint32_t>(number);
      data->type = row.type == ValueType::kText ? kRegSzType : kRegDwordType;
      data->text = std::to_string(number);
      return true;
    }
  }
  std::string why = "\"" + typed + "\" is not " + Accepted(row);
  if (belowMinimum && row.command != nullptr) why = CommandMessage(row) + "; " + why;
  *refusal = name + ": " + why;
  return false;
}

uint32_t AppliedNumber(const ServiceValue& row, const StoredBytes& stored) {
  return NumberFromStored(row, stored);
}

const char* TimingWords(ReadTiming timing) {
  switch (timing) {
    case ReadTiming::kAtServiceStart:
      return "at each service start";
    case ReadTiming::kAtFirstLauncherStart:
      return "at the first launcher start";
    case ReadTiming::kAtEachUse:
      return "at each use";
  }
  return "";
}

SettingView ViewSetting(const ServiceValue& row, const StoredBytes& stored) {
  SettingView view;
  view.name = row.name;
  view.stored = stored.present;
  if (stored.present) view.storedType = RegistryTypeName(stored.type);
  view.timing = TimingWords(row.timing);
  uint32_t rowType = row.type == ValueType::kText ? kRegSzType : kRegDwordType;
  if (row.use == ValueUse::kArguments) {
    bool usable = stored.present && stored.type == kRegSzType && stored.size <= kParametersSize;
    view.applied = usable ? StoredText(stored) : "";
    view.differs = stored.present && !usable;
    if (view.differs) view.note = "stored as " + view.storedType + ", which is not used";
    return view;
  }
  if (IsTextSetting(row) && row.use != ValueUse::kProbePath) {
    uint32_t rowType = row.type == ValueType::kMultiText ? kRegMultiSzType : kRegSzType;
    // A REG_SZ counts as one string of a REG_MULTI_SZ row, as the wrapper reads it.
    bool usable = stored.present && stored.size <= kServiceStringsSize &&
                  (stored.type == rowType || (rowType == kRegMultiSzType && stored.type == kRegSzType));
    if (usable && rowType == kRegMultiSzType) {
      view.applied = JoinedWithZeros(MultiStringsFrom(stored.data, stored.size));
    } else if (usable) {
      view.applied = StoredText(stored);
    }
    view.differs = stored.present && !usable;
    if (view.differs) view.note = "stored as " + view.storedType + ", which is not used";
    return view;
  }
  if (row.use == ValueUse::kProbePath) {
    char path[kHealthCheckPathSize];
    bool used = ProbePathFromStored(stored, path);
    view.applied = path;
    view.differs = stored.present && !used;
    if (view.differs) view.note = "stored as " + view.storedType + ", which is not used";
    return view;
  }
  view.unit = UnitSuffix(row.unit);
  uint32_t applied = AppliedNumber(row, stored);
  view.applied = std::to_string(applied);
  if (stored.present &&
      (stored.type != rowType || (row.use == ValueUse::kNumber && !StoredNumberApplies(row, stored)))) {
    view.differs = true;
    view.note = "stored " + view.storedType + " " + StoredRepresentation(stored) +
                " is read as " + view.applied + view.unit + "; set it again to store a " +
                RegistryTypeName(rowType);
  }
  return view;
}

std::string WithoutSecretVariables(const std::string& strings) {
  std::vector<std::string> shown = SplitAtZeros(strings);
  for (std::string& entry : shown) {
    size_t equals = entry.find('=');
    if (equals != std::string::npos && equals + 1 < entry.size() &&
        IsSecretVariable(entry.substr(0, equals))) {
      entry = entry.substr(0, equals + 1) + kSecretPlaceholder;
    }
  }
  return JoinedWithZeros(shown);
}

std::string WithoutSecrets(const std::string& parameters) {
  std::string result;
  size_t start = 0;
  bool secretNext = false;
  while (start <= parameters.size()) {
    size_t end = parameters.find('\t', start);
    if (end == std::string::npos) end = parameters.size();
    std::string token = parameters.substr(start, end - start);
    if (secretNext && !token.empty()) {
      token = kSecretPlaceholder;
      secretNext = false;
    } else if (token == "-password") {
      secretNext = true;
    }
    result += token;
    if (end < parameters.size()) result += '\t';
    start = end + 1;
  }
  return result;
}

std::string FormatSettingLine(const SettingView& view) {
  char line[512];
  std::string value = view.applied + view.unit;
  if (value.empty()) value = "(none)";
  std::string source = view.stored ? "stored " + view.storedType : "default";
  snprintf(line, sizeof line, "%-24s %-14s %-18s read %s", view.name.c_str(), value.c_str(),
           source.c_str(), view.timing.c_str());
  std::string text = line;
  if (view.differs) text += "\n    note: " + view.note;
  return text;
}

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (c == '\t') {
      json += "\\t";
    } else if (c == '\n') {
      json += "\\n";
    } else if (c == '\r') {
      json += "\\r";
    } else if (u < 0x20) {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\u%04x", u);
      json += escaped;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

std::string WithoutRowSecrets(const ServiceValue& row, const std::string& value) {
  if (row.use == ValueUse::kArguments) return WithoutSecrets(value);
  if (row.use == ValueUse::kEnvironment) return WithoutSecretVariables(value);
  return value;
}

std::string SettingJson(const SettingView& view) {
  std::string json = "{\"name\": " + JsonString(view.name) +
                     ", \"value\": " + JsonString(view.applied) +
                     ", \"unit\": " + JsonString(view.unit.empty() ? "" : view.unit.substr(1)) +
                     ", \"stored\": " + (view.stored ? "true" : "false") +
                     ", \"storedType\": " + (view.stored ? JsonString(view.storedType) : "null") +
                     ", \"read\": " + JsonString(view.timing);
  if (view.differs) json += ", \"note\": " + JsonString(view.note);
  return json + "}";
}
