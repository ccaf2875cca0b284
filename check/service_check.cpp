/*
 * Collects what the service manager, the registry and the file system say about one installed
 * service and hands it to the judging functions, whose lines end up in one ServiceCheckResult in
 * the order of the checks. CheckService drives this: it opens the service and settles its key
 * name, by which later checks find the registry keys. The account read by CheckServiceConfig is
 * kept for CheckAccountRights at the end. If the manager or the service cannot be opened, the run
 * stops after that line; when a later check fails, the next one still runs.
 */
#include "check/service_check.h"

#include <aclapi.h>
#include <strings.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "check/check_rules.h"
#include "check/installation_check.h"
#include "check/local_memory.h"
#include "check/security_rules.h"
#include "launcher/control/application_properties.h"
#include "rules/exit_codes.h"
#include "rules/module_names.h"
#include "rules/output_capture_rules.h"
#include "rules/scoped_handle.h"
#include "rules/service_values.h"
#include "service/common/registry_settings.h"

namespace {

// Registry values larger than this are reported by their size alone.
constexpr DWORD kLargestValue = 1u << 20;
const char kServicesKey[] = "SYSTEM\\CurrentControlSet\\Services\\";
const char kEventSourcesKey[] = "SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\";

// Gives a Windows error as text and number: for 5 on an English system, "Access is denied (5)". A
// code the system has no text for becomes "error" and the number.
std::string SystemText(DWORD code) {
  ScopedLocalMemory buffer;
  // With ALLOCATE_BUFFER the function allocates the text and stores its address through the buffer
  // argument, hence the cast to char*. IGNORE_INSERTS leaves placeholders such as %1 alone, since
  // no arguments are passed for them.
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(buffer.Receive()), 0, nullptr);
  const char* text = static_cast<const char*>(buffer.get());
  std::string result = length > 0 && text != nullptr ? std::string(text, length) : "";
  buffer.Close();
  // System messages usually end in a full stop and a line break, which would otherwise stand
  // before the number in parentheses.
  while (!result.empty() &&
         (result.back() == '\n' || result.back() == '\r' || result.back() == '.')) {
    result.pop_back();
  }
  return result.empty() ? "error " + std::to_string(code)
                        : result + " (" + std::to_string(code) + ")";
}

// Asks twice: first for type and size, then for the bytes. A value that cannot be queried comes
// back as the default StoredValue. The data is raw and may include a terminating NUL, so callers
// cut the text there themselves.
StoredValue ReadValue(HKEY key, const char* name) {
  StoredValue stored;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return stored;
  stored.present = true;
  stored.type = type;
  if (size > kLargestValue) {
    // Filler of the true length, so that a judgement can see the size without the content being
    // read.
    stored.data.assign(size, 'x');
    return stored;
  }
  stored.data.assign(size, '\0');
  // Skipped for an empty value, which has no bytes to fetch. |size| goes in as the room available
  // and comes back as the bytes delivered, fewer if the value shrank between the two calls.
  if (size > 0 &&
      RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&stored.data[0]),
                       &size) != ERROR_SUCCESS) {
    stored.data.clear();
  }
  stored.data.resize(size);
  return stored;
}

