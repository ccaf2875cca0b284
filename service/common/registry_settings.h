// The service's settings, kept as values under its own registry key
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\<serviceName>. Every call opens and
// closes the key itself, so any thread may call; nothing is cached.
#ifndef ZANDREL_SERVICE_COMMON_REGISTRY_SETTINGS_H_
#define ZANDREL_SERVICE_COMMON_REGISTRY_SETTINGS_H_

#include <windows.h>

#include "service/common/setting_rules.h"

// The readers never fail: a key that cannot be opened prints console message 12 with
// "RegOpenKeyEx" and gives the default; a missing or unreadable value gives the default
// silently. Time-outs are in milliseconds.
DWORD ReadStartTimeout();
DWORD ReadStopTimeout();
DWORD ReadLogFileSize();
DWORD ReadLogFileRotationLimit();

// Stores |text| as the REG_SZ value |valueName|. False (after printing console message 12,
// and with the failure's code as the last error) when the key cannot be opened or the
// value not written.
bool SetServiceStringValue(const char* valueName, const char* text);

// Stores |number| as the REG_DWORD value CurrentOverwriteLog; as SetServiceStringValue.
bool SetCurrentOverwriteLog(DWORD number);

// Reads at most 4 bytes of value |valueName|, whatever its type, into |destination|. On
// failure |destination| keeps what it held and the status is the last error.
bool GetServiceDwordValue(const char* valueName, DWORD* destination);

// Like GetServiceDwordValue, but silent also when the key cannot be opened: for the
// optional values added since (restart back-off, process containment), so that console
// mode without a service key prints what it always printed.
bool ReadOptionalServiceDword(const char* valueName, DWORD* destination);

// Reads the REG_SZ value |valueName| into |destination| of |size| bytes, terminated; silent
// like ReadOptionalServiceDword. False, with |destination| as it was, when the key or the
// value is missing, the value is of another type or longer than |size| - 1 characters (a
// cut-off text would be another setting).
bool ReadOptionalServiceString(const char* valueName, char* destination, size_t size);

#endif  // ZANDREL_SERVICE_COMMON_REGISTRY_SETTINGS_H_
