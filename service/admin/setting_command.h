// The commands that store one of the service's settings under its registry key.
#ifndef ZANDREL_SERVICE_ADMIN_SETTING_COMMAND_H_
#define ZANDREL_SERVICE_ADMIN_SETTING_COMMAND_H_

#include "service/common/setting_rules.h"

// The commands -starttimeout, -stoptimeout, -logfilesize and -logfileRotationLimit for
// the service in serviceName (key or display name) with the value |text| as typed, as the
// command's row says. Returns the exit code.
int RunSettingCommand(Setting setting, const char* text);

#endif  // ZANDREL_SERVICE_ADMIN_SETTING_COMMAND_H_
