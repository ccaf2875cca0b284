// start, stop, restart, status and logs, with the install's start and stop and their waits.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <vector>

#include "ctl/ctl_commands.h"
#include "ctl/ctl_registry.h"
#include "ctl/status_view.h"
#include "rules/exit_codes.h"
#include "rules/output_capture_rules.h"
#include "service/admin/service_control.h"
#include "service/common/event_reporting.h"
#include "service/common/registry_settings.h"
#include "service/runtime/status/status_file.h"
#include "zandrelsvc_messages.h"

namespace {

// On failure the last error is still that of the query, which RunCtlStatus reports.
bool QueryProcessStatus(SC_HANDLE service, SERVICE_STATUS_PROCESS* status) {
  DWORD needed = 0;
  return QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(status),
                              sizeof *status, &needed) != 0;
}

// A state that cannot be read counts as not stopped, so StopAndWait goes on to a real stop instead
// of reporting success.
bool IsStopped(SC_HANDLE service) {
  SERVICE_STATUS_PROCESS status;
  memset(&status, 0, sizeof status);
  return QueryProcessStatus(service, &status) && status.dwCurrentState == SERVICE_STOPPED;
}

// The service's configuration; false when it cannot be read.
bool QueryConfig(SC_HANDLE service, std::vector<BYTE>* buffer) {
  DWORD needed = 0;
  // The first call has no buffer and is expected to fail; it serves to learn the size. The
  // configuration's strings lie in the same buffer behind the structure, so pointers taken from it
  // hold only as long as the buffer does.
  QueryServiceConfigA(service, nullptr, 0, &needed);
  if (needed == 0) return false;
  buffer->resize(needed);
  return QueryServiceConfigA(service, reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer->data()),
                             needed, &needed) != 0;
}

// The service's binary path without its quotes; "" when it cannot be read.
std::string BinaryPath(SC_HANDLE service) {
  std::vector<BYTE> buffer;
  if (!QueryConfig(service, &buffer)) return "";
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
  std::string path = config->lpBinaryPathName != nullptr ? config->lpBinaryPathName : "";
  // Takes what lies between the quotes and drops anything after them: in "C:\Z\bin\a.exe" -s with
  // its quotes the closing one is at index 15, and substr(1, 14) is the path. With no closing
  // quote the rest of the text is taken.
  if (path.size() >= 2 && path.front() == '"') {
    size_t close = path.find('"', 1);
    path = path.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  return path;
}

// Reads a file that its writer may replace or extend meanwhile: shared for delete too, so
// that the wrapper's move of a new status file over it never fails for this reader.
bool ReadWholeFile(const std::string& path, std::string* text) {
  ScopedHandle file(CreateFileA(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // A file that cannot be opened leaves |text| untouched, as the bytes are handed over only at the
  // end. An empty file is a success with empty text.
  if (!file.valid()) return false;
  std::string bytes;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) {
    bytes.append(buffer, read);
  }
  *text = bytes;
  return true;
}

// Translates the wrapper's exit code into zandrelctl's own: a result other than success becomes
// kCtlExitCodeFailed.
int StartAndWait(const CtlRun& run, SC_HANDLE service) {
  return StartServiceAndWait(service, run.context.displayName) == kWrapperExitCodeSuccess
             ? kCtlExitCodeSuccess
             : kCtlExitCodeFailed;
}

int StopAndWait(CtlRun& run, SC_HANDLE service) {
  // A service already stopped is a success, which lets restart work on one that is not running.
  if (IsStopped(service)) {
    PrintConsoleMessage(IDS_STATE_STOPPED, run.context.displayName);
    return kCtlExitCodeSuccess;
  }
  return StopServiceAndWait(service, run.context.displayName, true) ? kCtlExitCodeSuccess
                                                                    : kCtlExitCodeFailed;
}

// The directory the service's logs and status file go to: its LogDirectory, else logs
// beside its bin; "" when the installation is unknown.
std::string ServiceLogs(SC_HANDLE service, const CtlRun& run) {
  // The installation is found from the service's own binary path and not from the running tool.
  // The setting is read by the key name in the context, so OpenNamedService must have filled that
  // in before.
  std::string wrapper = BinaryPath(service);
  char root[MAX_PATH];
  if (wrapper.empty() || !LogRootFromModulePath(wrapper.c_str(), root, sizeof root)) return "";
  return ServiceLogDirectory(
      ReadServiceText(run.context.serviceName, ServiceValueId::kLogDirectory), root);
}

// The log |name| ("out" or "err") of the service's installation.
std::string LogPath(SC_HANDLE service, const CtlRun& run, bool errors) {
  std::string directory = ServiceLogs(service, run);
  char path[MAX_PATH];
  // The file name is built from the launcher's base name and the chosen stream. An unknown
  // directory and a path that cannot be formed within MAX_PATH both give "".
  if (directory.empty() ||
      !FormatLogPathIn(directory.c_str(), run.context.launcherBaseName,
                       errors ? CaptureStream::kError : CaptureStream::kOutput, path, sizeof path)) {
    return "";
  }
  return path;
}

// Walks back from the end until |count| line ends have been passed, not counting the final one.
// For "a\nb\nc\n" and 2, start goes from 6 to 5, passes the line end at index 3, stops at the one
// at index 1 and prints from index 2, "b\nc\n". With fewer lines than asked, start reaches 0 and
// the whole text is printed.
void PrintLastLines(const std::string& text, size_t count) {
  size_t start = text.size();
  size_t seen = 0;
  // A last line without its end counts as a line.
  if (start > 0 && text[start - 1] == '\n') --start;
  while (start > 0) {
    if (text[start - 1] == '\n' && ++seen == count) break;
    --start;
  }
  // The loop cannot stop at a count of 0, since seen is at least 1 when compared, and would run to
  // the beginning.
  if (count == 0) start = text.size();
  fwrite(text.data() + start, 1, text.size() - start, stdout);
  fflush(stdout);
}

}  // namespace

void PrintCtlError(const CtlRun& run, const std::string& text) {
  fprintf(stderr, "zandrelctl %s: %s\n", run.word.c_str(), text.c_str());
  fflush(stderr);
}

int OpenNamedService(CtlRun& run, const std::string& name, ScopedServiceHandle* manager,
                     ScopedServiceHandle* service) {
  // The buffer also holds the closing zero, so a name of exactly its size is already too long.
  // This is refused as a usage error before the manager is opened, because snprintf would
  // otherwise cut the name and another service could be meant.
  if (name.size() >= sizeof run.context.serviceName) {
    PrintCtlError(run, "the service name is longer than " +
                           std::to_string(sizeof run.context.serviceName - 1) + " characters");
    return kCtlExitCodeUsage;
  }
  snprintf(run.context.serviceName, sizeof run.context.serviceName, "%s", name.c_str());
  *manager->Receive() = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager->valid()) {
    PrintCtlError(run, "the service manager cannot be opened: " + WindowsErrorText(GetLastError()));
    return kCtlExitCodeFailed;
  }
  *service = OpenServiceByName(run.context, manager->get());
  if (service->valid()) return kCtlExitCodeSuccess;
  // Taken at once, before the printing below can change it. Only a service that does not exist
  // gets its own exit code; others, such as denied access, count as failed.
  DWORD error = GetLastError();
  if (error == ERROR_SERVICE_DOES_NOT_EXIST) {
    PrintCtlError(run, "no service " + name + " (neither a key name nor a display name)");
    return kCtlExitCodeNoSuchService;
  }
  PrintCtlError(run, "the service " + name + " cannot be opened: " + WindowsErrorText(error));
  return kCtlExitCodeFailed;
}

