#include "service/admin/setting_command.h"

#include <windows.h>

#include <cstdio>

#include "service/admin/service_control.h"
#include "service/common/registry_settings.h"
#include "service/common/service_globals.h"
#include "service/common/text_buffers.h"

namespace {

void PrintSettingFailed(const char* valueName) {
  printf(kSettingFailedFormat, valueName, static_cast<int>(GetLastError()));
  fflush(stdout);
}

}  // namespace

int RunSettingCommand(Setting setting, const char* text) {
  const SettingRule& rule = RuleFor(setting);
  char typedName[kNameBufferSize];
  CopyTruncating(typedName, sizeof typedName, serviceName);
  DWORD state = 0;
  if (!QueryServiceState(&state)) {
    printf(kNoSuchServiceFormat, typedName);
    fflush(stdout);
    return 1;
  }
  if (SettingIsTooSmall(setting, text)) {
    if (!SetServiceStringValue(rule.valueName, rule.replacementText)) {
      PrintSettingFailed(rule.valueName);
    }
    printf(rule.tooSmallFormat, rule.tooSmallArgument);
    fflush(stdout);
    return rule.tooSmallExitCode;
  }
  if (!SetServiceStringValue(rule.valueName, text)) {
    PrintSettingFailed(rule.valueName);
    return 1;
  }
  printf(rule.storedFormat, text);
  fflush(stdout);
  return 0;
}
