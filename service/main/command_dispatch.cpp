#include "service/main/command_dispatch.h"

#include <windows.h>

#include <cstdio>

#include "service/admin/service_control.h"
#include "service/admin/setting_command.h"
#include "service/common/event_reporting.h"
#include "service/common/exit_codes.h"
#include "service/common/module_names.h"
#include "service/common/service_globals.h"
#include "service/main/command_line.h"
#include "service/runtime/service_entry.h"
#include "service/runtime/supervision.h"

namespace {

int PrintUsage() {
  char baseName[kNameBufferSize];
  ProgramBaseName(modulePath, baseName, sizeof baseName);
  printf(kUsageFormat, baseName);
  fflush(stdout);
  return kWrapperExitCodeFailure;
}

int PrintTooLong(const char* what, int limit) {
  printf(kTooLongFormat, what, limit);
  fflush(stdout);
  return kWrapperExitCodeFailure;
}

// Started by the Service Control Manager. Returns once the service has stopped; by hand
// the connection fails, which only the event log hears of.
int RunAsService() {
  PrintConsoleMessage(IDS_CONNECTING);
  SERVICE_TABLE_ENTRYA table[] = {{serviceName, ServiceMain}, {nullptr, nullptr}};
  if (!StartServiceCtrlDispatcherA(table)) {
    ReportSystemError(WrapperEvents(), "StartServiceCtrlDispatcher", GetLastError());
  }
  return kWrapperExitCodeSuccess;
}

int RunConsole(int extraCount, char** extraArguments) {
  consoleMode = 1;
  printf("Running %s.\n", serviceName);
  fflush(stdout);
  SetConsoleCtrlHandler(ConsoleControlHandler, TRUE);
  SuperviseLauncher(static_cast<DWORD>(extraCount), extraArguments);
  WaitForStopSequence();
  return kWrapperExitCodeSuccess;
}

// Names have been checked to fit by the parser.
void CopyInstallOptions(const InstallOptions& options) {
  CopyIfFits(serviceName, sizeof serviceName, options.serviceName);
  CopyIfFits(displayName, sizeof displayName, options.displayName);
  CopyIfFits(serviceDescription, sizeof serviceDescription, options.serviceDescription);
}

}  // namespace

int RunServiceWrapper(int argumentCount, char** arguments) {
  ParsedCommandLine parsed = ParseCommandLine(argumentCount, arguments);
  if (parsed.command == ServiceCommand::kRunAsService) return RunAsService();
  if (parsed.command == ServiceCommand::kUsage) return PrintUsage();
  if (parsed.command == ServiceCommand::kTooLong) {
    return PrintTooLong(parsed.tooLongWhat, parsed.tooLongLimit);
  }
  if (parsed.command == ServiceCommand::kInstall) {
    CopyInstallOptions(parsed.install);
    return RunInstallCommand();
  }
  CopyIfFits(serviceName, sizeof serviceName, parsed.service);
  switch (parsed.command) {
    case ServiceCommand::kRemove:
      return RunRemoveCommand();
    case ServiceCommand::kStart:
      return RunStartCommand();
    case ServiceCommand::kStop:
      return RunStopCommand();
    case ServiceCommand::kStatus:
      return RunStatusCommand();
    case ServiceCommand::kStartTimeout:
      return RunSettingCommand(Setting::kStartTimeout, parsed.value);
    case ServiceCommand::kStopTimeout:
      return RunSettingCommand(Setting::kStopTimeout, parsed.value);
    case ServiceCommand::kLogFileSize:
      return RunSettingCommand(Setting::kLogFileSize, parsed.value);
    case ServiceCommand::kLogFileRotationLimit:
      return RunSettingCommand(Setting::kLogFileRotationLimit, parsed.value);
    case ServiceCommand::kConsole:
      return RunConsole(parsed.extraCount, parsed.extraArguments);
    default:
      return PrintUsage();
  }
}
