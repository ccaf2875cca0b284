// The launcher's stand-in for the restart soak (bench_restart_soak.cpp). Started with a
// start line (-ntservice <event>), it counts its start on the semaphore "<event>-Starts"
// that the benchmark made, sets the start event, waits until the service manager shows
// the service running (the wrapper has seen the event: a launcher that ended before
// that would count as one that never started), and ends with exit code 0, which the
// wrapper answers with a restart. Any other line ends it with 0 at once.
#include <windows.h>

#include <cstring>
#include <string>

namespace {

const char kEventSuffix[] = "-StartEvent";

// Waits up to ten seconds while |serviceName| is reported start pending.
void WaitWhileStartPending(const std::string& serviceName) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) return;
  SC_HANDLE service = OpenServiceA(manager, serviceName.c_str(), SERVICE_QUERY_STATUS);
  for (int i = 0; service != nullptr && i < 10000; ++i) {
    SERVICE_STATUS status;
    if (!QueryServiceStatus(service, &status) || status.dwCurrentState != SERVICE_START_PENDING) {
      break;
    }
    Sleep(1);
  }
  if (service != nullptr) CloseServiceHandle(service);
  CloseServiceHandle(manager);
}

void Signal(const std::string& eventName) {
  HANDLE starts = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, (eventName + "-Starts").c_str());
  if (starts != nullptr) {
    ReleaseSemaphore(starts, 1, nullptr);
    CloseHandle(starts);
  }
  HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, eventName.c_str());
  if (event != nullptr) {
    SetEvent(event);
    CloseHandle(event);
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (strcmp(argv[i], "-ntservice") != 0) continue;
    std::string eventName = argv[i + 1];
    Signal(eventName);
    size_t suffix = eventName.rfind(kEventSuffix);
    if (suffix != std::string::npos) WaitWhileStartPending(eventName.substr(0, suffix));
    return 0;
  }
  return 0;
}
