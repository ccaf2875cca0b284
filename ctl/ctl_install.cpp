// install, uninstall and grant: the wrapper's own install with an account, start type,
// dependencies and recovery, the least-privilege grants, and the preflight's verdict.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include "check/check_line.h"
#include "check/installation_check.h"
#include "check/security_descriptors.h"
#include "check/service_check.h"
#include "ctl/account_grants.h"
#include "ctl/ctl_commands.h"
#include "ctl/ctl_registry.h"
#include "ctl/install_options.h"
#include "rules/exit_codes.h"
#include "rules/output_capture_rules.h"
#include "rules/scoped_handle.h"
#include "service/admin/service_control.h"
#include "service/common/registry_settings.h"

namespace {

// What the install options come to once they are parsed. ReadChoice fills it before anything is
// changed on the system, and the later steps read it only. An empty account.objectName stands for
// LocalSystem, and an empty recovery means that the manager's failure actions are left alone.
struct InstallChoice {
  ServiceAccount account;
  StartType start;
  std::string dependencies;
  std::vector<RecoveryAction> recovery;
  uint32_t resetSeconds = 0;
};

bool ReadChoice(const CtlRun& run, const ParsedCtlCommandLine& parsed, InstallChoice* choice) {
  std::string refusal;
  const std::string& name = parsed.arguments[0];
  // The chain stops at the first refusal, so |refusal| holds the reason of the option that failed.
  // An option not given arrives as "", and its parser decides what that means.
  if (ParseServiceAccount(OptionValue(parsed, "--account"), name, &choice->account, &refusal) &&
      ParseStartType(OptionValue(parsed, "--start"), &choice->start, &refusal) &&
      ParseDependencies(OptionValue(parsed, "--depends-on"), &choice->dependencies, &refusal) &&
      ParseRecovery(OptionValue(parsed, "--recovery"), &choice->recovery, &refusal) &&
      ParseResetSeconds(OptionValue(parsed, "--recovery-reset"), &choice->resetSeconds, &refusal)) {
    return true;
  }
  PrintCtlError(run, refusal + "; nothing was installed");
  return false;
}

// The password of a user account, one line of standard input; never an argument.
bool ReadPassword(const CtlRun& run, std::string* password) {
  // The end of the input and an empty line are both refused, before the service manager is opened.
  if (!std::getline(std::cin, *password) || password->empty()) {
    PrintCtlError(run, "--account names a user: give its password as one line on standard "
                       "input; nothing was installed");
    return false;
  }
  // A line piped in with a carriage return before its line end would otherwise carry it into the
  // password, and the log-on would fail.
  if (!password->empty() && password->back() == '\r') password->pop_back();
  return true;
}

using ChangeConfig2 = BOOL(WINAPI*)(SC_HANDLE, DWORD, LPVOID);

// Where the system's service manager refuses the delayed start (Wine's does, with 87), the
// value it keeps for it is written instead, under the service's key.
void ApplyDelayedStart(CtlRun& run, SC_HANDLE service) {
  SERVICE_DELAYED_AUTO_START_INFO info;
  info.fDelayedAutostart = TRUE;
  if (ChangeServiceConfig2A(service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &info)) return;
  // Saved before the registry write, whose own calls may replace the last error. The message names
  // both outcomes, the manager's refusal and the result of the write. Nothing is returned, so
  // neither changes the exit code of install.
  DWORD error = GetLastError();
  SettingData data;
  data.type = kRegDwordType;
  data.number = 1;
  LONG status = WriteServiceKeyValue(run.context.serviceName, "DelayedAutostart", data);
  PrintCtlError(run, "the service manager refused the delayed start (error " +
                         std::to_string(error) + ": " + WindowsErrorText(error) + "); " +
                         (status == ERROR_SUCCESS
                              ? "stored DelayedAutostart = 1 under the service's key instead"
                              : "DelayedAutostart could not be stored either: " +
                                    WindowsErrorText(status)));
}

// Whether the manager gives back the actions it was given.
bool FailureActionsReadBack(SC_HANDLE service, const InstallChoice& choice) {
  DWORD needed = 0;
  // Asks for the size alone; a manager that gives none has nothing to read back.
  QueryServiceConfig2A(service, SERVICE_CONFIG_FAILURE_ACTIONS, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  auto* read = reinterpret_cast<SERVICE_FAILURE_ACTIONSA*>(buffer.data());
  if (!QueryServiceConfig2A(service, SERVICE_CONFIG_FAILURE_ACTIONS, buffer.data(), needed,
                            &needed)) {
    return false;
  }
  // The number of actions and the reset period are compared, not each action. The query itself has
  // succeeded at this point, so an error is set by hand for the caller, which reports GetLastError
  // after a false result.
  if (read->cActions != choice.recovery.size() || read->dwResetPeriod != choice.resetSeconds) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  return true;
}

// The manager's own record of failure actions, as it keeps it under a service's key: the
// reset period, three 32-bit places for the message, command and list pointers around the
// count, then each action's type and delay.
std::string FailureActionsRecord(const InstallChoice& choice) {
  // Five words come first, then two for each action. For restart/60000 with a reset of 86400 the
  // words are 86400, 0, 0, 1, 0, 1, 60000, which makes 28 bytes; three actions make 11 words and
  // 44 bytes.
  std::vector<uint32_t> words = {choice.resetSeconds, 0, 0,
                                 static_cast<uint32_t>(choice.recovery.size()), 0};
  for (const RecoveryAction& action : choice.recovery) {
    words.push_back(static_cast<uint32_t>(action.type));
    words.push_back(action.delayMs);
  }
  std::string record;
  for (uint32_t word : words) {
    // Lowest byte first, as Windows stores a 32-bit number: 86400 is 0x15180 and becomes 80 51 01
    // 00.
    for (int i = 0; i < 4; ++i) record += static_cast<char>((word >> (8 * i)) & 0xFF);
  }
  return record;
}

bool ApplyRecovery(CtlRun& run, SC_HANDLE service, const InstallChoice& choice) {
  // Without actions the manager is not called, and that is a success.
  if (choice.recovery.empty()) return true;
  std::vector<SC_ACTION> actions;
  for (const RecoveryAction& action : choice.recovery) {
    SC_ACTION item;
    // The cast relies on the parsed type having the number of the matching SC_ACTION_TYPE;
    // FailureActionsRecord relies on the same.
    item.Type = static_cast<SC_ACTION_TYPE>(action.type);
    item.Delay = action.delayMs;
    actions.push_back(item);
  }
  SERVICE_FAILURE_ACTIONSA failure;
  // The zeros leave the reboot message and the command null, which tells the manager to keep those
  // unchanged.
  memset(&failure, 0, sizeof failure);
  failure.dwResetPeriod = choice.resetSeconds;
  failure.cActions = static_cast<DWORD>(actions.size());
  // The manager reads the array during the call, so |actions| must live until it returns.
  failure.lpsaActions = actions.data();
  if (!ChangeServiceConfig2A(service, SERVICE_CONFIG_FAILURE_ACTIONS, &failure)) {
    PrintCtlError(run, "the service manager refused the recovery actions: " +
                           WindowsErrorText(GetLastError()));
    return false;
  }
  if (FailureActionsReadBack(service, choice)) return true;
  // A manager that takes the actions and cannot give them back (Wine's) keeps nothing:
  // the value it keeps them in is written as the system's manager writes it.
  DWORD error = GetLastError();
  std::string record = FailureActionsRecord(choice);
  ScopedKey key;
  std::string path = std::string("SYSTEM\\CurrentControlSet\\Services\\") + run.context.serviceName;
  // Opened for setting values only. The one status carries the failure of either the open or the
  // write into the message and the result.
  LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, key.Receive());
  if (status == ERROR_SUCCESS) {
    status = RegSetValueExA(key.get(), "FailureActions", 0, REG_BINARY,
                            reinterpret_cast<const BYTE*>(record.data()),
                            static_cast<DWORD>(record.size()));
  }
  PrintCtlError(run, "the service manager took the recovery actions but cannot give them back "
                     "(error " + std::to_string(error) + "); " +
                         (status == ERROR_SUCCESS
                              ? "stored them as FailureActions under the service's key"
                              : "FailureActions could not be stored: " + WindowsErrorText(status)));
  // A record stored by hand counts as success, although a message about it has gone to standard
  // error.
  return status == ERROR_SUCCESS;
}

// "C:\Zandrel\bin" gives "C:\Zandrel". This works because binDirectory has no trailing backslash;
// with one, only that backslash would be cut off.
std::string InstallRootOf(const std::string& binDirectory) {
  size_t slash = binDirectory.find_last_of('\\');
  return slash == std::string::npos ? binDirectory : binDirectory.substr(0, slash);
}

std::string ChosenRuntime(const CtlRun& run) {
  InstallationOptions options;
  options.binDirectory = run.binDirectory;
  return ChosenRuntimeHome(options);
}

// Shared by install and grant. The log directory is read by the key name in the context, so that
// must be set before the call. The result lines are printed whether or not a grant failed, and the
// return value tells the caller which it was.
bool Grant(const CtlRun& run, const std::string& account, const std::string& root) {
  GrantPlan plan;
  plan.account = account;
  plan.installRoot = root;
  plan.runtimeHome = ChosenRuntime(run);
  // The logs go where the wrapper puts them: a LogDirectory set since the install moves the
  // grant there.
  std::string configured =
      ReadServiceText(run.context.serviceName, ServiceValueId::kLogDirectory);
  // A setting that is absent or not an absolute directory leaves logDirectory empty, which in a
  // GrantPlan means that the logs are in installRoot.
  if (IsAbsoluteDirectory(configured.c_str())) {
    plan.logDirectory = ServiceLogDirectory(configured, root);
  }
  std::vector<std::string> lines;
  bool done = ApplyGrants(plan, &lines);
  if (!plan.runtimeHome.empty()) printf("Java runtime the launcher chooses now: %s\n", plan.runtimeHome.c_str());
  for (const std::string& line : lines) printf("%s\n", line.c_str());
  fflush(stdout);
  return done;
}

// The preflight's FAIL and WARN lines for the new service.
void PrintPreflight(const CtlRun& run) {
  InstallationOptions options;
  options.binDirectory = run.binDirectory;
  options.descriptors = MakeDescriptorSource(run.binDirectory);
  // The service is checked before the installation, because its result decides whether ports are
  // probed: they are only when the service is not running. The lines are still shown with the
  // installation's first.
  ServiceCheckResult service = CheckService(run.context.serviceName,
                                            run.binDirectory + "\\" + options.wrapperFileName,
                                            options.descriptors);
  options.probePorts = !service.running;
  std::vector<CheckLine> lines = CheckInstallation(options);
  lines.insert(lines.end(), service.lines.begin(), service.lines.end());
  size_t shown = 0;
  for (const CheckLine& line : lines) {
    // OK lines are left out and not counted, so the closing line reports 0 when there is nothing
    // to show. The verdict is only printed and does not affect the exit code of install.
    if (line.level == CheckLevel::kOk) continue;
    printf("%s\n", FormatCheckLine(line).c_str());
    ++shown;
  }
  printf("zandrelcheck %s: %u FAIL or WARN lines\n", run.context.serviceName,
         static_cast<unsigned>(shown));
  fflush(stdout);
}

const char* StartWords(const StartType& start) {
  // Tested first, since managerType alone does not tell a delayed start from a plain automatic
  // one. The words are those that --start takes.
  if (start.delayed) return "delayed";
  return start.managerType == SERVICE_DEMAND_START ? "manual"
         : start.managerType == SERVICE_DISABLED   ? "disabled"
                                                   : "auto";
}

}  // namespace