std::string ServiceAccountName(SC_HANDLE service) {
  std::vector<BYTE> buffer;
  if (!QueryConfig(service, &buffer)) return "";
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
  return config->lpServiceStartName != nullptr ? config->lpServiceStartName : "";
}

// Leads from the quoted binary path to the directory above bin, by the same steps as ServiceLogs
// but without regard to LogDirectory.
std::string ServiceInstallRoot(SC_HANDLE service) {
  std::string wrapper = BinaryPath(service);
  char root[MAX_PATH];
  if (wrapper.empty() || !LogRootFromModulePath(wrapper.c_str(), root, sizeof root)) return "";
  return root;
}

int RunCtlStart(CtlRun& run, const ParsedCtlCommandLine& parsed) {
  ScopedServiceHandle manager;
  ScopedServiceHandle service;
  int opened = OpenNamedService(run, parsed.arguments[0], &manager, &service);
  if (opened != kCtlExitCodeSuccess) return opened;
  return StartAndWait(run, service.get());
}

int RunCtlStop(CtlRun& run, const ParsedCtlCommandLine& parsed) {
  ScopedServiceHandle manager;
  ScopedServiceHandle service;
  int opened = OpenNamedService(run, parsed.arguments[0], &manager, &service);
  if (opened != kCtlExitCodeSuccess) return opened;
  return StopAndWait(run, service.get());
}

int RunCtlRestart(CtlRun& run, const ParsedCtlCommandLine& parsed) {
  ScopedServiceHandle manager;
  ScopedServiceHandle service;
  int opened = OpenNamedService(run, parsed.arguments[0], &manager, &service);
  if (opened != kCtlExitCodeSuccess) return opened;
  // The stop waits for its end, and a failed stop returns here, so the start is not tried on a
  // service that may still be running.
  int stopped = StopAndWait(run, service.get());
  if (stopped != kCtlExitCodeSuccess) return stopped;
  return StartAndWait(run, service.get());
}

