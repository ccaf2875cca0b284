#include "ctl/ctl_registry.h"

#include "rules/scoped_handle.h"

namespace {

// The largest value read: far above any row's room, so a too-long value shows as such.
constexpr DWORD kLargestValue = 65536;

LONG OpenServiceKey(const std::string& service, REGSAM access, ScopedKey* key) {
  std::string path = "SYSTEM\\CurrentControlSet\\Services\\" + service;
  return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, key->Receive());
}

}  // namespace

LONG ReadServiceKeyValue(const std::string& service, const char* name, StoredValue* value) {
  *value = StoredValue();
  ScopedKey key;
  LONG status = OpenServiceKey(service, KEY_QUERY_VALUE, &key);
  if (status != ERROR_SUCCESS) return status;
  DWORD type = 0;
  DWORD size = 0;
  status = RegQueryValueExA(key.get(), name, nullptr, &type, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (status != ERROR_SUCCESS) return status;
  if (size > kLargestValue) size = kLargestValue;
  std::string bytes(size, '\0');
  status = RegQueryValueExA(key.get(), name, nullptr, &type,
                            reinterpret_cast<BYTE*>(bytes.empty() ? nullptr : &bytes[0]), &size);
  if (status == ERROR_MORE_DATA) {
    bytes.resize(kLargestValue + 1);  // larger than any room: unreadable, as the wrapper finds
    size = kLargestValue + 1;
    status = ERROR_SUCCESS;
  }
  if (status != ERROR_SUCCESS) return status;
  bytes.resize(size);
  value->present = true;
  value->type = type;
  value->data = bytes;
  return ERROR_SUCCESS;
}

LONG WriteServiceKeyValue(const std::string& service, const char* name, const SettingData& data) {
  ScopedKey key;
  LONG status = OpenServiceKey(service, KEY_SET_VALUE, &key);
  if (status != ERROR_SUCCESS) return status;
  if (data.type == kRegDwordType) {
    DWORD number = data.number;
    return RegSetValueExA(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                          sizeof number);
  }
  if (data.type == kRegMultiSzType) {
    // Each string ended by a zero, the list by one more.
    std::string strings = data.text + std::string(2, '\0');
    return RegSetValueExA(key.get(), name, 0, REG_MULTI_SZ,
                          reinterpret_cast<const BYTE*>(strings.data()),
                          static_cast<DWORD>(strings.size()));
  }
  return RegSetValueExA(key.get(), name, 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(data.text.c_str()),
                        static_cast<DWORD>(data.text.size() + 1));
}

LONG DeleteServiceKeyValue(const std::string& service, const char* name) {
  ScopedKey key;
  LONG status = OpenServiceKey(service, KEY_SET_VALUE, &key);
  if (status != ERROR_SUCCESS) return status;
  status = RegDeleteValueA(key.get(), name);
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

std::string WindowsErrorText(DWORD code) {
  char* text = nullptr;
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  ScopedLocalMemory owned(text);
  std::string result = length != 0 && text != nullptr ? std::string(text, length) : "";
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' ')) {
    result.pop_back();
  }
  return result.empty() ? "error " + std::to_string(code) : result;
}