// Refuses what it can before touching the system: options, lengths and password come first, then
// the manager is opened and the service created. Once the service exists, a failing step does not
// undo it; the remaining steps still run and the command ends with kCtlExitCodeFailed. A second
// try would therefore meet an existing service, and grant is the way to repeat the rights alone.
int RunCtlInstall(CtlRun& run, const ParsedCtlCommandLine& parsed) {
  const std::string& name = parsed.arguments[0];
  InstallChoice choice;
  if (!ReadChoice(run, parsed, &choice)) return kCtlExitCodeUsage;
  std::string display = HasOption(parsed, "--display-name") ? OptionValue(parsed, "--display-name") : name;
  std::string description = OptionValue(parsed, "--description");
  // Each text must leave room for the closing zero in its context buffer, as the snprintf calls
  // below would otherwise cut it without a word.
  if (name.empty() || name.size() >= sizeof run.context.serviceName ||
      display.size() >= sizeof run.context.displayName ||
      description.size() >= sizeof run.context.serviceDescription) {
    PrintCtlError(run, "the name, display name and description take 1 to " +
                           std::to_string(sizeof run.context.serviceName - 1) +
                           " characters; nothing was installed");
    return kCtlExitCodeUsage;
  }
  std::string password;
  // Standard input is read only for an account that needs a password, and only after the other
  // checks, so a wrong option does not leave the user typing one for nothing.
  if (choice.account.needsPassword && !ReadPassword(run, &password)) return kCtlExitCodeUsage;
  // The later steps take the names from the context and not from the command line, so it is filled
  // before the first of them.
  snprintf(run.context.serviceName, sizeof run.context.serviceName, "%s", name.c_str());
  snprintf(run.context.displayName, sizeof run.context.displayName, "%s", display.c_str());
  snprintf(run.context.serviceDescription, sizeof run.context.serviceDescription, "%s",
           description.c_str());

  ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager.valid()) {
    PrintCtlError(run, "the service manager cannot be opened: " + WindowsErrorText(GetLastError()));
    return kCtlExitCodeFailed;
  }
  WrapperServiceRequest request;
  request.modulePath = run.context.modulePath;
  request.serviceName = run.context.serviceName;
  request.displayName = run.context.displayName;
  request.startType = choice.start.managerType;
  // Null stands for a value not given: no dependencies, and LocalSystem as the account. The other
  // pointers lead into |choice|, |password| and the context, which must stay unchanged until the
  // service is created.
  request.dependencies = choice.dependencies.empty() ? nullptr : choice.dependencies.c_str();
  request.account = choice.account.objectName.empty() ? nullptr : choice.account.objectName.c_str();
  request.password = choice.account.needsPassword ? password.c_str() : nullptr;
  ScopedServiceHandle service = CreateWrapperService(manager.get(), request);
  // Overwrites the characters as soon as the creation has used them and before its result is
  // looked at, so it happens on success and failure alike. Without a password the size is 0 and
  // nothing is written.
  SecureZeroMemory(&password[0], password.size());
  if (!service.valid()) return kCtlExitCodeFailed;
  SetServiceDescription(service.get(), run.context.serviceDescription);
  printf("Installed the service %s (%s): account %s, start %s, binary \"%s\".\n", name.c_str(),
         display.c_str(),
         choice.account.objectName.empty() ? "LocalSystem" : choice.account.objectName.c_str(),
         StartWords(choice.start), run.context.modulePath);
  fflush(stdout);
  bool complete = true;
  if (choice.start.delayed) ApplyDelayedStart(run, service.get());
  // The call stands before && so that it runs whatever |complete| is; the other way round an
  // earlier failure would skip it.
  complete = ApplyRecovery(run, service.get(), choice) && complete;
  // The last use of the handle; the steps after it go by the names in the context and by the
  // account.
  service.Close();
  RegisterEventLogSource(run.context);
  // The right is given by account name, apart from the service itself. If it fails, the service
  // stays installed, but Windows will not log the account on for it until the right is there.
  if (choice.account.needsLogonRight) {
    std::string reason;
    if (GrantServiceLogonRight(choice.account.objectName, &reason)) {
      printf("granted %s the right to log on as a service\n", choice.account.objectName.c_str());
    } else {
      PrintCtlError(run, "the right to log on as a service was not granted: " + reason);
      complete = false;
    }
  }
  // For an account without leastPrivilege, such as LocalSystem by the command's help, Grant is not
  // called and |complete| keeps its value.
  if (choice.account.leastPrivilege &&
      !Grant(run, choice.account.objectName, InstallRootOf(run.binDirectory))) {
    complete = false;
  }
  // Comes after the grants so that the check sees the permissions they left.
  PrintPreflight(run);
  return complete ? kCtlExitCodeSuccess : kCtlExitCodeFailed;
}

