#include "service/runtime/supervision/preshutdown_timeout.h"

#include <windows.h>

#include "rules/scoped_handle.h"
#include "rules/service_values.h"
#include "service/common/event_reports.h"
#include "service/common/registry_settings.h"
#include "service/common/text_buffers.h"
#include "service/runtime/supervision/supervision_rules.h"

namespace {

// The manager's pre-shutdown time-out of |service|; false when it cannot be read.
bool QueryPreshutdownTimeout(SC_HANDLE service, DWORD* timeoutMs) {
  SERVICE_PRESHUTDOWN_INFO info = {};
  DWORD needed = 0;
  if (!QueryServiceConfig2A(service, SERVICE_CONFIG_PRESHUTDOWN_INFO,
                            reinterpret_cast<LPBYTE>(&info), sizeof info, &needed)) {
    return false;
  }
  *timeoutMs = info.dwPreshutdownTimeout;
  return true;
}

// Sets it; the Windows error when that failed, else 0.
DWORD SetPreshutdownTimeout(SC_HANDLE manager, const char* serviceName, DWORD timeoutMs) {
  ScopedServiceHandle service(OpenServiceA(manager, serviceName, SERVICE_CHANGE_CONFIG));
  if (!service.valid()) return GetLastError();
  SERVICE_PRESHUTDOWN_INFO info = {timeoutMs};
  if (!ChangeServiceConfig2A(service.get(), SERVICE_CONFIG_PRESHUTDOWN_INFO, &info)) {
    return GetLastError();
  }
  return 0;
}

}  // namespace

void CoverStopTimeoutAtPreshutdown(const ServiceContext& context) {
  const char* name = context.serviceName;
  DWORD neededMs =
      PreshutdownTimeoutFor(ReadServiceValue<ServiceValueId::kStopTimeout>(name) * 1000);
  bool known = false;
  DWORD currentMs = 0;
  DWORD error = 0;
  ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager.valid()) {
    error = GetLastError();
  } else {
    // Reading it takes less than changing it: an account that may not change it may
    // still find it long enough.
    ScopedServiceHandle service(OpenServiceA(manager.get(), name, SERVICE_QUERY_CONFIG));
    known = service.valid() && QueryPreshutdownTimeout(service.get(), &currentMs);
    if (known && currentMs >= neededMs) return;
    error = SetPreshutdownTimeout(manager.get(), name, neededMs);
    if (error == 0) return;
  }
  ReportPreshutdownTimeoutShort(*context.events, name,
                                known ? DecimalText(currentMs).text : "unknown",
                                DecimalText(neededMs).text, DecimalText(error).text);
}
