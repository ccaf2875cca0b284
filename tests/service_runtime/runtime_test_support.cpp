#include "tests/service_runtime/runtime_test_support.h"

#include <tlhelp32.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "rules/scoped_handle.h"
#include "testsupport/fixtures/net.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/patience.h"
#include "testsupport/fixtures/wine_trace.h"
#include "testsupport/jvm/runtime_tree.h"

namespace {

// The quoted text after |marker| up to the last quote of the line.
bool QuotedAfter(const std::string& line, const std::string& marker, std::string* text) {
  size_t at = line.find(marker);
  if (at == std::string::npos) return false;
  size_t begin = at + marker.size();
  size_t end = line.rfind('"');
  // The marker ends with its own opening quote, so the last quote found may be that one. In a line
  // that stops right after the marker, end is begin - 1, and the line is refused instead of giving
  // a negative length.
  if (end == std::string::npos || end < begin) return false;
  *text = UnescapeWineTraceString(line.substr(begin, end - begin));
  return true;
}

// Every service of the prefix writes to one trace, so lines are grouped by the thread id
// that starts each of them: one thread's register, report and strings come in order.
std::vector<TracedEvent> ParseTrace(const std::string& trace) {
  std::vector<TracedEvent> events;
  // The source each thread registered last; a report line itself does not name its source.
  std::map<std::string, std::string> sourceOf;
  // Positions rather than pointers, because a growing events vector may move its elements.
  std::map<std::string, size_t> eventOf;
  std::istringstream lines(trace);
  const std::string reportCall = ":fixme:advapi:ReportEventA (";
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string thread = line.substr(0, colon);
    std::string text;
    if (QuotedAfter(line, ":RegisterEventSourceA ((null),\"", &text)) {
      // The quoted source ends before "): stub".
      size_t end = text.rfind("\"): stub");
      // QuotedAfter reads up to the last quote of the line. If that is the source's own closing
      // quote, the ending is not found and the text is already right; if more quotes follow, the
      // text is cut here.
      sourceOf[thread] = end == std::string::npos ? text : text.substr(0, end);
      continue;
    }
    size_t at = line.find(reportCall);
    if (at != std::string::npos) {
      std::vector<std::string> fields;
      std::istringstream list(line.substr(at + reportCall.size()));
      for (std::string field; std::getline(list, field, ',');) fields.push_back(field);
      // Fields 1 and 3 are read below, so a line with too short an argument list is skipped.
      if (fields.size() < 6) continue;
      TracedEvent event;
      event.source = sourceOf[thread];
      // The fields follow ReportEventA's parameters: 0 is the log handle, 1 the type, 2 the
      // category, 3 the event id. Base 16 accepts the 0x prefix, so "0x0004" gives 4.
      event.type = strtoul(fields[1].c_str(), nullptr, 16);
      event.id = static_cast<uint32_t>(strtoul(fields[3].c_str(), nullptr, 16));
      // Taken before the push, the size is the index the new event is about to get. It replaces
      // the thread's earlier entry, so strings that follow go to the newest report.
      eventOf[thread] = events.size();
      events.push_back(event);
      continue;
    }
    // Each such line adds one string to its thread's latest event. Strings from a thread that has
    // reported nothing yet are dropped.
    if (line.find(":eventlog:ReportEventW L\"") != std::string::npos &&
        eventOf.count(thread) != 0 && QuotedAfter(line, ":eventlog:ReportEventW L\"", &text)) {
      events[eventOf[thread]].strings.push_back(text);
    }
  }
  return events;
}

std::recursive_mutex& ServiceManagerMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

// Opening at the end makes the read position the size. A file that cannot be opened counts as 0
// bytes.
long long FileSize(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  return file ? static_cast<long long>(file.tellg()) : 0;
}

}  // namespace

ServiceManagerCalls::ServiceManagerCalls() { ServiceManagerMutex().lock(); }

ServiceManagerCalls::~ServiceManagerCalls() { ServiceManagerMutex().unlock(); }

// The mutex has a name, so the lock also holds between test processes and not just between threads
// of one.
ServiceStartLock::ServiceStartLock()
    : mutex_(CreateMutexA(nullptr, FALSE, "ZandrelServiceRuntimeTestStartLock")) {
  // Every test of the prefix queues here; each holds the lock only for one start.
  if (mutex_ != nullptr) WaitForSingleObject(mutex_, 5 * kPatienceMs);
}