int RunCtlUninstall(CtlRun& run, const ParsedCtlCommandLine& parsed) {
  ScopedServiceHandle manager;
  ScopedServiceHandle service;
  int opened = OpenNamedService(run, parsed.arguments[0], &manager, &service);
  if (opened != kCtlExitCodeSuccess) return opened;
  // Windows removes a deleted service only when the last handle to it is closed, so these are
  // given up before the removal. RunRemoveCommand works from the names that OpenNamedService left
  // in the context.
  service.Close();
  manager.Close();
  // The wrapper's own -remove: stop, delete, message 7; the logs and the event source stay.
  if (RunRemoveCommand(run.context) != kWrapperExitCodeSuccess) return kCtlExitCodeFailed;
  if (!HasOption(parsed, "--purge")) return kCtlExitCodeSuccess;
  std::string key = std::string("SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\") +
                    run.context.serviceName;
  LONG status = RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
  // A source that is already gone is no failure, so a purge succeeds where none was registered. By
  // this point the service has been removed, and a failure here concerns the event source alone.
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
    PrintCtlError(run, "the event source was not removed: " + WindowsErrorText(status));
    return kCtlExitCodeFailed;
  }
  printf("Removed the event source %s.\n", run.context.serviceName);
  fflush(stdout);
  return kCtlExitCodeSuccess;
}

int RunCtlGrant(CtlRun& run, const ParsedCtlCommandLine& parsed) {
  ScopedServiceHandle manager;
  ScopedServiceHandle service;
  int opened = OpenNamedService(run, parsed.arguments[0], &manager, &service);
  if (opened != kCtlExitCodeSuccess) return opened;
  // Account and root come from the service's stored configuration and not from the tool's own
  // directory, so the rights go to the installation whose program the service runs.
  std::string account = ServiceAccountName(service.get());
  std::string root = ServiceInstallRoot(service.get());
  // Windows account names do not depend on case, hence _stricmp. Having nothing to grant is a
  // success, though the explanation goes to standard error.
  if (account.empty() || _stricmp(account.c_str(), "LocalSystem") == 0) {
    PrintCtlError(run, "the service runs as LocalSystem, which needs no grants");
    return kCtlExitCodeSuccess;
  }
  // Without a root there is no directory to grant on, so the command stops before a plan is made.
  if (root.empty()) {
    PrintCtlError(run, "the service's binary path cannot be read");
    return kCtlExitCodeFailed;
  }
  return Grant(run, account, root) ? kCtlExitCodeSuccess : kCtlExitCodeFailed;
}