// "C:\Z\bin\zandrelsvc.exe" gives "C:\Z\bin"; a name without a backslash gives an empty string.
std::string Directory(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool SamePath(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

void CheckServiceConfig(SC_HANDLE service, const std::string& name, const std::string& wrapperPath,
                        std::string* account, ServiceCheckResult* result) {
  DWORD needed = 0;
  // Called without a buffer, this is expected to fail and to leave the required size in |needed|.
  QueryServiceConfigA(service, nullptr, 0, &needed);
  // The structure and the strings it points to share this one buffer, so its pointers hold only
  // while |buffer| lives; that is why the strings are copied out below. The fallback size still
  // has room for the structure when the first call gave no size.
  std::vector<char> buffer(needed > 0 ? needed : sizeof(QUERY_SERVICE_CONFIGA));
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
  if (!QueryServiceConfigA(service, config, static_cast<DWORD>(buffer.size()), &needed)) {
    result->lines.push_back(Fail(
        "service " + name + ": its configuration cannot be read: " + SystemText(GetLastError()),
        "run zandrelcheck as an administrator"));
    return;
  }
  std::string binaryPath = config->lpBinaryPathName ? config->lpBinaryPathName : "";
  char messageFile[kMessageFilePathSize];
  EventMessageFilePath(wrapperPath.c_str(), messageFile, sizeof messageFile);
  result->lines.push_back(JudgeBinaryPath(binaryPath, wrapperPath, name,
                                          MoveServiceHint(name, wrapperPath, messageFile)));
  switch (config->dwStartType) {
    case SERVICE_AUTO_START:
      result->lines.push_back(Ok("start type: automatic"));
      break;
    case SERVICE_DEMAND_START:
      result->lines.push_back(Ok("start type: manual"));
      break;
    case SERVICE_DISABLED:
      result->lines.push_back(Fail("start type: disabled, the service cannot start",
                                   "sc.exe config " + name + " start= auto"));
      break;
    // SERVICE_BOOT_START and SERVICE_SYSTEM_START, which are meant for drivers, land here and show
    // as a number.
    default:
      result->lines.push_back(Ok("start type " + std::to_string(config->dwStartType)));
  }
  *account = config->lpServiceStartName ? config->lpServiceStartName : "";
  // *account also goes back to CheckService for the later rights check; after a failed read above
  // it is left as it was.
  result->lines.push_back(JudgeAccount(*account, name));
}

void CheckStatus(SC_HANDLE service, ServiceCheckResult* result) {
  SERVICE_STATUS status;
  if (!QueryServiceStatus(service, &status)) {
    result->lines.push_back(
        Warn("the service's state cannot be read: " + SystemText(GetLastError()),
             "run zandrelcheck as an administrator"));
    return;
  }
  // Indexed by dwCurrentState, whose values run from SERVICE_STOPPED, 1, to SERVICE_PAUSED, 7.
  // Slot 0 stands for a number outside that range.
  static const char* const kStates[] = {"?",       "stopped",  "starting", "stopping",
                                        "running", "resuming", "pausing",  "paused"};
  DWORD state = status.dwCurrentState <= 7 ? status.dwCurrentState : 0;
  // Only stopped counts as not running: starting, stopping, paused and an unknown state all set
  // the flag.
  result->running = state != SERVICE_STOPPED;
  result->lines.push_back(Ok(std::string("state: ") + kStates[state]));
  // With this code the real number is in dwServiceSpecificExitCode, and the system's text would
  // merely say that the error is specific to the service.
  std::string systemText = status.dwWin32ExitCode == kWin32ExitCodeServiceSpecific
                               ? ""
                               : SystemText(status.dwWin32ExitCode);
  result->lines.push_back(
      JudgeLastExit(status.dwWin32ExitCode, status.dwServiceSpecificExitCode, systemText));
}

void CheckValues(const std::string& keyName, ServiceCheckResult* result) {
  ScopedKey key;
  std::string path = kServicesKey + keyName;
  LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, key.Receive());
  if (status != ERROR_SUCCESS) {
    result->lines.push_back(Fail("the service's key HKLM\\" + path +
                                     " cannot be opened: " + SystemText(static_cast<DWORD>(status)),
                                 "the wrapper then runs on its defaults; run zandrelcheck as an "
                                 "administrator, or reinstall the service"));
    return;
  }
  // The table sets the order of the lines. Environment, hook commands and exit actions have judges
  // of their own and leave the loop body early; the rest share JudgeServiceValue.
  for (size_t i = 0; i < kServiceValueCount; ++i) {
    StoredValue stored = ReadValue(key.get(), kServiceValues[i].name);
    if (kServiceValues[i].use == ValueUse::kEnvironment) {
      // The scoped object owns the block, which has to stay alive until EnvironmentFromBlock has
      // read it. This is the environment of the checking process, not of the service.
      ScopedEnvironmentBlock block(GetEnvironmentStringsA());
      Environment own = EnvironmentFromBlock(block.get());
      for (const CheckLine& line : JudgeServerEnvironment(stored, own)) {
        result->lines.push_back(line);
      }
      continue;
    }
    // Judged with their programs, by CheckHookPrograms.
    if (kServiceValues[i].use == ValueUse::kCommand) continue;
    if (kServiceValues[i].use == ValueUse::kExitActions) {
      for (const CheckLine& line : JudgeExitActions(stored)) result->lines.push_back(line);
      continue;
    }
    result->lines.push_back(JudgeServiceValue(kServiceValues[i], stored, keyName));
    CheckLine password;
    // The password warning is an extra line after the one for the value itself.
    if (std::strcmp(kServiceValues[i].name, "Parameters") == 0 &&
        JudgeParametersPassword(stored, keyName, &password)) {
      result->lines.push_back(password);
    }
  }
  for (const CheckLine& line :
       JudgeRestartDelays(ReadValue(key.get(), kRestartDelayValue),
                          ReadValue(key.get(), kRestartDelayMaxValue), keyName)) {
    result->lines.push_back(line);
  }
}

// Who besides the system may write the service's key or change the service: either can
// point the service at any program and any account.
void CheckServiceSecurity(const std::string& keyName, const DescriptorSource& descriptors,
                          ServiceCheckResult* result) {
  std::string keyPath = "HKLM\\" + std::string(kServicesKey) + keyName;
  AccessDescriptor descriptor;
  std::string reason;
  // |descriptors| must hold a callable: calling an empty std::function throws
  // std::bad_function_call.
  if (!descriptors(SecuredKind::kRegistryKey, keyPath, &descriptor, &reason)) {
    result->lines.push_back(
        Warn("who may write the service's key " + keyPath + " is not known: " + reason,
             "run zandrelcheck as an administrator"));
  } else {
    for (const CheckLine& line : JudgeServiceKeyAccess(keyPath, descriptor))
      result->lines.push_back(line);
  }
  // Cleared so that no owner or entry of the key is judged as the service's.
  descriptor = AccessDescriptor();
  if (!descriptors(SecuredKind::kService, keyName, &descriptor, &reason)) {
    result->lines.push_back(
        Warn("who may change the service " + keyName + " is not known: " + reason,
             "run zandrelcheck as an administrator"));
  } else {
    for (const CheckLine& line : JudgeServiceObjectAccess(keyName, descriptor))
      result->lines.push_back(line);
  }
}

// The shutdown word of the server the service runs; a missing file is the installation
// check's to report.
void CheckShutdownWord(const std::string& wrapperPath, ServiceCheckResult* result) {
  std::string text;
  std::string reason;
  // The limit passed is 16u << 20, that is 16,777,216. A failed read ends the check without a
  // line.
  if (!ReadFileWithin(ApplicationPropertiesPath(Directory(wrapperPath)), 16u << 20, &text,
                      &reason)) {
    return;
  }
  ApplicationProperties properties;
  ApplyPropertiesText(text, &properties);
  result->lines.push_back(JudgeShutdownWord(properties.shutdownWord));
}

void CheckEventSource(const std::string& keyName, const std::string& wrapperPath,
                      ServiceCheckResult* result) {
  char expected[kMessageFilePathSize];
  EventMessageFilePath(wrapperPath.c_str(), expected, sizeof expected);
  // Serves the findings that registering the source again would cure. A missing message file gets
  // another hint, since no registry command brings the file back.
  std::string hint = EventSourceCommand(keyName, expected) +
                     ", then reg add the same key /v "
                     "TypesSupported /t REG_DWORD /d 7 /f";
  ScopedKey key;
  std::string path = kEventSourcesKey + keyName;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, key.Receive()) !=
      ERROR_SUCCESS) {
    result->lines.push_back(Warn(
        "no event source " + keyName + ": the event log shows the service's events without texts",
        hint));
    return;
  }
  StoredValue file = ReadValue(key.get(), "EventMessageFile");
  // The scan is bounded by the stored size, as the value may come without a terminating NUL.
  std::string named =
      file.present ? file.data.substr(0, strnlen(file.data.data(), file.data.size())) : "";
  // 7 is error, warning and information together, 1 + 2 + 4. A REG_DWORD is stored low byte first,
  // so the test below looks for 4 bytes with a leading 7.
  StoredValue types = ReadValue(key.get(), "TypesSupported");
  // The tests go from the path to the file to the types and stop at the first that fails, so one
  // line comes out, about the first thing to put right.
  if (!SamePath(named, expected)) {
    result->lines.push_back(Warn("event source " + keyName + ": message file " +
                                     (named.empty() ? "not set" : named) + ", not " + expected,
                                 hint));
  } else if (GetFileAttributesA(named.c_str()) == INVALID_FILE_ATTRIBUTES) {
    result->lines.push_back(
        Warn("event source " + keyName + ": message file " + named + " is missing",
             "unpack the whole release package into this installation"));
  } else if (types.data.size() != 4 || types.data[0] != 7) {
    result->lines.push_back(Warn("event source " + keyName + ": TypesSupported is not 7", hint));
  } else {
    result->lines.push_back(Ok("event source " + keyName + ", message file " + named));
  }
}

