// The commands that store one of the service's settings under its registry key.
#ifndef ZANDREL_SERVICE_ADMIN_SETTING_COMMAND_H_
#define ZANDREL_SERVICE_ADMIN_SETTING_COMMAND_H_

#include "rules/setting_rules.h"
#include "service/common/service_context.h"

// The commands -starttimeout, -stoptimeout, -logfilesize and -logfileRotationLimit for
// the service named in the context (key or display name; the key name afterwards) with the
// value |text| as typed, as the command's row says; a refused value leaves a stored value
// that the reader applies as it is, and only a missing or unusable one is replaced by the
// row's replacement text. Returns the exit code.
int RunSettingCommand(ServiceContext& context, Setting setting, const char* text);

#endif  // ZANDREL_SERVICE_ADMIN_SETTING_COMMAND_H_
