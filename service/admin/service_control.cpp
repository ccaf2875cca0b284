#include "service/admin/service_control.h"

#include <cstdio>
#include <cstring>

#include "rules/exit_codes.h"
#include "rules/module_names.h"
#include "rules/scoped_handle.h"
#include "service/admin/service_wait.h"
#include "service/common/event_reporting.h"

namespace {

// Polls a service handle for the wait of service_wait.h.
class ServiceHandleSteps : public ServiceWaitSteps {
 public:
  explicit ServiceHandleSteps(SC_HANDLE service) : service_(service) {}
  void PrintDot() override {
    printf(".");
    fflush(stdout);
  }
  // Wraps after 49.7 days, which the wait allows for.
  uint32_t NowMs() override { return GetTickCount(); }
  // The :: picks the Windows function; without it the method would call itself without end.
  void Sleep(uint32_t milliseconds) override { ::Sleep(milliseconds); }
  void Query(ServiceProgress* progress) override {
    SERVICE_STATUS status;
    if (!QueryServiceStatus(service_, &status)) return;
    progress->state = status.dwCurrentState;
    progress->checkPoint = status.dwCheckPoint;
    progress->waitHint = status.dwWaitHint;
  }

 private:
  SC_HANDLE service_;
};

ServiceProgress ProgressOf(const SERVICE_STATUS& status) {
  ServiceProgress progress;
  progress.state = status.dwCurrentState;
  progress.checkPoint = status.dwCheckPoint;
  progress.waitHint = status.dwWaitHint;
  return progress;
}

// The first step is paced by |status|, not by a fresh query: a wait hint of 20000 gives a step of
// up to 10000 ms, polled every 100 ms. A status already in |target| returns at once, without a
// dot.
bool WaitForState(SC_HANDLE service, DWORD target, const SERVICE_STATUS& status) {
  ServiceProgress progress = ProgressOf(status);
  ServiceHandleSteps steps(service);
  return WaitForServiceState(target, &progress, &steps);
}

// Opens the manager with |access|; prints the failure under "OpenSCManager" when
// |report|.
bool OpenManager(DWORD access, bool report, ScopedServiceHandle* manager) {
  *manager->Receive() = OpenSCManagerA(nullptr, nullptr, access);
  if (manager->valid()) return true;
  if (report) PrintLastError("OpenSCManager");
  return false;
}

// Opens the manager and the service named in the context, printing what fails.
bool OpenManagerAndService(ServiceContext& context, DWORD managerAccess,
                           ScopedServiceHandle* manager, ScopedServiceHandle* service) {
  if (!OpenManager(managerAccess, true, manager)) return false;
  *service = OpenServiceByName(context, manager->get());
  if (service->valid()) return true;
  PrintLastError("OpenService");
  return false;
}

void EventSourceKeyName(const char* serviceName, char* buffer, size_t size) {
  snprintf(buffer, size, "%s\\%s", "SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application",
           serviceName);
}

bool SetKeyValue(HKEY key, const char* valueName, DWORD type, const BYTE* data, DWORD size) {
  LONG status = RegSetValueExA(key, valueName, 0, type, data, size);
  if (status == ERROR_SUCCESS) return true;
  // Registry functions return their error instead of setting the last error, which is what
  // PrintLastError reports.
  SetLastError(static_cast<DWORD>(status));
  PrintLastError("RegSetValueEx");
  return false;
}

using ChangeServiceConfig2Function = BOOL(WINAPI*)(SC_HANDLE, DWORD, LPVOID);

// The description interface arrived with Windows 2000; older systems lack it.
bool SystemOffersDescriptions() {
  OSVERSIONINFOA version;
  memset(&version, 0, sizeof version);
  version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  BOOL known = GetVersionExA(&version);
#pragma GCC diagnostic pop
  // Windows 2000 is NT 5.0, so 4.0 is turned down and 5.0 passes; a failed version query counts as
  // too old.
  return known && version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 5;
}

}  // namespace

