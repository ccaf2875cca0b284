// Calls that must not compile, one per REFUSE_ case, which the refusal tests compile
// expecting the compiler's error; without a case the file compiles, with every reporter
// called as the list says.
#include "service/common/event_reports.h"

void CallReporters(EventSink& sink) {
  ReportServiceStopped(sink, "svc");
  ReportStartTimedOut(sink, "svc", "60", "C:\\zandrelsvc.exe");
  ReportEvent(sink, OneStringEvent::Of<kEventLauncherExit10>(), "svc");
#if defined(REFUSE_TOO_MANY)
  ReportServiceStopped(sink, "svc", "extra");
#elif defined(REFUSE_TOO_FEW)
  ReportStartTimedOut(sink, "svc", "60");
#elif defined(REFUSE_NOT_ONE_STRING)
  ReportEvent(sink, OneStringEvent::Of<kEventServiceRunning>(), "svc");
#endif
}
