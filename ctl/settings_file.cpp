/*
 * Turns setting views into "Name = value" lines and turns such lines back into typed setting data.
 * Both directions look the name up with FindSettingRow, and the row found decides whether the
 * value is escaped on the way out and unescaped on the way in. The parser goes through the whole
 * text even after a bad line, gathering one message per wrong line, and hands over its settings
 * only when there is no message. Nothing is kept between calls.
 */
#include "ctl/settings_file.h"

#include <set>
#include <sstream>

namespace {

// Carriage return is in the set so that files with CRLF line ends read the same as LF ones. A text
// of blanks alone gives an empty string.
std::string Trimmed(const std::string& text) {
  size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(start, end - start + 1);
}

// A Parameters token, or a ServerEnvironment string's value, that export left out.
bool HoldsPlaceholder(const std::string& value) {
  // Tokens end at a tab (arguments) or a NUL (environment strings). A token counts when it is the
  // placeholder itself, as in "-password", tab, "<secret>", or when it ends in "=<secret>" with
  // something before it, as in "DB_PASSWORD=<secret>".
  const std::string ofVariable = std::string("=") + kSecretPlaceholder;
  size_t start = 0;
  // The <= admits an empty last token. The loop still ends, because a last token sets end to
  // size() and start then becomes size() + 1.
  while (start <= value.size()) {
    // The length 2 is needed: without it the string would stop at its NUL and only tabs would
    // split.
    size_t end = value.find_first_of(std::string("\t\0", 2), start);
    if (end == std::string::npos) end = value.size();
    std::string token = value.substr(start, end - start);
    if (token == kSecretPlaceholder ||
        (token.size() > ofVariable.size() &&
         token.compare(token.size() - ofVariable.size(), ofVariable.size(), ofVariable) == 0)) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

// The backslash must be doubled along with the rest, or the path C:\temp would come back with a
// tab in place of "\t".
std::string EscapeSettingText(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '\t') {
      escaped += "\\t";
    } else if (c == '\0') {
      escaped += "\\0";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string UnescapeSettingText(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    // For a backslash at the very end, next is the NUL character, not the digit '0', so the
    // backslash is kept as it is.
    char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (text[i] == '\\' && (next == 't' || next == '\\' || next == '0')) {
      plain += next == 't' ? '\t' : next == '0' ? '\0' : '\\';
      // Skipping the second character keeps a doubled backslash from starting another escape: \\t
      // gives a backslash and the letter t, not a tab.
      ++i;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

std::string FormatSettingsFile(const std::string& serviceName,
                               const std::vector<SettingView>& views, bool includeSecrets) {
  std::string text = "# Settings of the service " + serviceName +
                     " as the wrapper reads them (zandrelctl export).\n"
                     "# Apply with: zandrelctl import <name> <file>. Lines starting with # are "
                     "defaults, not applied.\n";
  for (const SettingView& view : views) {
    std::string value = view.applied;
    const ServiceValue* row = FindSettingRow(view.name);
    bool isText = row != nullptr && IsTextSetting(*row);
    // Secrets are replaced before escaping, while the value still has its raw tabs and NULs
    // between the parts.
    if (row != nullptr && !includeSecrets) value = WithoutRowSecrets(*row, value);
    if (isText) value = EscapeSettingText(value);
    // A text setting whose view differs becomes a comment line even when it is stored, so an
    // import passes over it.
    bool stored = view.stored && !(isText && view.differs);
    text += (stored ? "" : "# ") + view.name + " = " + value + "\n";
  }
  return text;
}

// |errors| must be empty on entry, since any entry in it makes the result false. On false,
// |settings| is not written to.
bool ParseSettingsFile(const std::string& text, std::vector<ImportedSetting>* settings,
                       std::vector<std::string>* errors) {
  std::vector<ImportedSetting> parsed;
  // Keyed by row rather than by the name as typed, so RestartDelay and restartdelay count as the
  // same setting.
  std::set<const ServiceValue*> seen;
  std::istringstream lines(text);
  size_t number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    std::string content = Trimmed(line);
    // A # is a comment mark only as the first character after blanks; later in the line it belongs
    // to the value.
    if (content.empty() || content[0] == '#') continue;
    std::string where = "line " + std::to_string(number) + ": ";
    // Only the first = divides the line, so a value such as -Dp=C:\x keeps its own.
    size_t equals = content.find('=');
    if (equals == std::string::npos) {
      errors->push_back(where + "not \"Name = value\": " + content);
      continue;
    }
    std::string name = Trimmed(content.substr(0, equals));
    // The value as written: blanks around it go, a text's own tabs are written \t.
    std::string value = Trimmed(content.substr(equals + 1));
    const ServiceValue* row = FindSettingRow(name);
    if (row == nullptr || !IsOperatorSetting(*row)) {
      std::string message = where + "no setting " + name;
      std::vector<std::string> nearest = NearestSettingNames(name);
      for (size_t i = 0; i < nearest.size(); ++i) message += (i == 0 ? "; did you mean " : ", ") + nearest[i];
      errors->push_back(message);
      continue;
    }
    // The row is marked before its value is checked, so a second line for it is reported even when
    // the first was refused.
    if (!seen.insert(row).second) {
      errors->push_back(where + std::string(row->name) + " is given twice");
      continue;
    }
    if (IsTextSetting(*row)) value = UnescapeSettingText(value);
    // This has to follow the unescaping, because HoldsPlaceholder splits at real tabs and NULs,
    // not at their written forms.
    if ((row->use == ValueUse::kArguments || row->use == ValueUse::kEnvironment) &&
        HoldsPlaceholder(value)) {
      errors->push_back(where + std::string(row->name) + " holds " + kSecretPlaceholder +
                        " where a secret was left out at export; put the value in, "
                        "or export with --include-secrets");
      continue;
    }
    ImportedSetting setting;
    setting.row = row;
    std::string refusal;
    if (!PrepareSettingData(*row, value, &setting.data, &refusal)) {
      errors->push_back(where + refusal);
      continue;
    }
    parsed.push_back(setting);
  }
  if (!errors->empty()) return false;
  *settings = parsed;
  return true;
}
