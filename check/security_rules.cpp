#include "check/security_rules.h"

#include <strings.h>

#include "launcher/control/application_properties.h"

namespace {

const char kTrusted[] = "only SYSTEM, Administrators and TrustedInstaller";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Removing an inherited entry takes the inheritance off first, keeping the other entries.
std::string RemovalCommand(const std::string& path, const AccessGrant& grant) {
  std::string target = "icacls " + Quoted(path);
  if (grant.owner) return target + " /setowner *S-1-5-32-544";
  std::string remove = target + " /remove:g *" + grant.sid;
  return grant.inherited ? target + " /inheritance:d && " + remove : remove;
}

CheckLine CodePathLine(const CodePath& path, SecuredKind kind, const AccessGrant& grant,
                       const AccessDescriptor& descriptor) {
  std::string who = PrincipalText(grant.sid, grant.name);
  if (grant.owner) {
    return Fail(who + " owns " + path.path + " and may rewrite its permissions",
                RemovalCommand(path.path, grant));
  }
  if (!descriptor.hasList) {
    return Fail(path.path + " has no access list: everyone may change it",
                "icacls " + Quoted(path.path) + " /grant *S-1-5-18:F *S-1-5-32-544:F");
  }
  return Fail(who + " may change " + path.path + ": " + RightNames(grant.rights, kind) +
                  (grant.inherited ? " (inherited)" : ""),
              RemovalCommand(path.path, grant));
}

}  // namespace

std::vector<CheckLine> JudgeCodePaths(const std::vector<CodePath>& paths,
                                      const DescriptorSource& source) {
  std::vector<CheckLine> lines;
  bool clean = true;
  for (const CodePath& path : paths) {
    SecuredKind kind = path.directory ? SecuredKind::kDirectory : SecuredKind::kFile;
    AccessDescriptor descriptor;
    std::string reason;
    if (!source(kind, path.path, &descriptor, &reason)) {
      lines.push_back(Warn("who may change " + path.path + " is not known: " + reason,
                           "run zandrelcheck as an administrator"));
      clean = false;
      continue;
    }
    for (const AccessGrant& grant : UntrustedChangeGrants(descriptor, kind)) {
      lines.push_back(CodePathLine(path, kind, grant, descriptor));
      clean = false;
    }
  }
  if (clean) {
    lines.push_back(Ok(std::string(kTrusted) + " may change the " + std::to_string(paths.size()) +
                       " files and directories the server runs from"));
  }
  return lines;
}

std::vector<CheckLine> JudgeServiceKeyAccess(const std::string& keyPath,
                                             const AccessDescriptor& descriptor) {
  std::vector<CheckLine> lines;
  for (const AccessGrant& grant : UntrustedChangeGrants(descriptor, SecuredKind::kRegistryKey)) {
    std::string who = PrincipalText(grant.sid, grant.name);
    std::string what = grant.owner ? who + " owns the service's key " + keyPath
                                   : who + " may write the service's key " + keyPath + ": " +
                                         RightNames(grant.rights, SecuredKind::kRegistryKey);
    lines.push_back(Warn(what + "; it names the program the service runs and its account",
                         "in regedit, Permissions on that key: " +
                             std::string(grant.owner ? "make Administrators its owner"
                                                     : "remove that entry") +
                             "; the service needs no right on its key"));
  }
  if (lines.empty()) lines.push_back(Ok(std::string(kTrusted) + " may write the service's key"));
  return lines;
}

std::vector<CheckLine> JudgeServiceObjectAccess(const std::string& serviceName,
                                                const AccessDescriptor& descriptor) {
  std::vector<CheckLine> lines;
  for (const AccessGrant& grant : UntrustedChangeGrants(descriptor, SecuredKind::kService)) {
    std::string who = PrincipalText(grant.sid, grant.name);
    std::string what = grant.owner ? who + " owns the service " + serviceName
                                   : who + " may change the service " + serviceName + ": " +
                                         RightNames(grant.rights, SecuredKind::kService);
    lines.push_back(Warn(what + ", and so what it runs and as whom",
                         "sc.exe sdshow " + serviceName + ", then sc.exe sdset " + serviceName +
                             " with that principal's DC, WD and WO rights removed"));
  }
  if (lines.empty()) {
    lines.push_back(Ok(std::string(kTrusted) + " may change the service " + serviceName));
  }
  return lines;
}

CheckLine JudgeBinaryPath(const std::string& binaryPath, const std::string& wrapperPath,
                          const std::string& serviceName) {
  bool quoted = binaryPath.size() >= 2 && binaryPath.front() == '"';
  if (!quoted && binaryPath.find(' ') != std::string::npos) {
    // The program ends at the first ".exe" followed by a blank or the end.
    std::string program = binaryPath;
    std::string arguments;
    for (size_t at = 0; at + 4 <= binaryPath.size(); ++at) {
      if (strncasecmp(binaryPath.c_str() + at, ".exe", 4) == 0 &&
          (at + 4 == binaryPath.size() || binaryPath[at + 4] == ' ')) {
        program = binaryPath.substr(0, at + 4);
        arguments = binaryPath.substr(at + 4);
        break;
      }
    }
    return Fail("binary path " + binaryPath +
                    " is not quoted and holds a blank: the system tries " +
                    program.substr(0, program.find(' ')) + ".exe first",
                "sc.exe config " + serviceName + " binPath= \"\\\"" + program + "\\\"" +
                    arguments + "\"");
  }
  if (strcasecmp(binaryPath.c_str(), Quoted(wrapperPath).c_str()) == 0 ||
      strcasecmp(binaryPath.c_str(), wrapperPath.c_str()) == 0) {
    return Ok("binary path " + binaryPath + ", this wrapper");
  }
  return Fail("binary path " + binaryPath + " is not this wrapper " + Quoted(wrapperPath),
              "run the zandrelcheck of the installation the service runs, or "
              "remove the service and install it from here");
}

CheckLine JudgeShutdownWord(const std::string& word) {
  if (!word.empty() && word != kDefaultShutdownWord) {
    return Ok("zandrel.shutdownCommand: set, not the default (not shown)");
  }
  return Warn("zandrel.shutdownCommand is the default word: any local program may stop the "
              "server with one connection to its shutdown port",
              "set the server's own shutdown word and zandrel.shutdownCommand in "
              "application.properties to the same new word, and let only the service's "
              "account and Administrators read that file");
}

bool JudgeParametersPassword(const StoredValue& stored, const std::string& serviceName,
                             CheckLine* line) {
  if (!stored.present) return false;
  std::string text = stored.data.substr(0, stored.data.find('\0'));
  size_t start = 0;
  bool found = false;
  while (start <= text.size() && !found) {
    size_t end = text.find('\t', start);
    if (end == std::string::npos) end = text.size();
    found = text.compare(start, end - start, "-password") == 0;
    start = end + 1;
  }
  if (!found) return false;
  *line = Warn("Parameters holds a -password (not shown), in clear text in the service's key, "
               "which every user may read",
               "give the launcher's stop command its credentials another way, or restrict "
               "reading HKLM\\SYSTEM\\CurrentControlSet\\Services\\" +
                   serviceName + " to SYSTEM and Administrators");
  return true;
}
