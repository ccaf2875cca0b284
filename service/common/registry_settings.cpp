#include "service/common/registry_settings.h"

#include <cstdio>
#include <cstring>

#include "service/common/event_reporting.h"
#include "service/common/scoped_handle.h"
#include "service/common/service_globals.h"
#include "service/common/service_values.h"

namespace {

// Room for the services root, a backslash and the longest service name.
constexpr size_t kServiceKeySize = 320;

void ServiceKeyName(char* buffer, size_t size) {
  snprintf(buffer, size, "%s\\%s", "SYSTEM\\CurrentControlSet\\Services", serviceName);
}

enum class Report { kFailure, kNothing };

// Opens the service key with |access|; prints the failure under "RegOpenKeyEx" unless
// |report| is kNothing.
bool OpenServiceKey(REGSAM access, ScopedKey* key, Report report = Report::kFailure) {
  char keyName[kServiceKeySize];
  ServiceKeyName(keyName, sizeof keyName);
  LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, access, key->Receive());
  if (status == ERROR_SUCCESS) return true;
  SetLastError(static_cast<DWORD>(status));
  if (report == Report::kFailure) PrintLastError("RegOpenKeyEx");
  return false;
}

// Reads at most 4 bytes of |valueName| from the open |key|, as GetServiceDwordValue.
bool QueryDword(HKEY key, const char* valueName, DWORD* destination) {
  DWORD value = *destination;
  DWORD size = sizeof value;
  LONG status =
      RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  if (status != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(status));
    return false;
  }
  // A shorter value fills only its own bytes; the rest keep the caller's.
  memcpy(destination, &value, size < sizeof value ? size : sizeof value);
  return true;
}

// The text of value |valueName| (any type), terminated; false when the key or the value
// cannot be read or the value does not fit.
bool ReadSettingText(const char* valueName, char (&text)[kSettingTextSize + 1]) {
  ScopedKey key;
  if (!OpenServiceKey(KEY_QUERY_VALUE, &key)) return false;
  DWORD size = kSettingTextSize;
  LONG status = RegQueryValueExA(key.get(), valueName, nullptr, nullptr,
                                 reinterpret_cast<BYTE*>(text), &size);
  if (status != ERROR_SUCCESS) return false;
  text[size < kSettingTextSize ? size : kSettingTextSize] = '\0';
  return true;
}

DWORD ReadTimeout(const char* valueName, DWORD defaultMs) {
  char text[kSettingTextSize + 1];
  return TimeoutFromText(ReadSettingText(valueName, text) ? text : nullptr, defaultMs);
}

DWORD ReadCount(const char* valueName, int32_t minimum) {
  char text[kSettingTextSize + 1];
  return static_cast<DWORD>(
      CountFromText(ReadSettingText(valueName, text) ? text : nullptr, minimum));
}

bool SetServiceValue(const char* valueName, DWORD type, const BYTE* data, DWORD size) {
  ScopedKey key;
  if (!OpenServiceKey(KEY_SET_VALUE, &key)) return false;
  LONG status = RegSetValueExA(key.get(), valueName, 0, type, data, size);
  if (status == ERROR_SUCCESS) return true;
  SetLastError(static_cast<DWORD>(status));
  PrintLastError("RegSetValueEx");
  return false;
}

}  // namespace

DWORD ReadStartTimeout() { return ReadTimeout(kStartTimeoutValue, kDefaultStartTimeoutMs); }

DWORD ReadStopTimeout() { return ReadTimeout(kStopTimeoutValue, kDefaultStopTimeoutMs); }

DWORD ReadLogFileSize() { return ReadCount(kLogFileSizeValue, kDefaultLogFileSize); }

DWORD ReadLogFileRotationLimit() {
  return ReadCount(kLogFileRotationLimitValue, kDefaultLogFileRotationLimit);
}

bool SetServiceStringValue(const char* valueName, const char* text) {
  return SetServiceValue(valueName, REG_SZ, reinterpret_cast<const BYTE*>(text),
                         static_cast<DWORD>(strlen(text) + 1));
}

bool SetCurrentOverwriteLog(DWORD number) {
  return SetServiceValue(kCurrentOverwriteLogValue, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                         sizeof number);
}

bool GetServiceDwordValue(const char* valueName, DWORD* destination) {
  ScopedKey key;
  return OpenServiceKey(KEY_QUERY_VALUE, &key) && QueryDword(key.get(), valueName, destination);
}

bool ReadOptionalServiceDword(const char* valueName, DWORD* destination) {
  ScopedKey key;
  return OpenServiceKey(KEY_QUERY_VALUE, &key, Report::kNothing) &&
         QueryDword(key.get(), valueName, destination);
}

bool ReadOptionalServiceString(const char* valueName, char* destination, size_t size) {
  if (size < 2 || size > 65536) return false;
  ScopedKey key;
  if (!OpenServiceKey(KEY_QUERY_VALUE, &key, Report::kNothing)) return false;
  char text[65537];
  DWORD type = 0;
  DWORD length = static_cast<DWORD>(size);
  LONG status = RegQueryValueExA(key.get(), valueName, nullptr, &type,
                                 reinterpret_cast<BYTE*>(text), &length);
  if (status != ERROR_SUCCESS || type != REG_SZ) return false;
  // The stored text may or may not carry its terminator.
  if (length > 0 && text[length - 1] == '\0') --length;
  if (length >= size) return false;
  memcpy(destination, text, length);
  destination[length] = '\0';
  return true;
}
