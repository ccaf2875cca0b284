/*
 * Explains exit codes to an operator in words: each row pairs a code with its meaning and with
 * what to do about it. The rows are grouped by who reports the code, because the same number means
 * different things in different places; 1 is a launcher that ended with 50 in the service-specific
 * table but a failed set-up in the launcher's. Callers pick the table that fits the source of the
 * code and pass it to FindExitCode. Everything is constant data, so rows and texts stay valid for
 * the whole run.
 */
#include "rules/exit_codes.h"

namespace {

// Where the launcher's output goes under the service, and what each log holds.
#define ZANDREL_BOTH_LOGS                                                                  \
  "logs\\zandrel-out.log (the server's own output) and logs\\zandrel-err.log (the launcher's " \
  "and the VM's errors, a Java exception's stack trace among them)"

// The log text is a macro and not a variable because the compiler joins only adjacent string
// literals into one. These codes count only when the Win32 exit code is 1066.
const ExitCodeMeaning kSpecific[] = {
    {kSpecificLauncherExit50, "the launcher ended with exit code 50 before the server had started",
     "read " ZANDREL_BOTH_LOGS " for the server's reason"},
    {kSpecificStartFailed,
     "the server did not start: the launcher ended early, the start time-out ran out or the "
     "wait for the start failed",
     "run zandrelcheck, then the service in console mode (zandrelsvc -console <name>) to see "
     "the launcher's messages"},
    {kSpecificRestartGaveUp,
     "the server ended soon after its start RestartLimit times in a row, and the wrapper gave up "
     "restarting it",
     "read " ZANDREL_BOTH_LOGS " for why the server ends; the error event 0xC0010110 says how "
     "often and with which exit code"},
    {kSpecificLauncherExit10, "the launcher ended with exit code 10 before the server had started",
     "read " ZANDREL_BOTH_LOGS " for the server's reason"},
    {kSpecificLauncherTerminated,
     "the running server ended with exit code 727727, which asks not to be restarted",
     "read " ZANDREL_BOTH_LOGS "; start the service again when the cause is gone"},
    {kSpecificExitActionFail,
     "the running server ended with an exit code for which ExitActions says fail",
     "the error event 0xC0010500 names the server's exit code; read " ZANDREL_BOTH_LOGS},
};

// Code 1066 carries no reason of its own: the reader has to look up the service-specific code in
// kSpecific next.
const ExitCodeMeaning kWin32[] = {
    {kWin32ExitCodeSuccess, "the service stopped cleanly", ""},
    {kWin32ExitCodeStopUnclean,
     "the stop did not end cleanly: the launcher ended with a nonzero exit code or had to be "
     "terminated when the stop time-out ran out",
     "raise the stop time-out (zandrelsvc -stoptimeout <seconds> <name>) if the server needs "
     "longer to stop"},
    {kWin32ExitCodeServiceSpecific, "the service reported a service-specific exit code",
     "see that code"},
    {kWin32ExitCodeNeverStarted, "the service has not run since the system started", ""},
};

// Codes 2 and 727727 each cover two cases, a launcher that ended by itself and one the wrapper
// terminated, so their texts name both. 727728 and 727729 are given by the wrapper and lead to a
// restart.
const ExitCodeMeaning kLauncher[] = {
    {kLauncherExitCodeNormal,
     "the launcher's command ended normally; after the server has run, the server ended", ""},
    {kLauncherExitCodeSetUpFailed,
     "application.properties could not be read, or the embedded Java VM could not be set up "
     "(VM table, VM choice, out of memory)",
     "run zandrelcheck"},
    {kLauncherExitCodeStartFailed,
     "no jvm.config was found, the Java runtime or its jvm.dll could not be loaded, or the "
     "wrapper terminated a launcher that did not start in time",
     "run zandrelcheck"},
    {kLauncherExitCodeServer10, "exit code the server sets for a start failure of its own",
     "read the server's log"},
    {kLauncherExitCodeServer50, "exit code the server sets for a start failure of its own",
     "read the server's log"},
    {kLauncherExitCodeTerminated,
     "the wrapper terminated the launcher at a stop, or the server asked not to be restarted", ""},
    {kLauncherExitCodeHung,
     "the wrapper terminated the launcher of a server that stopped answering its liveness probes "
     "and did not stop in time; it is restarted",
     "read " ZANDREL_BOTH_LOGS " for why the server hung"},
    {kLauncherExitCodeMemoryLimit,
     "the wrapper terminated the launcher and everything it started because their committed "
     "memory passed JobMemoryLimitMB; it is restarted",
     "raise JobMemoryLimitMB, or find what in the server takes the memory"},
};

// The wrapper's constants are int while the code field is uint32_t. The braces accept them because
// they are constants that fit; a negative one would not compile.
const ExitCodeMeaning kWrapper[] = {
    {kWrapperExitCodeSuccess,
     "the command succeeded (also -stop whatever the outcome, and the service run)", ""},
    {kWrapperExitCodeFailure,
     "usage error or failed command; in the service or console run: the launcher ended and "
     "NoRestart forbids a restart",
     "read the message printed before it"},
};

// Codes from several sources meet here, and a lookup returns only the first row with a number.
// Shared numbers therefore have one row that lists every meaning: 1 is also
// kWrapperExitCodeFailure, and 2 is also the Win32 error for a missing executable. A second row
// for either would never be found.
const ExitCodeMeaning kConsole[] = {
    {kWrapperExitCodeSuccess,
     "the run was stopped (Ctrl+C, Ctrl+Break, close, log-off or shutdown), whatever the "
     "launcher's exit code",
     ""},
    {kSpecificLauncherExit50,
     "the launcher ended with exit code 50 before the server had started; also the NoRestart "
     "end and a usage error",
     "read the lines printed before it"},
    {kSpecificStartFailed,
     "the server did not start (the launcher ended early, the start time-out ran out or the "
     "wait failed); also Win32 error 2 when the launcher's executable was not found",
     "read the lines printed before it; run zandrelcheck"},
    {kSpecificRestartGaveUp, "the wrapper gave up restarting the server after RestartLimit "
                             "short runs in a row",
     "read the give-up line for how often and with which exit code"},
    {kSpecificLauncherExit10,
     "the launcher ended with exit code 10 before the server had started",
     "read the server's messages"},
    {kSpecificLauncherTerminated,
     "the running server ended with exit code 727727, which asks not to be restarted", ""},
    {kSpecificExitActionFail,
     "the running server ended with an exit code for which ExitActions says fail",
     "read the line printed before it for the server's exit code"},
};

// For the status command the code is the answer itself: 0 for running, 3 for not running, 4 for no
// such service. A script can thus tell a stopped service from a mistyped name.
const ExitCodeMeaning kCtl[] = {
    {kCtlExitCodeSuccess, "done; status: the service is running", ""},
    {kCtlExitCodeFailed,
     "failed: a Windows call failed, or the service did not reach the state asked for",
     "read the message printed before it"},
    {kCtlExitCodeUsage,
     "usage error, or a setting name, value or file line refused; nothing was changed",
     "read the message on standard error: it names the setting and what it accepts"},
    {kCtlExitCodeNotRunning,
     "status: the service is not running (stopped, starting, stopping or waiting to restart)",
     ""},
    {kCtlExitCodeNoSuchService, "no such service", "check the name: zandrelctl status <name>"},
};

#undef ZANDREL_BOTH_LOGS

}  // namespace

