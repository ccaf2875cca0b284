// set, get, unset, show, export and import: every setting by its name, driven by the rows.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ctl/ctl_commands.h"
#include "ctl/ctl_registry.h"
#include "ctl/settings_file.h"
#include "rules/exit_codes.h"

namespace {

// The row named |name|, or null after a refusal that names the nearest known names.
const ServiceValue* SettingRowOrRefuse(const CtlRun& run, const std::string& name) {
  const ServiceValue* row = FindSettingRow(name);
  if (row != nullptr && IsOperatorSetting(*row)) return row;
  std::string message = "no setting " + name;
  std::vector<std::string> nearest = NearestSettingNames(name);
  for (size_t i = 0; i < nearest.size(); ++i) message += (i == 0 ? "; did you mean " : ", ") + nearest[i];
  if (nearest.empty()) message += "; zandrelctl show <name> lists them";
  PrintCtlError(run, message);
  return nullptr;
}

// The views of every operator setting of the service, in the rows' order. False after a
// message when the key cannot be read.
bool ReadViews(const CtlRun& run, std::vector<SettingView>* views) {
  for (const ServiceValue& row : kServiceValues) {
    if (!IsOperatorSetting(row)) continue;
    StoredValue value;
    LONG status = ReadServiceKeyValue(run.context.serviceName, row.name, &value);
    if (status != ERROR_SUCCESS) {
      PrintCtlError(run, std::string("the service's key cannot be read: ") + WindowsErrorText(status));
      return false;
    }
    views->push_back(ViewSetting(row, BytesOf(value)));
  }
  return true;
}

void Print(const std::string& text) {
  fwrite(text.data(), 1, text.size(), stdout);
  fflush(stdout);
}

// Opens the service for a setting command; the context names it by its key name after.
int OpenForSettings(CtlRun& run, const ParsedCtlCommandLine& parsed) {
  ScopedServiceHandle manager;
  ScopedServiceHandle service;
  return OpenNamedService(run, parsed.arguments[0], &manager, &service);
}

}  // namespace

int RunCtlSet(CtlRun& run, const ParsedCtlCommandLine& parsed) {
  const ServiceValue* row = SettingRowOrRefuse(run, parsed.arguments[1]);
  if (row == nullptr) return kCtlExitCodeUsage;
  SettingData data;
  std::string refusal;
  // A tab or a zero cannot be typed on a command line: texts take \t, and the strings of a
  // REG_MULTI_SZ \0 between them, as the settings file does.
  std::string typed =
      IsTextSetting(*row) ? UnescapeSettingText(parsed.arguments[2]) : parsed.arguments[2];
  if (!PrepareSettingData(*row, typed, &data, &refusal)) {
    PrintCtlError(run, refusal + "; nothing was stored");
    return kCtlExitCodeUsage;
  }
  int opened = OpenForSettings(run, parsed);
  if (opened != kCtlExitCodeSuccess) return opened;
  LONG status = WriteServiceKeyValue(run.context.serviceName, row->name, data);
  if (status != ERROR_SUCCESS) {
    PrintCtlError(run, std::string(row->name) + " was not stored: " + WindowsErrorText(status));
    return kCtlExitCodeFailed;
  }
  std::string shown = IsTextSetting(*row) ? EscapeSettingText(data.text) : data.text;
  printf("Set %s to %s%s (%s), read %s.\n", row->name, shown.c_str(),
         row->use == ValueUse::kNumber ? UnitSuffix(row->unit) : "", RegistryTypeName(data.type).c_str(),
         TimingWords(row->timing));
  fflush(stdout);
  return kCtlExitCodeSuccess;
}

int RunCtlGet(CtlRun& run, const ParsedCtlCommandLine& parsed) {
  const ServiceValue* row = SettingRowOrRefuse(run, parsed.arguments[1]);
  if (row == nullptr) return kCtlExitCodeUsage;
  int opened = OpenForSettings(run, parsed);
  if (opened != kCtlExitCodeSuccess) return opened;
  StoredValue value;
  LONG status = ReadServiceKeyValue(run.context.serviceName, row->name, &value);
  if (status != ERROR_SUCCESS) {
    PrintCtlError(run, std::string("the service's key cannot be read: ") + WindowsErrorText(status));
    return kCtlExitCodeFailed;
  }
  SettingView view = ViewSetting(*row, BytesOf(value));
  if (HasOption(parsed, "--json")) {
    Print(SettingJson(view) + "\n");
  } else {
    Print((IsTextSetting(*row) ? EscapeSettingText(view.applied) : view.applied) + "\n");
    if (view.differs) PrintCtlError(run, std::string(row->name) + ": " + view.note);
  }
  return kCtlExitCodeSuccess;
}

