/*
 * Stores one setting of an existing service after checking the text against that setting's rule.
 * The service is queried first, because this turns a display name into the key name that the
 * registry calls then use. A value judged too small gets its own message and exit code; any other
 * is stored as typed.
 */
#include "service/admin/setting_command.h"

#include <windows.h>

#include <cstdio>

#include "service/admin/service_control.h"
#include "service/common/registry_settings.h"
#include "service/common/text_buffers.h"

namespace {

void PrintSettingFailed(const char* valueName) {
  printf(kSettingFailedFormat, valueName, static_cast<int>(GetLastError()));
  fflush(stdout);
}

}  // namespace

int RunSettingCommand(ServiceContext& context, Setting setting, const char* text) {
  const char* valueName = ServiceValueRow(setting).name;
  const SettingCommand& rule = RuleFor(setting);
  char typedName[kNameBufferSize];
  // QueryServiceState can replace serviceName with the key name and still fail afterwards, so the
  // message needs a copy of what was typed.
  CopyTruncating(typedName, sizeof typedName, context.serviceName);
  DWORD state = 0;
  if (!QueryServiceState(context, &state)) {
    printf(kNoSuchServiceFormat, typedName);
    fflush(stdout);
    return kWrapperExitCodeFailure;
  }
  if (SettingIsTooSmall(setting, text)) {
    // A mistyped value never undoes a setting that works: only a value the reader would
    // not apply anyway is replaced.
    if (!StoredNumberAppliesNow(context.serviceName, setting) &&
        !SetServiceStringValue(context.serviceName, valueName, rule.replacementText)) {
      PrintSettingFailed(valueName);
    }
    printf(rule.tooSmallFormat, static_cast<int>(rule.threshold));
    fflush(stdout);
    return rule.tooSmallExitCode;
  }
  if (!SetServiceStringValue(context.serviceName, valueName, text)) {
    PrintSettingFailed(valueName);
    return kWrapperExitCodeFailure;
  }
  printf(rule.storedFormat, text);
  fflush(stdout);
  return kWrapperExitCodeSuccess;
}
