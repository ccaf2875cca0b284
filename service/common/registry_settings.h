// The service's settings, kept as values under its own registry key
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\<serviceName>, read by the rows of
// service_values.h with the rules of service_settings.h. Every call opens and closes the
// key itself, so any thread may call; nothing is cached.
#ifndef ZANDREL_SERVICE_COMMON_REGISTRY_SETTINGS_H_
#define ZANDREL_SERVICE_COMMON_REGISTRY_SETTINGS_H_

#include <windows.h>

#include <string>
#include <vector>

#include "rules/service_settings.h"

// The readers never fail: a key that cannot be opened prints console message 12 with
// "RegOpenKeyEx" for each value whose row says KeyFailure::kPrinted (in the rows' order)
// and gives the defaults; a missing or unreadable value gives its default silently.

// Every value read at each service start (ReadTiming::kAtServiceStart), for one service
// run; the rest hold their defaults.
ServiceSettings ReadServiceSettings(const char* serviceName);

namespace registry_settings_internal {
// The number of row |id| as applied, read now; called through the readers below, which
// check the row's time.
uint32_t ReadServiceValueNow(const char* serviceName, ServiceValueId id);
}  // namespace registry_settings_internal

// The number of row |id| as applied, read now: only for a value read at each use or at the
// first launcher start. A value read at each service start comes from the run's
// ServiceSettings (or ReadServiceStartValue); naming one here does not compile.
template <ServiceValueId id>
uint32_t ReadServiceValue(const char* serviceName) {
  static_assert(ServiceValueRow(id).timing != ReadTiming::kAtServiceStart,
                "a value read at each service start comes from ReadServiceSettings");
  return registry_settings_internal::ReadServiceValueNow(serviceName, id);
}

// The number of row |id| as applied, for a part of the run that starts once per service run
// and reads its own values then (the output capture, the log rotation): only for a value
// read at each service start; another does not compile.
template <ServiceValueId id>
uint32_t ReadServiceStartValue(const char* serviceName) {
  static_assert(ServiceValueRow(id).timing == ReadTiming::kAtServiceStart,
                "only a value read at each service start is read with the run's start");
  return registry_settings_internal::ReadServiceValueNow(serviceName, id);
}

// Whether the reader applies the number now stored as row |id| (StoredNumberApplies), read
// without any output; false when the key cannot be opened.
bool StoredNumberAppliesNow(const char* serviceName, ServiceValueId id);

// The strings of the REG_MULTI_SZ row |id| (a REG_SZ counts as one string), read now and
// silently: none when the key, the value or another type is there, or the value is larger
// than kServiceStringsSize bytes.
std::vector<std::string> ReadServiceStrings(const char* serviceName, ServiceValueId id);

// The first of those strings, or "" when there is none: a text row such as LogDirectory.
std::string ReadServiceText(const char* serviceName, ServiceValueId id);

// Stores |text| as the REG_SZ value |valueName| of the service |serviceName|. False (after
// printing console message 12, and with the failure's code as the last error) when the key
// cannot be opened or the value not written.
bool SetServiceStringValue(const char* serviceName, const char* valueName, const char* text);

// Stores |number| as the REG_DWORD value CurrentOverwriteLog; as SetServiceStringValue.
bool SetCurrentOverwriteLog(const char* serviceName, DWORD number);

#endif  // ZANDREL_SERVICE_COMMON_REGISTRY_SETTINGS_H_
