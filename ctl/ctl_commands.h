// zandrelctl's commands on Windows. Each takes the run and its parsed command line and
// returns the exit code (kCtlExitCode...); usage errors and refusals go to standard error.
#ifndef ZANDREL_CTL_CTL_COMMANDS_H_
#define ZANDREL_CTL_CTL_COMMANDS_H_

#include <windows.h>

#include <string>

#include "ctl/ctl_command_line.h"
#include "rules/scoped_handle.h"
#include "service/common/service_context.h"

struct CtlRun {
  // modulePath is this installation's bin\zandrelsvc.exe: the program a service runs.
  ServiceContext context;
  std::string binDirectory;  // without a trailing backslash
  std::string word;          // the command, for messages
};

// Prints "zandrelctl <command>: <text>" on standard error.
void PrintCtlError(const CtlRun& run, const std::string& text);

// Opens the manager and the service |name| (key or display name); the context's names are
// the service's afterwards. kCtlExitCodeSuccess, kCtlExitCodeNoSuchService or
// kCtlExitCodeFailed, the last two after a message.
int OpenNamedService(CtlRun& run, const std::string& name, ScopedServiceHandle* manager,
                     ScopedServiceHandle* service);

// The installation root of the service's binary path (the directory above bin); "" when it
// cannot be read.
std::string ServiceInstallRoot(SC_HANDLE service);
// The account the service runs as ("LocalSystem", "NT SERVICE\<name>" ...); "" when unread.
std::string ServiceAccountName(SC_HANDLE service);

int RunCtlInstall(CtlRun& run, const ParsedCtlCommandLine& parsed);
int RunCtlUninstall(CtlRun& run, const ParsedCtlCommandLine& parsed);
int RunCtlGrant(CtlRun& run, const ParsedCtlCommandLine& parsed);
int RunCtlStart(CtlRun& run, const ParsedCtlCommandLine& parsed);
int RunCtlStop(CtlRun& run, const ParsedCtlCommandLine& parsed);
int RunCtlRestart(CtlRun& run, const ParsedCtlCommandLine& parsed);
int RunCtlStatus(CtlRun& run, const ParsedCtlCommandLine& parsed);
int RunCtlLogs(CtlRun& run, const ParsedCtlCommandLine& parsed);
int RunCtlSet(CtlRun& run, const ParsedCtlCommandLine& parsed);
int RunCtlGet(CtlRun& run, const ParsedCtlCommandLine& parsed);
int RunCtlUnset(CtlRun& run, const ParsedCtlCommandLine& parsed);
int RunCtlShow(CtlRun& run, const ParsedCtlCommandLine& parsed);
int RunCtlExport(CtlRun& run, const ParsedCtlCommandLine& parsed);
int RunCtlImport(CtlRun& run, const ParsedCtlCommandLine& parsed);

#endif  // ZANDREL_CTL_CTL_COMMANDS_H_