ScopedServiceHandle OpenServiceByName(ServiceContext& context, SC_HANDLE manager) {
  char(&serviceName)[kNameBufferSize] = context.serviceName;
  char(&displayName)[kNameBufferSize] = context.displayName;
  ScopedServiceHandle service(OpenServiceA(manager, serviceName, SERVICE_ALL_ACCESS));
  if (service.valid()) {
    displayName[0] = '\0';
    DWORD size = sizeof displayName;
    if (!GetServiceDisplayNameA(manager, serviceName, displayName, &size)) displayName[0] = '\0';
    displayName[sizeof displayName - 1] = '\0';
    return service;
  }
  // Only an unknown key name is worth a second try as a display name; on another error, such as
  // denied access, the caller gets that error.
  if (GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST) return service;
  // For the typed name "Print Helper" of a service with the key "prnhlp", the first open fails,
  // displayName becomes "Print Helper", the lookup yields "prnhlp", and serviceName takes that
  // before the second open.
  CopyTruncating(displayName, sizeof displayName, serviceName);
  // The key name lands in a buffer of its own, so a failed lookup leaves serviceName whole.
  char keyName[kNameBufferSize] = {};
  DWORD size = sizeof keyName;
  if (!GetServiceKeyNameA(manager, displayName, keyName, &size)) return service;
  keyName[sizeof keyName - 1] = '\0';
  CopyTruncating(serviceName, sizeof serviceName, keyName);
  service.Reset(OpenServiceA(manager, serviceName, SERVICE_ALL_ACCESS));
  return service;
}

bool QueryServiceState(ServiceContext& context, DWORD* state) {
  ScopedServiceHandle manager;
  if (!OpenManager(SC_MANAGER_ALL_ACCESS, false, &manager)) return false;
  ScopedServiceHandle service = OpenServiceByName(context, manager.get());
  if (!service.valid()) return false;
  SERVICE_STATUS status;
  // Asks the service to report its status afresh. A stopped service, or one in a pending state,
  // may refuse with one of the two errors below; the manager's own record still answers for it, so
  // only other errors end the query.
  if (!ControlService(service.get(), SERVICE_CONTROL_INTERROGATE, &status)) {
    DWORD error = GetLastError();
    if (error != ERROR_SERVICE_CANNOT_ACCEPT_CTRL && error != ERROR_SERVICE_NOT_ACTIVE) {
      return false;
    }
  }
  if (!QueryServiceStatus(service.get(), &status)) return false;
  *state = status.dwCurrentState;
  return true;
}

bool StopServiceAndWait(SC_HANDLE service, const char* displayName, bool reportRefusal) {
  SERVICE_STATUS status;
  if (!ControlService(service, SERVICE_CONTROL_STOP, &status)) {
    if (reportRefusal) PrintLastError("ControlService");
    return false;
  }
  bool stopped = WaitForState(service, SERVICE_STOPPED, status);
  PrintConsoleMessage(stopped ? IDS_SERVICE_STOPPED : IDS_SERVICE_STOP_STALLED, displayName);
  return stopped;
}

void SetServiceDescription(SC_HANDLE service, char* serviceDescription) {
  if (!SystemOffersDescriptions()) return;
  ScopedModule advapi(LoadLibraryA("Advapi32.dll"));
  if (!advapi.valid()) return;
  // Through void (*)() so the compiler accepts the change of function type.
  auto change = reinterpret_cast<ChangeServiceConfig2Function>(
      reinterpret_cast<void (*)()>(GetProcAddress(advapi.get(), "ChangeServiceConfig2A")));
  if (change != nullptr) {
    SERVICE_DESCRIPTIONA description;
    description.lpDescription = serviceDescription;
    change(service, SERVICE_CONFIG_DESCRIPTION, &description);
  }
}

bool RegisterEventLogSource(const ServiceContext& context) {
  // The path before the name takes 55 characters, so 64 extra bytes leave room for it beside a
  // name that fills its own buffer.
  char keyName[kNameBufferSize + 64];
  EventSourceKeyName(context.serviceName, keyName, sizeof keyName);
  ScopedKey key;
  char emptyClass[] = "";
  LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, emptyClass,
                                REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.Receive(),
                                nullptr);
  if (status != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(status));
    PrintLastError("RegCreateKeyEx");
    return false;
  }
  char messageFile[kMessageFilePathSize];
  EventMessageFilePath(context.modulePath, messageFile, sizeof messageFile);
  DWORD types = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
  // The string's size counts its terminating zero. TypesSupported, the mask 1 | 2 | 4 = 7, is
  // written only once the first value has succeeded.
  return SetKeyValue(key.get(), "EventMessageFile", REG_SZ,
                     reinterpret_cast<const BYTE*>(messageFile),
                     static_cast<DWORD>(strlen(messageFile) + 1)) &&
         SetKeyValue(key.get(), "TypesSupported", REG_DWORD,
                     reinterpret_cast<const BYTE*>(&types), sizeof types);
}

