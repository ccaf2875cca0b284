/*
 * Reads and writes a service's values under its registry key. Reads are driven by the rows of a
 * shared table: a row gives the value's name, its capacity and its default, and the raw bytes are
 * passed to separate rules that interpret them. Settings for the service start are read in one
 * pass through a single open key, whereas the other readers open the key on each call and so see
 * the current value. Failed writes are printed on the console; a failed open during a read is
 * printed only for rows that ask for it.
 */
#include "service/common/registry_settings.h"

#include <cstdio>
#include <cstring>

#include "service/common/event_reporting.h"
#include "rules/scoped_handle.h"
#include "service/common/server_environment.h"

namespace {

// Room for the services root, a backslash and the longest service name.
constexpr size_t kServiceKeySize = 320;
// Room for the largest value a row reads.
constexpr size_t kLargestRead = kHealthCheckPathSize;

// Evaluated at compile time, so a row added with a larger capacity stops the build instead of
// overrunning the shared buffer.
constexpr bool EveryReadFits() {
  for (const ServiceValue& row : kServiceValues) {
    if (ReadCapacity(row) > kLargestRead) return false;
  }
  return true;
}
static_assert(EveryReadFits(), "every value a row reads must fit the read buffer");

// Opens the key of |service| with |access|; false with the failure's code as the last
// error.
bool OpenServiceKey(const char* service, REGSAM access, ScopedKey* key) {
  char keyName[kServiceKeySize];
  int length =
      snprintf(keyName, sizeof keyName, "%s\\%s", "SYSTEM\\CurrentControlSet\\Services", service);
  // snprintf returns the full length it needed, so 320 or more means the path was cut. A cut path
  // could name another key, so it is reported like a missing one.
  if (length < 0 || static_cast<size_t>(length) >= sizeof keyName) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, access, key->Receive());
  if (status == ERROR_SUCCESS) return true;
  // Registry functions return their status and do not set the last error, so it is copied there
  // for callers that use GetLastError.
  SetLastError(static_cast<DWORD>(status));
  return false;
}

// After a failed open: the console message for a row that prints it.
void ReportKeyFailure(const ServiceValue& row, DWORD error) {
  if (row.keyFailure != KeyFailure::kPrinted) return;
  SetLastError(error);
  PrintLastError("RegOpenKeyEx");
}

// Reads at most ReadCapacity(row) bytes of the row's value into |buffer|. A larger value is
// present with its whole size, which the rules count as unreadable.
StoredBytes QueryStored(HKEY key, const ServiceValue& row, char (&buffer)[kLargestRead]) {
  // The result points into the caller's buffer, so it is good only until that buffer is read into
  // again.
  StoredBytes stored;
  DWORD type = 0;
  DWORD size = static_cast<DWORD>(ReadCapacity(row));
  LONG status =
      RegQueryValueExA(key, row.name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return stored;
  stored.present = true;
  stored.type = type;
  stored.data = buffer;
  // Makes sure a value that did not fit is seen as too large. With a capacity of 4, a reported
  // size of 8 is kept, but a reported size of 4 becomes 5.
  stored.size =
      status == ERROR_MORE_DATA && size <= ReadCapacity(row) ? ReadCapacity(row) + 1 : size;
  return stored;
}

bool SetServiceValue(const char* service, const char* valueName, DWORD type, const BYTE* data,
                     DWORD size) {
  ScopedKey key;
  if (!OpenServiceKey(service, KEY_SET_VALUE, &key)) {
    PrintLastError("RegOpenKeyEx");
    return false;
  }
  LONG status = RegSetValueExA(key.get(), valueName, 0, type, data, size);
  if (status == ERROR_SUCCESS) return true;
  SetLastError(static_cast<DWORD>(status));
  PrintLastError("RegSetValueEx");
  return false;
}

}  // namespace

ServiceSettings ReadServiceSettings(const char* service) {
  ServiceSettings settings = DefaultServiceSettings();
  ScopedKey key;
  bool opened = OpenServiceKey(service, KEY_QUERY_VALUE, &key);
  // Saved at once, because the messages printed in the loop could replace it. It has a meaning
  // only when the open failed.
  DWORD error = GetLastError();
  char buffer[kLargestRead];
  for (const ServiceValue& row : kServiceValues) {
    if (row.timing != ReadTiming::kAtServiceStart) continue;
    if (!opened) {
      // With the key closed to us, the defaults set above stay in place, and the loop goes on only
      // so that each row that wants a message gets one.
      ReportKeyFailure(row, error);
      continue;
    }
    ApplyStoredValue(row, QueryStored(key.get(), row, buffer), &settings);
  }
  return settings;
}

// Falls back to the row's default when the key cannot be opened; otherwise the number rules decide
// what the stored bytes are worth.
uint32_t registry_settings_internal::ReadServiceValueNow(const char* service, ServiceValueId id) {
  const ServiceValue& row = ServiceValueRow(id);
  ScopedKey key;
  if (!OpenServiceKey(service, KEY_QUERY_VALUE, &key)) {
    ReportKeyFailure(row, GetLastError());
    return row.defaultValue;
  }
  char buffer[kLargestRead];
  return NumberFromStored(row, QueryStored(key.get(), row, buffer));
}

bool StoredNumberAppliesNow(const char* service, ServiceValueId id) {
  const ServiceValue& row = ServiceValueRow(id);
  ScopedKey key;
  // An unopened key counts as a number that does not apply, without a message.
  if (!OpenServiceKey(service, KEY_QUERY_VALUE, &key)) return false;
  char buffer[kLargestRead];
  return StoredNumberApplies(row, QueryStored(key.get(), row, buffer));
}

bool SetServiceStringValue(const char* service, const char* valueName, const char* text) {
  // The size of a REG_SZ value includes its terminator: "on" is stored as 3 bytes.
  return SetServiceValue(service, valueName, REG_SZ, reinterpret_cast<const BYTE*>(text),
                         static_cast<DWORD>(strlen(text) + 1));
}

bool SetCurrentOverwriteLog(const char* service, DWORD number) {
  return SetServiceValue(service, kCurrentOverwriteLogValue, REG_DWORD,
                         reinterpret_cast<const BYTE*>(&number), sizeof number);
}

std::string ReadServiceText(const char* service, ServiceValueId id) {
  std::vector<std::string> strings = ReadServiceStrings(service, id);
  return strings.empty() ? std::string() : strings[0];
}

std::vector<std::string> ReadServiceStrings(const char* service, ServiceValueId id) {
  const ServiceValue& row = ServiceValueRow(id);
  ScopedKey key;
  if (!OpenServiceKey(service, KEY_QUERY_VALUE, &key)) return {};
  std::vector<char> bytes(kServiceStringsSize);
  DWORD type = 0;
  DWORD size = static_cast<DWORD>(bytes.size());
  LONG status = RegQueryValueExA(key.get(), row.name, nullptr, &type,
                                 reinterpret_cast<BYTE*>(bytes.data()), &size);
  // A value larger than the buffer fails here with ERROR_MORE_DATA and gives an empty list, just
  // like a missing value or one of another type.
  if (status != ERROR_SUCCESS || (type != REG_MULTI_SZ && type != REG_SZ)) return {};
  std::vector<std::string> strings = MultiStringsFrom(bytes.data(), size);
  // A plain string is one text, so whatever follows a null character embedded in it is dropped.
  if (type == REG_SZ && strings.size() > 1) strings.resize(1);
  return strings;
}