// Whether this process can create files in the logs directory (creating the directory the
// way the wrapper would, and removing what it made).
void CheckLogsDirectory(const std::string& logs, ServiceCheckResult* result) {
  const char* hint = "let the service's account create and write files there";
  DWORD attributes = GetFileAttributesA(logs.c_str());
  bool created = false;
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Creates the last level only; if the parent is missing too, the call fails and its error goes
    // into the line.
    if (!CreateDirectoryA(logs.c_str(), nullptr)) {
      result->lines.push_back(Fail(
          "logs directory " + logs + " cannot be created: " + SystemText(GetLastError()), hint));
      return;
    }
    created = true;
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    result->lines.push_back(
        Fail("logs directory " + logs + " is a file", "remove or rename that file"));
    return;
  }
  // The process id keeps two checks that run at once from using the same name.
  std::string probe = logs + "\\zandrelcheck-" + std::to_string(GetCurrentProcessId()) + ".tmp";
  // CREATE_NEW fails instead of opening a file that is already there. DELETE_ON_CLOSE makes the
  // system remove the probe when its handle closes, even if the process ends early.
  ScopedHandle file(CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  // Taken at once, before another call can replace it.
  DWORD error = GetLastError();
  bool written = false;
  if (file.valid()) {
    DWORD count = 0;
    // A byte is really written, because creating a file can succeed where writing fails, as on a
    // full disk.
    written = WriteFile(file.get(), "x", 1, &count, nullptr) && count == 1;
    error = GetLastError();
    file.Close();  // deletes the probe before its directory may go
  }
  // RemoveDirectoryA takes only an empty directory, so one that received another file in the
  // meantime stays.
  if (created) RemoveDirectoryA(logs.c_str());
  if (!written) {
    result->lines.push_back(
        Fail("logs directory " + logs + " is not writable: " + SystemText(error), hint));
    return;
  }
  result->lines.push_back(
      Ok("logs directory " + logs +
         (created ? " does not exist yet and can be created" : " is writable")));
}

