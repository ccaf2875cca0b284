// The settings file of export and import: one "Name = value" line per stored setting, the
// defaults of the others as comment lines ("# Name = value"), text values with a tab
// written \t and a backslash \\. Pure.
#ifndef ZANDREL_CTL_SETTINGS_FILE_H_
#define ZANDREL_CTL_SETTINGS_FILE_H_

#include <string>
#include <vector>

#include "ctl/setting_values.h"

std::string EscapeSettingText(const std::string& text);
// \t gives a tab, \\ a backslash; any other backslash stands for itself.
std::string UnescapeSettingText(const std::string& text);

// The file for |views| (one per operator setting, in the rows' order). A Parameters value
// keeps its -password values only with |includeSecrets|; otherwise they are
// kSecretPlaceholder, which import refuses.
std::string FormatSettingsFile(const std::string& serviceName,
                               const std::vector<SettingView>& views, bool includeSecrets);

struct ImportedSetting {
  const ServiceValue* row = nullptr;
  SettingData data;
};

// Every line of |text| checked: blank lines and lines starting with # are skipped; each
// other line must be "Name = value" with a known operator setting (once) and a value that
// set accepts. False with one message per wrong line ("line N: ...") when any is wrong;
// |settings| is then empty.
bool ParseSettingsFile(const std::string& text, std::vector<ImportedSetting>* settings,
                       std::vector<std::string>* errors);

#endif  // ZANDREL_CTL_SETTINGS_FILE_H_
