// A small Windows service for tests of the service wrapper's -start, -stop and -status.
// What it does is chosen by the REG_SZ value ProbeMode under its own service key:
//   (none)       start pending with two check points, then running; on a stop control
//                stop pending, then stopped
//   stall-start  start pending without progress for 3 s, then stopped
//   stall-stop   runs; on a stop control stop pending without progress for 3 s, then
//                stopped
//   paused       start pending, then paused (accepting stop)
// It never runs longer than five minutes, so a test that dies leaves nothing behind for
// long.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

SERVICE_STATUS_HANDLE statusHandle;
HANDLE stopEvent;
char probeName[257];
char probeMode[64];
CRITICAL_SECTION reportLock;

void Report(DWORD state, DWORD checkPoint, DWORD waitHint) {
  SERVICE_STATUS status;
  memset(&status, 0, sizeof status);
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = state == SERVICE_START_PENDING ? 0 : SERVICE_ACCEPT_STOP;
  status.dwCheckPoint = checkPoint;
  status.dwWaitHint = waitHint;
  EnterCriticalSection(&reportLock);
  SetServiceStatus(statusHandle, &status);
  LeaveCriticalSection(&reportLock);
}

bool ModeIs(const char* mode) { return strcmp(probeMode, mode) == 0; }

void ReadMode() {
  char key[400];
  snprintf(key, sizeof key, "SYSTEM\\CurrentControlSet\\Services\\%s", probeName);
  HKEY handle;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) {
    return;
  }
  DWORD size = sizeof probeMode - 1;
  if (RegQueryValueExA(handle, "ProbeMode", nullptr, nullptr,
                       reinterpret_cast<BYTE*>(probeMode), &size) != ERROR_SUCCESS) {
    probeMode[0] = '\0';
  }
  RegCloseKey(handle);
}

DWORD WINAPI Handler(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      // Reported here so that the stop control already answers with stop pending.
      Report(SERVICE_STOP_PENDING, 1, ModeIs("stall-stop") ? 200 : 500);
      SetEvent(stopEvent);
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI ProbeMain(DWORD argumentCount, LPSTR* arguments) {
  if (argumentCount > 0) snprintf(probeName, sizeof probeName, "%s", arguments[0]);
  ReadMode();
  stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  statusHandle = RegisterServiceCtrlHandlerExA(probeName, Handler, nullptr);
  if (statusHandle == nullptr) return;
  if (ModeIs("stall-start")) {
    Report(SERVICE_START_PENDING, 1, 200);
    Sleep(3000);
    Report(SERVICE_STOPPED, 0, 0);
    return;
  }
  Report(SERVICE_START_PENDING, 1, 500);
  Sleep(200);
  Report(SERVICE_START_PENDING, 2, 500);
  Sleep(200);
  Report(ModeIs("paused") ? SERVICE_PAUSED : SERVICE_RUNNING, 0, 0);
  WaitForSingleObject(stopEvent, 300000);
  Sleep(ModeIs("stall-stop") ? 3000 : 200);
  Report(SERVICE_STOPPED, 0, 0);
}

}  // namespace

int main() {
  InitializeCriticalSection(&reportLock);
  char noName[] = "";
  SERVICE_TABLE_ENTRYA table[] = {{noName, ProbeMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherA(table) ? 0 : 1;
}