// Whether |account| is granted |rights| by the object's access list.
bool AccountHasRights(const std::string& account, const std::string& object, SE_OBJECT_TYPE type,
                      ACCESS_MASK rights, std::string* reason) {
  // Resolves the account to a SID, reads the object's access list and lets Windows work out what
  // that list gives the SID.
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD sidSize = sizeof sid;
  // The domain name is not used afterwards, but the lookup fails without room for it.
  char domain[256];
  DWORD domainSize = sizeof domain;
  SID_NAME_USE use;
  if (!LookupAccountNameA(nullptr, account.c_str(), sid, &sidSize, domain, &domainSize, &use)) {
    *reason = "the account is unknown here: " + SystemText(GetLastError());
    return false;
  }
  // |dacl| points into the memory that |descriptor| owns, so descriptor.Close() may come only
  // after the rights are worked out.
  PACL dacl = nullptr;
  ScopedLocalMemory descriptor;
  DWORD status = GetNamedSecurityInfoA(object.c_str(), type, DACL_SECURITY_INFORMATION, nullptr,
                                       nullptr, &dacl, nullptr, descriptor.Receive());
  if (status != ERROR_SUCCESS) {
    *reason = "its access list cannot be read: " + SystemText(status);
    return false;
  }
  TRUSTEE_A trustee;
  BuildTrusteeWithSidA(&trustee, sid);
  ACCESS_MASK granted = 0;
  // A null list means that Windows lets everyone in, so all bits are set below. An empty list is
  // something else: it is not null and grants nothing.
  status = dacl == nullptr ? ERROR_SUCCESS : GetEffectiveRightsFromAclA(dacl, &trustee, &granted);
  if (dacl == nullptr) granted = ~ACCESS_MASK{0};
  descriptor.Close();
  if (status != ERROR_SUCCESS) {
    *reason = "its rights cannot be worked out: " + SystemText(status);
    return false;
  }
  // All requested bits are needed: with FILE_ADD_FILE granted but FILE_DELETE_CHILD missing, the
  // answer is no.
  if ((granted & rights) != rights) {
    *reason = "";  // the caller names the right
    return false;
  }
  return true;
}

