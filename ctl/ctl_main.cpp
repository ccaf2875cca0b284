// zandrelctl <command> [arguments] [--options]: installs, controls and configures a
// service of the installation it lies in (bin\zandrelsvc.exe beside it is what the
// service runs).
#include <windows.h>

#include <cstdio>

#include "ctl/ctl_commands.h"
#include "rules/exit_codes.h"
#include "rules/launcher_command_line.h"
#include "service/common/event_reporting.h"

namespace {

int Dispatch(CtlRun& run, const ParsedCtlCommandLine& parsed) {
  switch (parsed.row->command) {
    case CtlCommand::kInstall:
      return RunCtlInstall(run, parsed);
    case CtlCommand::kUninstall:
      return RunCtlUninstall(run, parsed);
    case CtlCommand::kGrant:
      return RunCtlGrant(run, parsed);
    case CtlCommand::kStart:
      return RunCtlStart(run, parsed);
    case CtlCommand::kStop:
      return RunCtlStop(run, parsed);
    case CtlCommand::kRestart:
      return RunCtlRestart(run, parsed);
    case CtlCommand::kStatus:
      return RunCtlStatus(run, parsed);
    case CtlCommand::kLogs:
      return RunCtlLogs(run, parsed);
    case CtlCommand::kSet:
      return RunCtlSet(run, parsed);
    case CtlCommand::kGet:
      return RunCtlGet(run, parsed);
    case CtlCommand::kUnset:
      return RunCtlUnset(run, parsed);
    case CtlCommand::kShow:
      return RunCtlShow(run, parsed);
    case CtlCommand::kExport:
      return RunCtlExport(run, parsed);
    case CtlCommand::kImport:
      return RunCtlImport(run, parsed);
  }
  return kCtlExitCodeUsage;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  ParsedCtlCommandLine parsed = ParseCtlCommandLine(argc, argv);
  if (parsed.help) {
    std::string text = parsed.row != nullptr ? CommandHelp(*parsed.row) : ToolHelp();
    fwrite(text.data(), 1, text.size(), stdout);
    return kCtlExitCodeSuccess;
  }
  if (!parsed.error.empty()) {
    fprintf(stderr, "%s\n", parsed.error.c_str());
    return kCtlExitCodeUsage;
  }
  CtlRun run;
  run.word = parsed.row->word;
  EventLogSink events(run.context.serviceName, false);
  run.context.events = &events;
  char own[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, own, sizeof own);
  if (length == 0 || length >= sizeof own) {
    PrintCtlError(run, "the path of zandrelctl.exe cannot be read; install into a shorter path");
    return kCtlExitCodeFailed;
  }
  run.binDirectory = own;
  run.binDirectory = run.binDirectory.substr(0, run.binDirectory.find_last_of('\\'));
  std::string wrapper = run.binDirectory + "\\zandrelsvc.exe";
  if (wrapper.size() >= sizeof run.context.modulePath) {
    PrintCtlError(run, "the installation's path is too long");
    return kCtlExitCodeFailed;
  }
  snprintf(run.context.modulePath, sizeof run.context.modulePath, "%s", wrapper.c_str());
  if (!LauncherBaseNameOf(run.context.modulePath, run.context.launcherBaseName,
                          sizeof run.context.launcherBaseName)) {
    run.context.launcherBaseName[0] = '\0';
  }
  return Dispatch(run, parsed);
}