ScopedServiceHandle CreateWrapperService(SC_HANDLE manager, const WrapperServiceRequest& request) {
  // The manager starts the wrapper without arguments, which selects the service role; the
  // quotes keep a path with blanks from being read as a shorter program.
  char binaryPath[kNameBufferSize + 2];
  snprintf(binaryPath, sizeof binaryPath, "\"%s\"", request.modulePath);
  ScopedServiceHandle service(CreateServiceA(
      manager, request.serviceName, request.displayName, SERVICE_ALL_ACCESS,
      SERVICE_WIN32_OWN_PROCESS, request.startType, SERVICE_ERROR_NORMAL, binaryPath, nullptr,
      nullptr, request.dependencies, request.account, request.password));
  if (!service.valid()) PrintLastError("CreateService");
  return service;
}

int RunInstallCommand(ServiceContext& context) {
  ScopedServiceHandle manager;
  if (!OpenManager(SC_MANAGER_ALL_ACCESS, true, &manager)) return kWrapperExitCodeFailure;
  WrapperServiceRequest request;
  request.modulePath = context.modulePath;
  request.serviceName = context.serviceName;
  request.displayName = context.displayName;
  ScopedServiceHandle service = CreateWrapperService(manager.get(), request);
  if (!service.valid()) return kWrapperExitCodeFailure;
  SetServiceDescription(service.get(), context.serviceDescription);
  service.Close();
  RegisterEventLogSource(context);
  return kWrapperExitCodeSuccess;
}

int RunRemoveCommand(ServiceContext& context) {
  ScopedServiceHandle manager;
  ScopedServiceHandle service;
  if (!OpenManagerAndService(context, SC_MANAGER_ALL_ACCESS, &manager, &service)) {
    return kWrapperExitCodeFailure;
  }
  // A service that is not running refuses the stop control; it is removed all the same.
  StopServiceAndWait(service.get(), context.displayName, false);
  // Deletion only marks the service: its entry goes once it has stopped and the last handle to it
  // is closed. That is why the stop comes first, though even a stalled one does not hold the
  // deletion back.
  if (!DeleteService(service.get())) {
    PrintLastError("DeleteService");
    return kWrapperExitCodeFailure;
  }
  PrintConsoleMessage(IDS_SERVICE_REMOVED, context.displayName);
  return kWrapperExitCodeSuccess;
}

int StartServiceAndWait(SC_HANDLE service, const char* displayName) {
  if (!StartServiceA(service, 0, nullptr)) {
    PrintLastError("StartService");
    return kWrapperExitCodeFailure;
  }
  SERVICE_STATUS status;
  memset(&status, 0, sizeof status);
  QueryServiceStatus(service, &status);
  if (WaitForState(service, SERVICE_RUNNING, status)) {
    PrintConsoleMessage(IDS_SERVICE_STARTED, displayName);
    return kWrapperExitCodeSuccess;
  }
  PrintConsoleMessage(IDS_SERVICE_START_STALLED, displayName);
  return kWrapperExitCodeFailure;
}

int RunStartCommand(ServiceContext& context) {
  ScopedServiceHandle manager;
  ScopedServiceHandle service;
  if (!OpenManagerAndService(context, SC_MANAGER_CONNECT, &manager, &service)) {
    return kWrapperExitCodeFailure;
  }
  return StartServiceAndWait(service.get(), context.displayName);
}

int RunStopCommand(ServiceContext& context) {
  ScopedServiceHandle manager;
  ScopedServiceHandle service;
  if (!OpenManagerAndService(context, SC_MANAGER_CONNECT, &manager, &service)) {
    return kWrapperExitCodeFailure;
  }
  StopServiceAndWait(service.get(), context.displayName, true);
  return kWrapperExitCodeSuccess;
}

int RunStatusCommand(ServiceContext& context) {
  DWORD state = 0;
  if (!QueryServiceState(context, &state)) return kWrapperExitCodeFailure;
  // Stands for the states without a text of their own, such as paused. QueryServiceState has
  // filled in the display name printed below.
  UINT message = IDS_STATE_OTHER;
  switch (state) {
    case SERVICE_STOPPED:
      message = IDS_STATE_STOPPED;
      break;
    case SERVICE_START_PENDING:
      message = IDS_STATE_START_PENDING;
      break;
    case SERVICE_STOP_PENDING:
      message = IDS_STATE_STOP_PENDING;
      break;
    case SERVICE_RUNNING:
      message = IDS_STATE_RUNNING;
      break;
  }
  PrintConsoleMessage(message, context.displayName);
  return kWrapperExitCodeSuccess;
}