// Has to run on the thread that built the lock, since a Windows mutex can only be released by the
// thread that owns it.
ServiceStartLock::~ServiceStartLock() {
  if (mutex_ == nullptr) return;
  ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

Installation::Installation(LauncherKind kind) {
  std::string launcher = kind == LauncherKind::kReal ? BinaryPath("zandrel")
                                                     : BinaryPath("zandrel_recording_launcher");
  std::vector<int> ports = FindFreePorts(2);
  if (ports.size() != 2) return;
  httpPort_ = ports[0];
  shutdownPort_ = ports[1];
  tree_.MakeDirs("config");
  // The chain stops at the first copy or write that fails. Either launcher ends up as zandrel.exe,
  // so the wrapper is run the same way with both kinds.
  ready_ = tree_.CopyFileFrom(BinaryPath("zandrelsvc"), "bin/zandrelsvc.exe") &&
           tree_.CopyFileFrom(launcher, "bin/zandrel.exe") &&
           tree_.CopyFileFrom(BinaryDirectory() + "\\zandrelsvcmsg.dll", "bin/zandrelsvcmsg.dll") &&
           tree_.WriteFile("config/application.properties",
                           "zandrel.httpPort=" + std::to_string(httpPort_) +
                               "\nzandrel.shutdownPort=" + std::to_string(shutdownPort_) +
                               "\nzandrel.host=localhost\nzandrel.ip=127.0.0.1\n");
  if (!ready_) return;
  // home_ has to be set before SetJavaArgs, which writes it into jvm.config.
  home_ = MakeRuntimeHome(tree_, "runtime");
  SetJavaArgs("-Xmx64m");
}

std::string Installation::Wrapper() const { return tree_.Path("bin/zandrelsvc.exe"); }

std::string Installation::BinDirectory() const { return tree_.Path("bin"); }

// Writes the whole file anew, so the arguments replace the earlier ones and are not added to them.
void Installation::SetJavaArgs(const std::string& javaArgs) {
  tree_.WriteFile("config/jvm.config",
                  "java.home=" + home_ + "\njava.args=" + javaArgs + "\njava.class.path=lib\n");
}

std::string Installation::RecordedLaunches() const {
  return tree_.ReadFile("bin/recorded-launches.txt");
}

ProcessResult RunWrapper(const std::string& wrapper, const std::vector<std::string>& arguments,
                         const RunOptions& options) {
  std::vector<std::string> argv = {wrapper};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProcess(argv, options);
}

// The process id keeps test processes that run at the same time apart: tag "Stop" in process 1234
// gives "ZrtStop1234". The same tag used twice in one process gives the same name.
std::string UniqueServiceName(const std::string& tag) {
  return "Zrt" + tag + std::to_string(GetCurrentProcessId());
}

std::string ServiceKeyPath(const std::string& name) {
  return "SYSTEM\\CurrentControlSet\\Services\\" + name;
}

bool QueryStatus(const std::string& name, SERVICE_STATUS* status) {
  bool queried = false;
  DWORD error = 0;
  {
    ServiceManagerCalls calls;
    ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    ScopedServiceHandle service(
        manager.get() == nullptr ? nullptr
                                 : OpenServiceA(manager.get(), name.c_str(), SERVICE_QUERY_STATUS));
    queried = service.get() != nullptr && QueryServiceStatus(service.get(), status);
    error = queried ? 0 : GetLastError();
  }
  // Closing the handles must not hide why the query failed.
  SetLastError(error);
  return queried;
}

DWORD ServiceProcessId(const std::string& name) {
  ServiceManagerCalls calls;
  ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (manager.get() == nullptr) return 0;
  ScopedServiceHandle service(OpenServiceA(manager.get(), name.c_str(), SERVICE_QUERY_STATUS));
  SERVICE_STATUS_PROCESS status;
  DWORD needed = 0;
  if (service.get() == nullptr ||
      !QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                            sizeof status, &needed)) {
    return 0;
  }
  return status.dwProcessId;
}

