#include "service/main/command_dispatch.h"

#include <windows.h>

#include <cstdio>

#include "rules/exit_codes.h"
#include "rules/module_names.h"
#include "service/admin/service_control.h"
#include "service/admin/setting_command.h"
#include "service/common/event_reporting.h"
#include "service/main/command_line.h"
#include "service/runtime/service_entry.h"
#include "service/runtime/service_run.h"

namespace {

int PrintUsage(const ServiceContext& context) {
  char baseName[kNameBufferSize];
  ProgramBaseName(context.modulePath, baseName, sizeof baseName);
  printf(kUsageFormat, baseName);
  fflush(stdout);
  return kWrapperExitCodeFailure;
}

int PrintTooLong(const char* what, int limit) {
  printf(kTooLongFormat, what, limit);
  fflush(stdout);
  return kWrapperExitCodeFailure;
}

// Started by the Service Control Manager. Returns once the service has stopped and every
// thread of the run has ended: the process ends right after, and tearing it down under a
// thread that still runs would pull its memory away. By hand the connection fails, which
// only the event log hears of.
int RunAsService(ServiceContext& context) {
  PrintConsoleMessage(IDS_CONNECTING);
  ServiceRun run(context);
  SetActiveServiceRun(&run);
  SERVICE_TABLE_ENTRYA table[] = {{context.serviceName, ServiceMain}, {nullptr, nullptr}};
  if (!StartServiceCtrlDispatcherA(table)) {
    ReportSystemError(*context.events, "StartServiceCtrlDispatcher", GetLastError());
  }
  SetActiveServiceRun(nullptr);
  run.WaitForEnd();
  return kWrapperExitCodeSuccess;
}

int RunConsole(ServiceContext& context, int extraCount, char** extraArguments) {
  context.consoleMode = true;
  // Console mode prints the events' console lines instead of writing them.
  EventLogSink consoleEvents(context.serviceName, true);
  context.events = &consoleEvents;
  printf("Running %s.\n", context.serviceName);
  fflush(stdout);
  ServiceRun run(context);
  SetActiveServiceRun(&run);
  SetConsoleCtrlHandler(ConsoleControlHandler, TRUE);
  run.Supervise(static_cast<DWORD>(extraCount), extraArguments);
  // A stop under way finishes; none starts any more.
  SetActiveServiceRun(nullptr);
  run.WaitForEnd();
  return run.ConsoleExitCode();
}

// Names have been checked to fit by the parser.
void CopyInstallOptions(const InstallOptions& options, ServiceContext* context) {
  CopyIfFits(context->serviceName, sizeof context->serviceName, options.serviceName);
  CopyIfFits(context->displayName, sizeof context->displayName, options.displayName);
  CopyIfFits(context->serviceDescription, sizeof context->serviceDescription,
             options.serviceDescription);
}

}  // namespace

int RunServiceWrapper(ServiceContext& context, int argumentCount, char** arguments) {
  ParsedCommandLine parsed = ParseCommandLine(argumentCount, arguments);
  if (parsed.command == ServiceCommand::kRunAsService) return RunAsService(context);
  if (parsed.command == ServiceCommand::kUsage) return PrintUsage(context);
  if (parsed.command == ServiceCommand::kTooLong) {
    return PrintTooLong(parsed.tooLongWhat, parsed.tooLongLimit);
  }
  if (parsed.command == ServiceCommand::kInstall) {
    CopyInstallOptions(parsed.install, &context);
    return RunInstallCommand(context);
  }
  CopyIfFits(context.serviceName, sizeof context.serviceName, parsed.service);
  switch (parsed.command) {
    case ServiceCommand::kRemove:
      return RunRemoveCommand(context);
    case ServiceCommand::kStart:
      return RunStartCommand(context);
    case ServiceCommand::kStop:
      return RunStopCommand(context);
    case ServiceCommand::kStatus:
      return RunStatusCommand(context);
    case ServiceCommand::kStartTimeout:
      return RunSettingCommand(context, Setting::kStartTimeout, parsed.value);
    case ServiceCommand::kStopTimeout:
      return RunSettingCommand(context, Setting::kStopTimeout, parsed.value);
    case ServiceCommand::kLogFileSize:
      return RunSettingCommand(context, Setting::kLogFileSize, parsed.value);
    case ServiceCommand::kLogFileRotationLimit:
      return RunSettingCommand(context, Setting::kLogFileRotationLimit, parsed.value);
    case ServiceCommand::kConsole:
      return RunConsole(context, parsed.extraCount, parsed.extraArguments);
    default:
      return PrintUsage(context);
  }
}
