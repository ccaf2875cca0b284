#include "service/runtime/process/launcher_process.h"

#include <cstdio>
#include <cstring>

#include "rules/launcher_command_line.h"
#include "rules/service_values.h"
#include "service/common/event_reporting.h"

namespace {

// Room for the services root, a backslash and the longest service name.
constexpr size_t kServiceKeySize = 320;

// The "Parameters" text, terminated; empty when the key or the value cannot be read (a key
// that cannot be opened is printed, a missing value is not). Returns the value's length
// in bytes when it was too long for the room and so left out, else 0.
DWORD ReadParameters(const char* serviceName, char (&text)[kParametersSize + 1]) {
  memset(text, 0, sizeof text);
  char keyName[kServiceKeySize];
  snprintf(keyName, sizeof keyName, "%s\\%s", "SYSTEM\\CurrentControlSet\\Services",
           serviceName);
  ScopedKey key;
  LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, KEY_QUERY_VALUE, key.Receive());
  if (status != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(status));
    PrintLastError("RegOpenKeyEx");
    return 0;
  }
  DWORD size = kParametersSize;
  status = RegQueryValueExA(key.get(), kParametersValue, nullptr, nullptr,
                            reinterpret_cast<BYTE*>(text), &size);
  if (status == ERROR_SUCCESS) return 0;
  memset(text, 0, sizeof text);
  // A cut value would run the launcher with other arguments than configured: it is left
  // out whole, and said so.
  return status == ERROR_MORE_DATA ? size : 0;
}

// Without the value the launcher starts without its tokens and the stop line loses its
// -username and -password pairs: an event, and a line in console mode.
// In console mode the sink prints the event's line.
void ReportParametersLeftOut(const ServiceContext& context, DWORD length) {
  ReportParametersTooLong(*context.events, context.serviceName, DecimalText(length).text,
                          DecimalText(kParametersSize).text);
}

// The launcher's directory (also its current directory) and its full path.
bool LauncherPaths(const ServiceContext& context, char (&directory)[kNameBufferSize],
                   char (&applicationName)[kNameBufferSize], char (&fileName)[kNameBufferSize]) {
  if (!LauncherFileNameOf(context.modulePath, context.launcherBaseName, fileName,
                          sizeof fileName)) {
    return false;
  }
  if (!LauncherDirectoryOf(context.modulePath, directory, sizeof directory)) return false;
  int length = snprintf(applicationName, sizeof applicationName, "%s\\%s", directory, fileName);
  return length >= 0 && static_cast<size_t>(length) < sizeof applicationName;
}

// A service has no console: without standard handles in its start-up information the
// launcher would get a console of its own and its output would reach nobody. So under the
// manager the launcher's standard output and error are the capture pipes and its input
// the null device. In console mode it shares the wrapper's console.
// Returns the null-device handle made for standard input (INVALID_HANDLE_VALUE when
// none); the caller closes it once the process is created.
HANDLE FillStartupInfo(const OutputCapture& capture, bool consoleMode, STARTUPINFOA* startup) {
  memset(startup, 0, sizeof *startup);
  startup->cb = sizeof *startup;
  if (consoleMode) return INVALID_HANDLE_VALUE;
  HANDLE output = capture.OutputWriteHandle();
  HANDLE error = capture.ErrorWriteHandle();
  if (output == INVALID_HANDLE_VALUE && error == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE nullInput = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  startup->dwFlags = STARTF_USESTDHANDLES;
  startup->hStdInput = nullInput;
  startup->hStdOutput = output;
  startup->hStdError = error;
  return nullInput;
}

void PrintCreateProcess(bool consoleMode, bool start, const LauncherCommandLineInput& input,
                        const char* applicationName, const char* commandLine) {
  if (!consoleMode) return;
  char shown[kCommandLineSize];
  const char* text = commandLine;
  if (!start) {
    LauncherCommandLineInput masked = input;
    masked.maskPasswords = true;
    text = BuildLauncherCommandLine(masked, shown, sizeof shown) == CommandLineStatus::kBuilt
               ? shown
               : "";
  }
  printf("CreateProcess: \"%s\" \"%s\"\n", applicationName, text);
  fflush(stdout);
}

// The caller makes the final report of a failed start: the loop stops the service with
// |errorCode|, the stop sequence makes its own.
bool CreationFailed(const ServiceContext& context, DWORD code, DWORD* errorCode) {
  if (context.consoleMode) {
    printf("CreateProcess error is %d\n", static_cast<int>(code));
    fflush(stdout);
  }
  ReportSystemError(*context.events, "CreateProcess", code);
  *errorCode = code;
  return false;
}

}  // namespace

void LauncherProcess::Hold(HANDLE process, DWORD id) {
  handle_.reset();
  handle_.emplace(process);
  id_ = id;
}

void LauncherProcess::Close() {
  handle_.reset();
  id_ = 0;
}

bool StartLauncherProcess(const ServiceContext& context, const OutputCapture& capture,
                          ProcessContainment& containment, bool start, DWORD extraCount,
                          LPSTR* extraArguments, const char* eventName,
                          const char* environmentBlock, const LauncherPlacement& placement,
                          LauncherProcess* process, DWORD* errorCode) {
  process->Close();
  bool consoleMode = context.consoleMode;
  char directory[kNameBufferSize], applicationName[kNameBufferSize], fileName[kNameBufferSize];
  // A line or a path that would not fit is refused whole: a cut line would run the
  // launcher with other arguments than configured.
  if (!LauncherPaths(context, directory, applicationName, fileName)) {
    return CreationFailed(context, ERROR_FILENAME_EXCED_RANGE, errorCode);
  }
  char parameters[kParametersSize + 1];
  DWORD leftOut = ReadParameters(context.serviceName, parameters);
  if (start && leftOut != 0) ReportParametersLeftOut(context, leftOut);
  LauncherCommandLineInput input;
  input.start = start;
  input.fileName = fileName;
  input.parameters = parameters;
  input.extraCount = start ? static_cast<int>(extraCount) : 0;
  input.extraArguments = extraArguments;
  input.eventName = eventName != nullptr ? eventName : "";
  char commandLine[kCommandLineSize];
  if (BuildLauncherCommandLine(input, commandLine, sizeof commandLine) !=
      CommandLineStatus::kBuilt) {
    return CreationFailed(context, ERROR_INSUFFICIENT_BUFFER, errorCode);
  }
  PrintCreateProcess(consoleMode, start, input, applicationName, commandLine);

  STARTUPINFOA startup;
  ScopedHandle nullInput(FillStartupInfo(capture, consoleMode, &startup));
  PROCESS_INFORMATION created = {};
  if (!CreateProcessA(applicationName, commandLine, nullptr, nullptr, TRUE,
                      containment.LauncherCreationFlags() | placement.priorityClass,
                      const_cast<char*>(environmentBlock), directory, &startup,
                      &created)) {
    return CreationFailed(context, GetLastError(), errorCode);
  }
  process->Hold(created.hProcess, created.dwProcessId);
  ScopedHandle thread(created.hThread);
  // Before it runs when it is to be contained (created suspended). The class is also set
  // anew: Wine does not take it from the creation flags.
  if (placement.priorityClass != 0) SetPriorityClass(created.hProcess, placement.priorityClass);
  if (placement.affinityMask != 0) {
    SetProcessAffinityMask(created.hProcess, static_cast<DWORD_PTR>(placement.affinityMask));
  }
  containment.ContainLauncher(created);
  if (consoleMode) {
    printf("zandrel process id is %d\n", static_cast<int>(created.dwProcessId));
    fflush(stdout);
  }
  return true;
}
