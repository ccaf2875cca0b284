#include "tests/ctl/zandrelctl_test_support.h"

#include <vector>

#include "testsupport/fixtures/paths.h"

CtlInstallation::CtlInstallation(const std::vector<std::string>& script)
    : ScriptedInstallation(script) {
  withCtl_ = scripted() &&
             tree().CopyFileFrom(BinaryDirectory() + "\\zandrelctl.exe", "bin/zandrelctl.exe");
}

ProcessResult CtlInstallation::Ctl(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {tree().Path("bin/zandrelctl.exe")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  RunOptions options;
  options.directory = tree().root();
  return RunProcess(argv, options);
}

CtlServiceRemoval::~CtlServiceRemoval() { RemoveCtlService(name); }

void RemoveCtlService(const std::string& name) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (manager != nullptr) {
    SC_HANDLE service = OpenServiceA(manager, name.c_str(), SERVICE_ALL_ACCESS);
    if (service != nullptr) {
      SERVICE_STATUS status;
      if (ControlService(service, SERVICE_CONTROL_STOP, &status)) {
        WaitForServiceState(name, SERVICE_STOPPED, kPatienceMs);
      }
      DeleteService(service);
      CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
  }
  RegDeleteKeyA(HKEY_LOCAL_MACHINE,
                ("SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\" + name).c_str());
}

ManagerConfig ReadManagerConfig(const std::string& name) {
  ManagerConfig config;
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) return config;
  SC_HANDLE service = OpenServiceA(manager, name.c_str(), SERVICE_QUERY_CONFIG);
  if (service != nullptr) {
    DWORD needed = 0;
    QueryServiceConfigA(service, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed + 1);
    auto* read = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
    if (needed != 0 && QueryServiceConfigA(service, read, needed, &needed)) {
      config.read = true;
      config.startType = read->dwStartType;
      config.account = read->lpServiceStartName != nullptr ? read->lpServiceStartName : "";
      config.binaryPath = read->lpBinaryPathName != nullptr ? read->lpBinaryPathName : "";
      for (const char* at = read->lpDependencies; at != nullptr && *at != '\0';
           at += strlen(at) + 1) {
        config.dependencies += std::string(at) + '\0';
      }
    }
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
  return config;
}

bool ReadRawValue(const std::string& keyPath, const char* name, DWORD* type, std::string* bytes) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  DWORD size = 0;
  bool found = RegQueryValueExA(key, name, nullptr, type, nullptr, &size) == ERROR_SUCCESS;
  if (found) {
    bytes->assign(size, '\0');
    found = RegQueryValueExA(key, name, nullptr, type,
                             reinterpret_cast<BYTE*>(size ? &(*bytes)[0] : nullptr),
                             &size) == ERROR_SUCCESS;
    bytes->resize(size);
  }
  RegCloseKey(key);
  return found;
}

bool DeleteRawValue(const std::string& keyPath, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
    return false;
  }
  bool deleted = RegDeleteValueA(key, name) == ERROR_SUCCESS;
  RegCloseKey(key);
  return deleted;
}