// Looks before it checks the time, so a time-out of 0 still gives one look and 100 gives three, at
// 0, 50 and 100 ms. Only the sleeps are counted, not the time the queries take. A failed query
// counts as "not there yet".
bool WaitForServiceState(const std::string& name, DWORD state, unsigned timeoutMs) {
  for (unsigned waited = 0;; waited += 50) {
    SERVICE_STATUS status;
    if (QueryStatus(name, &status) && status.dwCurrentState == state) return true;
    if (waited >= timeoutMs) return false;
    Sleep(50);
  }
}

bool StartServiceSerialised(const std::string& name, std::vector<std::string> arguments) {
  ServiceStartLock lock;
  // A refused start says which call failed and why, for the test's output.
  auto refused = [&name](const char* call) {
    fprintf(stderr, "%s for %s failed with error %lu\n", call, name.c_str(),
            static_cast<unsigned long>(GetLastError()));
    return false;
  };
  {
    ServiceManagerCalls calls;
    ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (manager.get() == nullptr) return refused("OpenSCManager");
    ScopedServiceHandle service(OpenServiceA(manager.get(), name.c_str(), SERVICE_START));
    if (service.get() == nullptr) return refused("OpenService");
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    if (!StartServiceA(service.get(), static_cast<DWORD>(pointers.size()),
                       pointers.empty() ? nullptr : pointers.data())) {
      return refused("StartService");
    }
  }
  // Held until the service has reported by itself (a check point, or any state past the
  // start).
  WaitUntil(
      [&] {
        SERVICE_STATUS status;
        return QueryStatus(name, &status) &&
               (status.dwCurrentState != SERVICE_START_PENDING || status.dwCheckPoint > 0);
      },
      kPatienceMs, 50);
  return true;
}

// The stop control once; false with the error ControlService gave (1061 while the service
// does not accept it yet), or 0 when the service could not be opened.
bool ControlStop(const std::string& name, DWORD* error) {
  ServiceManagerCalls calls;
  *error = 0;
  ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  ScopedServiceHandle service(
      manager.valid() ? OpenServiceA(manager.get(), name.c_str(), SERVICE_STOP) : nullptr);
  if (!service.valid()) return false;
  SERVICE_STATUS status;
  if (ControlService(service.get(), SERVICE_CONTROL_STOP, &status)) return true;
  *error = GetLastError();
  return false;
}

bool SendStopControl(const std::string& name, unsigned timeoutMs) {
  for (unsigned waited = 0;; waited += 50) {
    DWORD error = 0;
    if (ControlStop(name, &error)) return true;
    if (error == 0 || waited >= timeoutMs) return false;
    Sleep(50);
  }
}

ScopedService::ScopedService(Installation& installation, const std::string& tag)
    : installation_(installation), name_(UniqueServiceName(tag)) {
  ProcessResult result = RunWrapper(installation_.Wrapper(), {"-install", "-serviceName", name_,
                                                              "-displayName", name_ + " display"});
  installed_ = result.exitCode == 0;
}