// A const at namespace scope is private to its source file unless declared extern first, so these
// definitions rely on the declarations in the included header to be visible elsewhere.
const ExitCodeTable kConsoleExitCodes = {kConsole, sizeof kConsole / sizeof kConsole[0]};
// The count follows from the array, so a new row needs no other change: kSpecific has 6 rows, and
// its total size divided by the size of one row gives 6.
const ExitCodeTable kServiceSpecificExitCodes = {kSpecific, sizeof kSpecific / sizeof kSpecific[0]};
const ExitCodeTable kServiceWin32ExitCodes = {kWin32, sizeof kWin32 / sizeof kWin32[0]};
const ExitCodeTable kLauncherExitCodes = {kLauncher, sizeof kLauncher / sizeof kLauncher[0]};
const ExitCodeTable kWrapperExitCodes = {kWrapper, sizeof kWrapper / sizeof kWrapper[0]};
const ExitCodeTable kCtlExitCodes = {kCtl, sizeof kCtl / sizeof kCtl[0]};

// Searches from the first row on, since the rows are not sorted: kSpecific lists 727727 before 5.
// The result points into the constant table, so the caller must not free it.
const ExitCodeMeaning* FindExitCode(const ExitCodeTable& table, uint32_t code) {
  for (size_t i = 0; i < table.count; ++i) {
    if (table.rows[i].code == code) return &table.rows[i];
  }
  // An unlisted code is an ordinary case, as a server may end with a number of its own; callers
  // must test for null before reading the row.
  return nullptr;
}
