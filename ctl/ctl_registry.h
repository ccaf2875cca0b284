// The values under a service's key as zandrelctl reads and writes them: whole, with their
// type, so that show can tell what is stored from what the wrapper reads.
#ifndef ZANDREL_CTL_CTL_REGISTRY_H_
#define ZANDREL_CTL_CTL_REGISTRY_H_

#include <windows.h>

#include <string>

#include "check/check_rules.h"
#include "ctl/setting_values.h"


// Reads value |name| of the key of |service| whole. ERROR_SUCCESS also for a missing value
// (not present); the registry's status when the key cannot be opened or read.
LONG ReadServiceKeyValue(const std::string& service, const char* name, StoredValue* value);

// Stores |data| as value |name| with its type (a text with its terminating zero).
LONG WriteServiceKeyValue(const std::string& service, const char* name, const SettingData& data);

// Removes value |name|; ERROR_SUCCESS also when it was not there.
LONG DeleteServiceKeyValue(const std::string& service, const char* name);

// The system's text for a Windows error code, without its line end.
std::string WindowsErrorText(DWORD code);

#endif  // ZANDREL_CTL_CTL_REGISTRY_H_