void CheckAccountRights(const std::string& account, const std::string& root,
                        const std::string& logs, ServiceCheckResult* result) {
  if (IsLocalSystem(account)) return;
  struct Target {
    std::string verb;
    std::string what;
    std::string object;
    SE_OBJECT_TYPE type;
    ACCESS_MASK rights;
    std::string hint;
  };
  // If the directory does not exist, the service would have to create it, so the rights on its
  // parent decide. For "C:\Z\logs" that is "C:\Z", which the line and the hint then name.
  std::string logsObject =
      GetFileAttributesA(logs.c_str()) == INVALID_FILE_ATTRIBUTES ? Directory(logs) : logs;
  // In the icacls hints, (OI)(CI) passes the entry on to files and subdirectories; RX is read and
  // execute, M is modify.
  const Target targets[] = {
      {"read", "the installation " + root, root, SE_FILE_OBJECT,
       FILE_GENERIC_READ | FILE_GENERIC_EXECUTE,
       "icacls \"" + root + "\" /grant \"" + account + ":(OI)(CI)RX\""},
      {"write", "logs directory " + logsObject, logsObject, SE_FILE_OBJECT,
       FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD,
       "icacls \"" + logsObject + "\" /grant \"" + account + ":(OI)(CI)M\""},
  };
  for (const Target& target : targets) {
    std::string reason;
    if (AccountHasRights(account, target.object, target.type, target.rights, &reason)) {
      result->lines.push_back(Ok(account + " may " + target.verb + " " + target.what));
    } else {
      // An empty reason means that the lookup worked and the right is missing; otherwise the
      // reason tells what could not be found out.
      if (reason.empty()) reason = "the account may not " + target.verb + " it";
      result->lines.push_back(Warn(account + " and " + target.what + ": " + reason, target.hint));
    }
  }
}

// Opens the service by key name, else by display name; |keyName| gets the key name.
SC_HANDLE OpenServiceByEitherName(SC_HANDLE manager, const std::string& name,
                                  std::string* keyName) {
  const DWORD access = SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS;
  *keyName = name;
  SC_HANDLE service = OpenServiceA(manager, name.c_str(), access);
  // A failure other than an unknown name, such as denied access, goes straight back, so that the
  // caller reports that error and not the result of a second search.
  if (service != nullptr || GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST) return service;
  // Service names have at most 256 characters; the last byte is held back so that the zero in it
  // ends the string.
  char key[257] = {};
  DWORD size = sizeof key - 1;
  if (!GetServiceKeyNameA(manager, name.c_str(), key, &size)) {
    // Puts back the error that CheckService tests for, so a name unknown in both forms leads to
    // the "not installed" line whatever the second lookup failed with.
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  *keyName = key;
  return OpenServiceA(manager, key, access);
}

bool IsFile(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// |program| as the wrapper's hook start finds it: a relative path in bin (its current
// directory), a bare name there or on the search path, ".exe" added where it has none.
std::string ResolveHookProgram(const std::string& program, const std::string& bin) {
  if (program.empty()) return "";
  // A drive letter or a leading double backslash marks a full path; the rest is joined to |bin|.
  // "tools\notify" with "C:\Z\bin" is tried as "C:\Z\bin\tools\notify" and then with ".exe" added.
  bool absolute = (program.size() > 1 && program[1] == ':') || program.rfind("\\\\", 0) == 0;
  std::string base = absolute ? program : bin + "\\" + program;
  for (const char* extension : {"", ".exe"}) {
    if (IsFile(base + extension)) return base + extension;
  }
  // A name with a separator or a drive is a path, so the search path is not consulted for it.
  if (program.find_first_of("\\/:") != std::string::npos) return "";
  char found[MAX_PATH];
  // SearchPathA returns 0 when it finds nothing and the size it needs when |found| is too small;
  // both give an empty result.
  DWORD length = SearchPathA(nullptr, program.c_str(), ".exe", sizeof found, found, nullptr);
  return length > 0 && length < sizeof found ? std::string(found, length) : "";
}

// For an unquoted command line whose first word is no program: the longest prefix up to a
// later blank (or the whole line) that names one, which is what was meant; else "".
std::string UnquotedProgramMeant(const std::string& commandLine, const std::string& bin) {
  size_t start = commandLine.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  std::string text = commandLine.substr(start);
  std::string meant;
  // Starts with two words, because the first alone has already failed. For "C:\My Tools\run.exe
  // -x" the first try is "C:\My Tools\run.exe" and the second the whole line. A later hit replaces
  // an earlier one, which makes the longest win.
  for (size_t blank = text.find(' '); blank != std::string::npos; blank = text.find(' ', blank + 1)) {
    size_t next = text.find(' ', blank + 1);
    std::string longer = text.substr(0, next);
    if (!ResolveHookProgram(longer, bin).empty()) meant = longer;
  }
  return meant;
}

// Each hook's line, and who may change its program: the hook runs as the service does.
void CheckHookPrograms(const std::string& keyName, const std::string& wrapperPath,
                       const DescriptorSource& descriptors, ServiceCheckResult* result) {
  ScopedKey key;
  std::string path = kServicesKey + keyName;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, key.Receive()) !=
      ERROR_SUCCESS) {
    return;  // CheckValues has said so
  }
  std::string bin = wrapperPath.substr(0, wrapperPath.find_last_of('\\'));
  for (const ServiceValue& row : kServiceValues) {
    if (row.use != ValueUse::kCommand) continue;
    StoredValue stored = ReadValue(key.get(), row.name);
    std::string text = stored.data.substr(0, strnlen(stored.data.data(), stored.data.size()));
    HookProgram program = HookProgramOf(text);
    HookProgramFound found;
    found.resolved = ResolveHookProgram(program.program, bin);
    // A quoted program has one reading, so the guess is made only for an unquoted line whose
    // program was not found.
    if (!program.quoted && found.resolved.empty()) {
      found.unquotedMeant = UnquotedProgramMeant(text, bin);
    }
    for (const CheckLine& line : JudgeHookCommand(row, stored, found)) {
      result->lines.push_back(line);
    }
    if (!found.resolved.empty() && descriptors) {
      // The resolved file is passed alone, so nothing can fold and an inherited grant is reported
      // on the program itself.
      for (const CheckLine& line : JudgeCodePaths({{found.resolved, false}}, descriptors)) {
        result->lines.push_back(line);
      }
    }
  }
}

}  // namespace