ScopedService::~ScopedService() {
  ScopedHandle process;
  {
    ServiceManagerCalls calls;
    ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    ScopedServiceHandle service(
        manager.valid() ? OpenServiceA(manager.get(), name_.c_str(), SERVICE_ALL_ACCESS) : nullptr);
    if (!service.valid()) return;
    DWORD processId = ServiceProcessId(name_);
    if (processId != 0) process.Reset(OpenProcess(SYNCHRONIZE, FALSE, processId));
    SERVICE_STATUS status;
    ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
  }
  // Waits until the wrapper's process has gone (it may outlive its last report for a
  // moment); one that ended without its last report (NoRestart) leaves the manager's
  // state as it was.
  if (process.valid()) WaitForSingleObject(process.get(), kPatienceMs);
  {
    ServiceManagerCalls calls;
    ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    ScopedServiceHandle service(
        manager.valid() ? OpenServiceA(manager.get(), name_.c_str(), DELETE) : nullptr);
    if (service.valid()) DeleteService(service.get());
  }
  RegDeleteKeyA(HKEY_LOCAL_MACHINE,
                ("SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\" + name_).c_str());
}

std::string Describe(const std::vector<SeenStatus>& statuses) {
  std::ostringstream text;
  for (const SeenStatus& s : statuses) {
    text << "{state " << s.state << " controls " << s.controls << " w32 " << s.win32 << " sse "
         << s.specific << " cp " << s.checkPoint << " hint " << s.waitHint << "}\n";
  }
  return text.str();
}

// The thread starts in the body, after name_ has been set, because Run reads it at once.
StatusRecorder::StatusRecorder(const std::string& name) : name_(name) {
  thread_ = std::thread([this] { Run(); });
}

// Run checks stop_ between its short sleeps, so the join ends soon. Destroying a std::thread that
// is still joinable would end the program.
StatusRecorder::~StatusRecorder() {
  stop_ = true;
  thread_.join();
}

void StatusRecorder::Run() {
  while (!stop_) {
    SERVICE_STATUS status;
    if (QueryStatus(name_, &status)) {
      SeenStatus seen{status.dwCurrentState,  status.dwControlsAccepted,
                      status.dwWin32ExitCode, status.dwServiceSpecificExitCode,
                      status.dwCheckPoint,    status.dwWaitHint};
      std::lock_guard<std::mutex> guard(lock_);
      if (seen_.empty() || !(seen_.back() == seen)) seen_.push_back(seen);
    }
    Sleep(5);
  }
}

// Returns a copy made under the lock, so a test can look while the recording goes on.
std::vector<SeenStatus> StatusRecorder::Seen() {
  std::lock_guard<std::mutex> guard(lock_);
  return seen_;
}

// Image names are compared without regard to case and without a directory, so pass "zandrel.exe"
// and not a path. A failed snapshot gives an empty list, just as having no children does.
std::vector<DWORD> ChildProcesses(DWORD parentId, const std::string& imageName) {
  std::vector<DWORD> children;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return children;
  PROCESSENTRY32 entry;
  // Process32First fails unless the size is set beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (entry.th32ParentProcessID == parentId &&
        _stricmp(entry.szExeFile, imageName.c_str()) == 0) {
      children.push_back(entry.th32ProcessID);
    }
  }
  CloseHandle(snapshot);
  return children;
}

EventTrace::EventTrace() {
  const char* path = getenv("ZANDREL_SERVICE_TRACE_FILE");
  if (path == nullptr || path[0] != '/') return;
  // Wine shows the Unix root as drive Z:, so "/tmp/t.log" becomes "Z:\tmp\t.log".
  path_ = std::string("Z:") + path;
  for (char& c : path_) {
    if (c == '/') c = '\\';
  }
  // Lines already in the file are left out. The object therefore has to be made before the service
  // registers its source, or the service's reports would have no source to match.
  offset_ = FileSize(path_);
}

// Reads and parses again from the starting offset on each call, so the result holds all matching
// events since construction, not just those new since the last call.
std::vector<TracedEvent> EventTrace::EventsOf(const std::string& source) const {
  std::ifstream file(path_, std::ios::binary);
  file.seekg(offset_);
  std::stringstream text;
  text << file.rdbuf();
  std::vector<TracedEvent> mine;
  for (TracedEvent& event : ParseTrace(text.str())) {
    if (_stricmp(event.source.c_str(), source.c_str()) == 0) mine.push_back(event);
  }
  return mine;
}

// Returns as soon as the report line is there. The event's strings come on later lines of the
// trace and may not have been written yet.
bool EventTrace::WaitForEvent(const std::string& source, uint32_t id, unsigned timeoutMs) const {
  for (unsigned waited = 0;; waited += 100) {
    if (!WithId(EventsOf(source), id).empty()) return true;
    if (waited >= timeoutMs) return false;
    Sleep(100);
  }
}

std::string Describe(const std::vector<TracedEvent>& events) {
  std::ostringstream text;
  for (const TracedEvent& e : events) {
    char id[16];
    snprintf(id, sizeof id, "0x%08X", e.id);
    text << id << " type " << e.type;
    for (const std::string& s : e.strings) text << " [" << s << "]";
    text << "\n";
  }
  return text.str();
}

std::vector<TracedEvent> WithId(const std::vector<TracedEvent>& events, uint32_t id) {
  std::vector<TracedEvent> found;
  for (const TracedEvent& e : events) {
    if (e.id == id) found.push_back(e);
  }
  return found;
}

// Accepts both kinds of line ending and keeps empty lines: "a\r\n\r\nb\n" gives "a", "" and "b".
// The final line end does not add an empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}