int RunCtlStatus(CtlRun& run, const ParsedCtlCommandLine& parsed) {
  ScopedServiceHandle manager;
  ScopedServiceHandle service;
  int opened = OpenNamedService(run, parsed.arguments[0], &manager, &service);
  bool json = HasOption(parsed, "--json");
  // A script that asked for JSON gets an object on standard output for this case too, beside the
  // message OpenNamedService has put on standard error. The exit code is still the one for no such
  // service.
  if (opened == kCtlExitCodeNoSuchService && json) {
    printf("{\"service\": %s, \"state\": \"no such service\"}\n",
           JsonString(parsed.arguments[0]).c_str());
    fflush(stdout);
  }
  if (opened != kCtlExitCodeSuccess) return opened;
  SERVICE_STATUS_PROCESS status;
  memset(&status, 0, sizeof status);
  if (!QueryProcessStatus(service.get(), &status)) {
    PrintCtlError(run, "the state cannot be read: " + WindowsErrorText(GetLastError()));
    return kCtlExitCodeFailed;
  }
  ServiceStatusFacts facts;
  facts.serviceName = run.context.serviceName;
  facts.displayName = run.context.displayName;
  facts.managerState = status.dwCurrentState;
  facts.wrapperProcessId = status.dwProcessId;
  facts.win32ExitCode = status.dwWin32ExitCode;
  facts.specificExitCode = status.dwServiceSpecificExitCode;
  // The status file is an extra: if the directory is unknown, or the file is absent or cannot be
  // parsed, haveRun is not set and the answer rests on the manager's facts.
  std::string logs = ServiceLogs(service.get(), run);
  char name[kNameBufferSize + 8];
  std::string text;
  if (!logs.empty() && FormatStatusFileName(run.context.serviceName, name, sizeof name) &&
      ReadWholeFile(logs + "\\" + name, &text) && ParseRunStatus(text.c_str(), &facts.run)) {
    facts.haveRun = true;
    // The file can outlive the wrapper that wrote it. It describes the present run only if its
    // process id is the manager's: 4120 in both is current, while a stopped service has id 0 and
    // matches no file.
    facts.runIsCurrent = facts.run.wrapperProcessId == status.dwProcessId && status.dwProcessId != 0;
  }
  std::string answer = json ? FormatStatusJson(facts) + "\n" : FormatStatusText(facts);
  fwrite(answer.data(), 1, answer.size(), stdout);
  fflush(stdout);
  return StatusExitCode(facts);
}

int RunCtlLogs(CtlRun& run, const ParsedCtlCommandLine& parsed) {
  size_t lines = 20;
  if (HasOption(parsed, "--lines")) {
    std::string value = OptionValue(parsed, "--lines");
    char* end = nullptr;
    unsigned long number = strtoul(value.c_str(), &end, 10);
    // strtoul accepts more than is wanted here. It negates a number after a minus sign, so
    // "-4294967295" would come out as 1; "20x" stops at the x; and an overflow gives the largest
    // value, which the upper limit refuses. The check comes before the service is opened.
    if (value.empty() || *end != '\0' || value[0] == '-' || number > 1000000) {
      PrintCtlError(run, "--lines: \"" + value + "\" is not a whole number from 0 to 1000000");
      return kCtlExitCodeUsage;
    }
    lines = number;
  }
  ScopedServiceHandle manager;
  ScopedServiceHandle service;
  int opened = OpenNamedService(run, parsed.arguments[0], &manager, &service);
  if (opened != kCtlExitCodeSuccess) return opened;
  std::string path = LogPath(service.get(), run, HasOption(parsed, "--err"));
  std::string text;
  if (path.empty() || !ReadWholeFile(path, &text)) {
    PrintCtlError(run, "the log " + (path.empty() ? std::string("path") : path) +
                           " cannot be read (the service may not have run yet)");
    return kCtlExitCodeFailed;
  }
  // The log's bytes as they are: its line ends are the launcher's own.
  _setmode(_fileno(stdout), _O_BINARY);
  PrintLastLines(text, lines);
  if (!HasOption(parsed, "--follow")) return kCtlExitCodeSuccess;
  // Counts the bytes already shown, those skipped by PrintLastLines included, so that following
  // begins with what is added from now on.
  size_t offset = text.size();
  for (;;) {
    Sleep(500);
    std::string now;
    // The log can be missing for a moment while it is replaced; the next round tries again with
    // the same offset.
    if (!ReadWholeFile(path, &now)) continue;
    // A rotation starts the log anew.
    if (now.size() < offset) offset = 0;
    fwrite(now.data() + offset, 1, now.size() - offset, stdout);
    fflush(stdout);
    offset = now.size();
  }
}