int RunCtlUnset(CtlRun& run, const ParsedCtlCommandLine& parsed) {
  const ServiceValue* row = SettingRowOrRefuse(run, parsed.arguments[1]);
  if (row == nullptr) return kCtlExitCodeUsage;
  int opened = OpenForSettings(run, parsed);
  if (opened != kCtlExitCodeSuccess) return opened;
  LONG status = DeleteServiceKeyValue(run.context.serviceName, row->name);
  if (status != ERROR_SUCCESS) {
    PrintCtlError(run, std::string(row->name) + " was not removed: " + WindowsErrorText(status));
    return kCtlExitCodeFailed;
  }
  SettingView view = ViewSetting(*row, StoredBytes());
  printf("Removed %s; the wrapper reads its default, %s%s, %s.\n", row->name,
         view.applied.empty() ? "none" : view.applied.c_str(), view.unit.c_str(),
         TimingWords(row->timing));
  fflush(stdout);
  return kCtlExitCodeSuccess;
}

int RunCtlShow(CtlRun& run, const ParsedCtlCommandLine& parsed) {
  int opened = OpenForSettings(run, parsed);
  if (opened != kCtlExitCodeSuccess) return opened;
  std::vector<SettingView> views;
  if (!ReadViews(run, &views)) return kCtlExitCodeFailed;
  // Secrets are left out of both forms, as export leaves them out.
  for (SettingView& view : views) {
    const ServiceValue* row = FindSettingRow(view.name);
    if (row != nullptr) view.applied = WithoutRowSecrets(*row, view.applied);
  }
  std::string text;
  if (HasOption(parsed, "--json")) {
    text = "[";
    for (size_t i = 0; i < views.size(); ++i) text += (i ? ",\n " : "") + SettingJson(views[i]);
    text += "]\n";
  } else {
    text = std::string("Settings of the service ") + run.context.serviceName +
           " as the wrapper reads them:\n";
    for (SettingView& view : views) {
      const ServiceValue* row = FindSettingRow(view.name);
      if (row != nullptr && IsTextSetting(*row)) view.applied = EscapeSettingText(view.applied);
      text += FormatSettingLine(view) + "\n";
    }
  }
  Print(text);
  return kCtlExitCodeSuccess;
}

int RunCtlExport(CtlRun& run, const ParsedCtlCommandLine& parsed) {
  int opened = OpenForSettings(run, parsed);
  if (opened != kCtlExitCodeSuccess) return opened;
  std::vector<SettingView> views;
  if (!ReadViews(run, &views)) return kCtlExitCodeFailed;
  std::string text =
      FormatSettingsFile(run.context.serviceName, views, HasOption(parsed, "--include-secrets"));
  if (parsed.arguments.size() < 2) {
    Print(text);
    return kCtlExitCodeSuccess;
  }
  const std::string& path = parsed.arguments[1];
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) {
    PrintCtlError(run, path + " cannot be written");
    return kCtlExitCodeFailed;
  }
  printf("Wrote the settings of %s to %s.\n", run.context.serviceName, path.c_str());
  fflush(stdout);
  return kCtlExitCodeSuccess;
}

int RunCtlImport(CtlRun& run, const ParsedCtlCommandLine& parsed) {
  const std::string& path = parsed.arguments[1];
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    PrintCtlError(run, path + " cannot be read");
    return kCtlExitCodeUsage;
  }
  std::stringstream bytes;
  bytes << file.rdbuf();
  std::vector<ImportedSetting> settings;
  std::vector<std::string> errors;
  if (!ParseSettingsFile(bytes.str(), &settings, &errors)) {
    for (const std::string& error : errors) PrintCtlError(run, path + ": " + error);
    PrintCtlError(run, "nothing was written");
    return kCtlExitCodeUsage;
  }
  int opened = OpenForSettings(run, parsed);
  if (opened != kCtlExitCodeSuccess) return opened;
  for (const ImportedSetting& setting : settings) {
    LONG status = WriteServiceKeyValue(run.context.serviceName, setting.row->name, setting.data);
    if (status != ERROR_SUCCESS) {
      PrintCtlError(run, std::string(setting.row->name) + " was not stored: " +
                             WindowsErrorText(status));
      return kCtlExitCodeFailed;
    }
  }
  printf("Imported %u settings into %s.\n", static_cast<unsigned>(settings.size()),
         run.context.serviceName);
  fflush(stdout);
  return kCtlExitCodeSuccess;
}
