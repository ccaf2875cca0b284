/*
 * Registers, queries and removes throwaway Windows services for tests, opening a fresh service
 * manager handle in each call instead of sharing one. A ScopedTestService fixes its name at
 * construction and clears a service of that name, InstallProbe then registers the probe under it,
 * and the destructor repeats the removal. Registry paths are relative to HKEY_LOCAL_MACHINE and
 * derive from the service name, not the display name.
 */
#include "tests/service/service_test_support.h"

#include <cstdio>

#include "rules/scoped_handle.h"
#include "testsupport/fixtures/paths.h"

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

// The same tag in one process gives the same name again: tag "Set" in process 4120 gives
// "ZsvcSet4120". Two live owners therefore need different tags.
std::string UniqueServiceName(const std::string& tag) {
  return "Zsvc" + tag + std::to_string(GetCurrentProcessId());
}

std::string ServiceKeyPath(const std::string& name) {
  return "SYSTEM\\CurrentControlSet\\Services\\" + name;
}

std::string EventSourceKeyPath(const std::string& name) {
  return "SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\" + name;
}

// Also false when the manager or the service cannot be opened, for instance for lack of rights.
bool ServiceExists(const std::string& name) {
  ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (manager.get() == nullptr) return false;
  ScopedServiceHandle service(OpenServiceA(manager.get(), name.c_str(), SERVICE_QUERY_STATUS));
  return service.get() != nullptr;
}

// 0 is free to mean failure because the SERVICE_* states start at 1 (SERVICE_STOPPED).
DWORD ServiceState(const std::string& name) {
  ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (manager.get() == nullptr) return 0;
  ScopedServiceHandle service(OpenServiceA(manager.get(), name.c_str(), SERVICE_QUERY_STATUS));
  SERVICE_STATUS status;
  if (service.get() == nullptr || !QueryServiceStatus(service.get(), &status)) return 0;
  return status.dwCurrentState;
}

// Checks before it sleeps, so a timeout of 0 still checks once. With 120 it checks at 0, 50, 100
// and 150 ms, then gives up; time spent in the queries is not counted.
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
      // The result is ignored: the call fails for a service that is not running, and the wait
      // below then returns at its first check.
      ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
      WaitForState(name, SERVICE_STOPPED, kPatienceMs);
      // Windows only marks the service here; it goes once it has stopped and its last handle is
      // closed.
      DeleteService(service.get());
    }
  }
  // An empty name would name the Application key itself.
  if (!name.empty()) RegDeleteKeyA(HKEY_LOCAL_MACHINE, EventSourceKeyPath(name).c_str());
}

ScopedTestService::ScopedTestService(const std::string& tag)
    : name_(UniqueServiceName(tag)), display_(name_ + " Display") {
  // Process ids are reused, so an earlier run that was cut off may have left this name behind, and
  // CreateServiceA would fail on it.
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
  // Written last because CreateServiceA creates the service's key. If the write fails, the service
  // stays registered until the destructor removes it.
  return mode.empty() || WriteRegistryString(ServiceKeyPath(name_), "ProbeMode", mode);
}
