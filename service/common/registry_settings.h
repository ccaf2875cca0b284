// The service's settings, kept as values under its own registry key
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\<serviceName>, read by the rows of
// service_values.h with the rules of service_settings.h. Every call opens and closes the
// key itself, so any thread may call; nothing is cached.
#ifndef ZANDREL_SERVICE_COMMON_REGISTRY_SETTINGS_H_
#define ZANDREL_SERVICE_COMMON_REGISTRY_SETTINGS_H_

#include <windows.h>

#include <string>
#include <vector>

#include "service/common/service_settings.h"

// The readers never fail: a key that cannot be opened prints console message 12 with
// "RegOpenKeyEx" for each value whose row says KeyFailure::kPrinted (in the rows' order)
// and gives the defaults; a missing or unreadable value gives its default silently.

// Every value read at each service start (ReadTiming::kAtServiceStart), for one service
// run; the rest hold their defaults.
ServiceSettings ReadServiceSettings(const char* serviceName);

// The number of row |id| as applied, read now: for the values read at each use or at the
// first launcher start.
uint32_t ReadServiceValue(const char* serviceName, ServiceValueId id);

// Whether the reader applies the number now stored as row |id| (StoredNumberApplies), read
// without any output; false when the key cannot be opened.
bool StoredNumberAppliesNow(const char* serviceName, ServiceValueId id);

// The strings of the REG_MULTI_SZ row |id| (a REG_SZ counts as one string), read now and
// silently: none when the key, the value or another type is there, or the value is larger
// than kServiceStringsSize bytes.
std::vector<std::string> ReadServiceStrings(const char* serviceName, ServiceValueId id);

// Stores |text| as the REG_SZ value |valueName| of the service |serviceName|. False (after
// printing console message 12, and with the failure's code as the last error) when the key
// cannot be opened or the value not written.
bool SetServiceStringValue(const char* serviceName, const char* valueName, const char* text);

// Stores |number| as the REG_DWORD value CurrentOverwriteLog; as SetServiceStringValue.
bool SetCurrentOverwriteLog(const char* serviceName, DWORD number);

#endif  // ZANDREL_SERVICE_COMMON_REGISTRY_SETTINGS_H_
