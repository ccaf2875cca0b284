#include "tests/service/service_test_support.h"

#include <cstdio>

#include "rules/scoped_handle.h"
#include "testsupport/fixtures/paths.h"

namespace {

class Key {
 public:
  Key(const std::string& path, REGSAM access) {
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, &key_) != ERROR_SUCCESS) {
      key_ = nullptr;
    }
  }
  ~Key() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

bool WriteRegistryValue(const std::string& keyPath, const char* valueName, DWORD type,
                        const void* data, DWORD size) {
  Key key(keyPath, KEY_SET_VALUE);
  return key.get() != nullptr &&
         RegSetValueExA(key.get(), valueName, 0, type, static_cast<const BYTE*>(data), size) ==
             ERROR_SUCCESS;
}

}  // namespace

ProcessResult RunServiceWrapper(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {BinaryPath("zandrelsvc")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProcess(argv);
}

std::string UsageText() {
  return "Usage: zandrelsvc\n-install [-norestart] <zandrel-server> [service-name "
         "[service-display [service-description]]] [-<zandrel-option>...]\nor -remove "
         "service-name\nor -start service-name\nor -starttimeout <seconds> service-name\nor "
         "-stop service-name\nor -stoptimeout <seconds> service-name\nor -logfilesize "
         "<no_of_kbs> service-name\nor -logfileRotationLimit <no_of_files> service-name\nor "
         "-status service-name\nor -console service-name [-<zandrel-option>...]\n";
}

std::string UniqueServiceName(const std::string& tag) {
  return "Zsvc" + tag + std::to_string(GetCurrentProcessId());
}

std::string ServiceKeyPath(const std::string& name) {
  return "SYSTEM\\CurrentControlSet\\Services\\" + name;
}

std::string EventSourceKeyPath(const std::string& name) {
  return "SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\" + name;
}

bool ReadRegistryString(const std::string& keyPath, const char* valueName, std::string* text) {
  Key key(keyPath, KEY_QUERY_VALUE);
  if (key.get() == nullptr) return false;
  char buffer[4096];
  DWORD size = sizeof buffer - 1;
  DWORD type = 0;
  if (RegQueryValueExA(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                       &size) != ERROR_SUCCESS) {
    return false;
  }
  buffer[size] = '\0';
  *text = buffer;
  return type == REG_SZ;
}

bool ReadRegistryDword(const std::string& keyPath, const char* valueName, DWORD* value) {
  Key key(keyPath, KEY_QUERY_VALUE);
  if (key.get() == nullptr) return false;
  DWORD size = sizeof *value;
  DWORD type = 0;
  return RegQueryValueExA(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(value),
                          &size) == ERROR_SUCCESS &&
         type == REG_DWORD && size == 4;
}

bool WriteRegistryString(const std::string& keyPath, const char* valueName,
                         const std::string& text) {
  return WriteRegistryValue(keyPath, valueName, REG_SZ, text.c_str(),
                            static_cast<DWORD>(text.size() + 1));
}

bool WriteRegistryBinary(const std::string& keyPath, const char* valueName,
                         const std::string& bytes) {
  return WriteRegistryValue(keyPath, valueName, REG_BINARY, bytes.data(),
                            static_cast<DWORD>(bytes.size()));
}

bool WriteRegistryDword(const std::string& keyPath, const char* valueName, DWORD value) {
  return WriteRegistryValue(keyPath, valueName, REG_DWORD, &value, sizeof value);
}

bool WriteRegistryMultiString(const std::string& keyPath, const char* valueName,
                              const std::vector<std::string>& strings) {
  std::string bytes;
  for (const std::string& s : strings) bytes += s + '\0';
  bytes += '\0';
  return WriteRegistryValue(keyPath, valueName, REG_MULTI_SZ, bytes.data(),
                            static_cast<DWORD>(bytes.size()));
}

bool RegistryKeyExists(const std::string& keyPath) {
  return Key(keyPath, KEY_QUERY_VALUE).get() != nullptr;
}

bool DeleteRegistryValue(const std::string& keyPath, const char* valueName) {
  Key key(keyPath, KEY_SET_VALUE);
  return key.get() != nullptr && RegDeleteValueA(key.get(), valueName) == ERROR_SUCCESS;
}

bool ServiceExists(const std::string& name) {
  ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (manager.get() == nullptr) return false;
  ScopedServiceHandle service(OpenServiceA(manager.get(), name.c_str(), SERVICE_QUERY_STATUS));
  return service.get() != nullptr;
}

DWORD ServiceState(const std::string& name) {
  ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (manager.get() == nullptr) return 0;
  ScopedServiceHandle service(OpenServiceA(manager.get(), name.c_str(), SERVICE_QUERY_STATUS));
  SERVICE_STATUS status;
  if (service.get() == nullptr || !QueryServiceStatus(service.get(), &status)) return 0;
  return status.dwCurrentState;
}

bool WaitForState(const std::string& name, DWORD state, unsigned timeoutMs) {
  for (unsigned waited = 0;; waited += 50) {
    if (ServiceState(name) == state) return true;
    if (waited >= timeoutMs) return false;
    Sleep(50);
  }
}

void RemoveServiceQuietly(const std::string& name) {
  ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (manager.get() != nullptr) {
    ScopedServiceHandle service(OpenServiceA(manager.get(), name.c_str(), SERVICE_ALL_ACCESS));
    if (service.get() != nullptr) {
      SERVICE_STATUS status;
      ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
      WaitForState(name, SERVICE_STOPPED, kPatienceMs);
      DeleteService(service.get());
    }
  }
  // An empty name would name the Application key itself.
  if (!name.empty()) RegDeleteKeyA(HKEY_LOCAL_MACHINE, EventSourceKeyPath(name).c_str());
}

ScopedTestService::ScopedTestService(const std::string& tag)
    : name_(UniqueServiceName(tag)), display_(name_ + " Display") {
  RemoveServiceQuietly(name_);
}

ScopedTestService::~ScopedTestService() { RemoveServiceQuietly(name_); }

bool ScopedTestService::InstallProbe(const std::string& mode) {
  ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (manager.get() == nullptr) return false;
  std::string path = "\"" + BinaryPath("zandrel_probe_service") + "\"";
  ScopedServiceHandle service(CreateServiceA(manager.get(), name_.c_str(), display_.c_str(),
                                SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, path.c_str(),
                                nullptr, nullptr, nullptr, nullptr, nullptr));
  if (service.get() == nullptr) return false;
  return mode.empty() || WriteRegistryString(ServiceKeyPath(name_), "ProbeMode", mode);
}