ServiceCheckResult CheckService(const std::string& name, const std::string& wrapperPath,
                                const DescriptorSource& descriptors) {
  ServiceCheckResult result;
  char root[MAX_PATH];
  std::string logs;
  if (LogRootFromModulePath(wrapperPath.c_str(), root, sizeof root))
    logs = std::string(root) + "\\logs";

  ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (manager.get() == nullptr) {
    result.lines.push_back(
        Fail("the Service Control Manager cannot be reached: " + SystemText(GetLastError()),
             "run zandrelcheck as an administrator"));
    return result;
  }
  std::string keyName;
  ScopedServiceHandle service(OpenServiceByEitherName(manager.get(), name, &keyName));
  if (service.get() == nullptr) {
    // Read before the message strings are built, as the calls behind them could change it.
    DWORD error = GetLastError();
    if (error == ERROR_SERVICE_DOES_NOT_EXIST) {
      result.lines.push_back(Fail("service " + name + " is not installed",
                                  "install it: zandrelsvc -install -serviceName " + name +
                                      " -displayName \"<display name>\""));
    } else {
      result.lines.push_back(Fail("service " + name + " cannot be opened: " + SystemText(error),
                                  "run zandrelcheck as an administrator"));
    }
    return result;
  }
  result.lines.push_back(Ok("service " + keyName + " is installed"));
  std::string account;
  // From here on the key name is used and not |name|, which may have been the display name.
  CheckServiceConfig(service.get(), keyName, wrapperPath, &account, &result);
  CheckStatus(service.get(), &result);
  // Has to come before CheckHookPrograms, which stays silent about a key it cannot open because
  // this check has reported it.
  CheckValues(keyName, &result);
  CheckServiceSecurity(keyName, descriptors, &result);
  CheckHookPrograms(keyName, wrapperPath, descriptors, &result);
  CheckShutdownWord(wrapperPath, &result);
  CheckEventSource(keyName, wrapperPath, &result);
  // LogDirectory, when it is set as the wrapper takes it, is where the logs go.
  std::vector<std::string> logDirectory =
      ReadServiceStrings(keyName.c_str(), ServiceValueId::kLogDirectory);
  // An unset value, or one that is not an absolute directory, leaves |logs| as it was derived from
  // the wrapper's path.
  if (!logDirectory.empty() && IsAbsoluteDirectory(logDirectory[0].c_str())) {
    logs = ServiceLogDirectory(logDirectory[0], root);
  }
  if (!logs.empty()) {
    // The probe removes a directory it had to create, so CheckAccountRights then finds it missing
    // again and judges the parent instead.
    CheckLogsDirectory(logs, &result);
    CheckAccountRights(account, root, logs, &result);
  }
  return result;
}
