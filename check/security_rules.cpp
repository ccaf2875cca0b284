/*
 * Turns security descriptors and configured strings into report lines. JudgeCodePaths asks the
 * caller's DescriptorSource about each path, lets UntrustedChangeGrants pick the grants that
 * matter, gathers them as findings and words them in FindingLine once the counting is done. The
 * service's key and the service object take a shorter way through JudgeChangeGrants, one line a
 * grant. The other judgements work on plain strings. Order matters for the findings: a directory
 * has to come before the paths below it if their inherited grants are to be counted on its line.
 */
#include "check/security_rules.h"

#include <strings.h>

#include <functional>

#include "launcher/control/application_properties.h"

namespace {

const char kTrusted[] = "only SYSTEM, Administrators and TrustedInstaller";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// One principal's hold on one path, and how many paths below it the same hold covers.
struct Finding {
  CodePath path;
  SecuredKind kind;
  AccessGrant grant;
  // False for a path without an access list; FindingLine then leaves |grant| unread.
  bool hasList = true;
  size_t below = 0;
};

// The length test comes first, so that path[directory.size()] exists and a name follows the
// separator. The separator test keeps siblings apart: with "C:\Z" as the directory, index 4 of
// "C:\Z\bin" is a backslash, while in "C:\Zeta" it is an 'e'. |directory| is expected without a
// trailing separator.
bool Below(const std::string& path, const std::string& directory) {
  return path.size() > directory.size() + 1 &&
         strncasecmp(path.c_str(), directory.c_str(), directory.size()) == 0 &&
         (path[directory.size()] == '\\' || path[directory.size()] == '/');
}

// An inherited grant, or ownership, of a principal that already holds a listed directory
// above the path goes on that directory's line: fixing the directory fixes the path.
bool FoldInto(std::vector<Finding>* findings, const CodePath& path, const AccessGrant& grant) {
  // An explicit entry sits on this very path, so repairing the directory above would leave it in
  // place; it needs its own line.
  if (!grant.inherited && !grant.owner) return false;
  for (Finding& finding : *findings) {
    // A finding without a list is passed over, since its line prints neither principal nor count
    // and a grant folded there would vanish from the report. Ownership folds into ownership and
    // rights into rights, because the two lines carry different commands.
    if (finding.path.directory && finding.hasList && finding.grant.sid == grant.sid &&
        finding.grant.owner == grant.owner && Below(path.path, finding.path.path)) {
      ++finding.below;
      return true;
    }
  }
  return false;
}

std::string BelowText(size_t below) {
  return below == 1 ? "1 path below it" : std::to_string(below) + " paths below it";
}

// Removing an inherited entry takes the inheritance off first, keeping the other entries.
CheckLine FindingLine(const Finding& finding) {
  const std::string& path = finding.path.path;
  std::string target = "icacls " + Quoted(path);
  // With no list there is no entry to remove, so the command creates one with full control for
  // SYSTEM (S-1-5-18) and Administrators (S-1-5-32-544). The star tells icacls that a SID follows,
  // which works whatever language the account names are in.
  if (!finding.hasList) {
    return Fail(path + " has no access list: everyone may change it",
                target + " /grant *S-1-5-18:F *S-1-5-32-544:F");
  }
  const AccessGrant& grant = finding.grant;
  std::string who = PrincipalText(grant.sid, grant.name);
  // A Windows owner can rewrite the access list whatever the list says, so no rights are named
  // here. Ownership is not inherited, hence /T once paths below were counted.
  if (grant.owner) {
    return Fail(finding.below == 0
                    ? who + " owns " + path + " and may rewrite its permissions"
                    : who + " owns " + path + " and " + BelowText(finding.below) +
                          " and may rewrite their permissions",
                target + " /setowner *S-1-5-32-544" + (finding.below > 0 ? " /T" : ""));
  }
  std::string remove = target + " /remove:g *" + grant.sid;
  std::string inherited;
  if (grant.inherited) {
    inherited = finding.below == 0 ? " (inherited)"
                                   : " (inherited; also on " + BelowText(finding.below) + ")";
  }
  // With && the removal runs only if the inheritance was taken off; until then the entry comes
  // from the parent and cannot be removed here.
  return Fail(
      who + " may change " + path + ": " + RightNames(grant.rights, finding.kind) + inherited,
      grant.inherited ? target + " /inheritance:d && " + remove : remove);
}

// Whether a word of |text|, split at tabs and blanks, is a -password in any form: one or
// more dashes, then "password" in any case, with or without a value after it ("-Password",
// "--password=x", "-passwordx"). The wrapper pairs only the exact "-password" token, but
// every form puts the password into the key.
bool HoldsPasswordWord(const std::string& text) {
  const char kWord[] = "password";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(" \t", start);
    if (end == std::string::npos) end = text.size();
    // |name| is where the dashes end. For "--password=x" it is 2 and |end| is 12, which leaves 10
    // characters, enough for the 8 compared. A word without a dash has name == start, as has the
    // empty word between two tabs. For a lone "-" the search gives npos, which fails name < end.
    size_t name = text.find_first_not_of('-', start);
    if (name > start && name < end && end - name >= sizeof kWord - 1 &&
        strncasecmp(text.c_str() + name, kWord, sizeof kWord - 1) == 0) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

std::vector<CheckLine> JudgeCodePaths(const std::vector<CodePath>& paths,
                                      const DescriptorSource& source) {
  std::vector<CheckLine> unreadable;
  std::vector<Finding> findings;
  for (const CodePath& path : paths) {
    SecuredKind kind = path.directory ? SecuredKind::kDirectory : SecuredKind::kFile;
    AccessDescriptor descriptor;
    std::string reason;
    if (!source(kind, path.path, &descriptor, &reason)) {
      unreadable.push_back(Warn("who may change " + path.path + " is not known: " + reason,
                                "run zandrelcheck as an administrator"));
      continue;
    }
    for (const AccessGrant& grant : UntrustedChangeGrants(descriptor, kind)) {
      // Without a list, a grant other than ownership stands for open access and gets a line of its
      // own, even below a listed directory. Otherwise FoldInto has the first say: when it returns
      // true it has already counted the grant, and nothing is added.
      bool noList = !descriptor.hasList && !grant.owner;
      if (noList || !FoldInto(&findings, path, grant)) {
        findings.push_back({path, kind, grant, !noList, 0});
      }
    }
  }
  std::vector<CheckLine> lines;
  // The wording waits until the paths are all through, because |below| can still grow with the
  // last one.
  for (const Finding& finding : findings) lines.push_back(FindingLine(finding));
  lines.insert(lines.end(), unreadable.begin(), unreadable.end());
  if (lines.empty()) {
    lines.push_back(Ok(std::string(kTrusted) + " may change the " + std::to_string(paths.size()) +
                       " files and directories the server runs from"));
  }
  return lines;
}

namespace {

// Who may change |object| (an object of |kind|) through |grant|: its owner, or a holder of
// the rights that |verb| sums up.
std::string GrantText(const AccessGrant& grant, SecuredKind kind, const std::string& verb,
                      const std::string& object) {
  std::string who = PrincipalText(grant.sid, grant.name);
  return grant.owner ? who + " owns " + object
                     : who + " may " + verb + " " + object + ": " + RightNames(grant.rights, kind);
}

// One line from |line| for each grant of |descriptor| that lets someone untrusted change an
// object of |kind|; |clean| alone when there is none.
std::vector<CheckLine> JudgeChangeGrants(const AccessDescriptor& descriptor, SecuredKind kind,
                                         const std::function<CheckLine(const AccessGrant&)>& line,
                                         const CheckLine& clean) {
  std::vector<CheckLine> lines;
  for (const AccessGrant& grant : UntrustedChangeGrants(descriptor, kind)) {
    lines.push_back(line(grant));
  }
  if (lines.empty()) lines.push_back(clean);
  return lines;
}

}  // namespace

std::vector<CheckLine> JudgeServiceKeyAccess(const std::string& keyPath,
                                             const AccessDescriptor& descriptor) {
  // The lambda below captures by reference, which holds because JudgeChangeGrants calls it before
  // it returns.
  const SecuredKind kind = SecuredKind::kRegistryKey;
  return JudgeChangeGrants(
      descriptor, kind,
      [&](const AccessGrant& grant) {
        return Warn(GrantText(grant, kind, "write", "the service's key " + keyPath) +
                        "; it names the program the service runs and its account",
                    "in regedit, Permissions on that key: " +
                        std::string(grant.owner ? "make Administrators its owner"
                                                : "remove that entry") +
                        "; the service needs no right on its key");
      },
      Ok(std::string(kTrusted) + " may write the service's key"));
}

std::vector<CheckLine> JudgeServiceObjectAccess(const std::string& serviceName,
                                                const AccessDescriptor& descriptor) {
  const SecuredKind kind = SecuredKind::kService;
  return JudgeChangeGrants(
      descriptor, kind,
      [&](const AccessGrant& grant) {
        // sdset replaces the whole descriptor, so the advice starts with sdshow to get the text to
        // edit. In that text DC, WD and WO are the rights to change the configuration, the access
        // list and the owner.
        return Warn(GrantText(grant, kind, "change", "the service " + serviceName) +
                        ", and so what it runs and as whom",
                    "sc.exe sdshow " + serviceName + ", then sc.exe sdset " + serviceName +
                        " with that principal's DC, WD and WO rights removed");
      },
      Ok(std::string(kTrusted) + " may change the service " + serviceName));
}

CheckLine JudgeBinaryPath(const std::string& binaryPath, const std::string& wrapperPath,
                          const std::string& serviceName, const std::string& moveHint) {
  bool quoted = binaryPath.size() >= 2 && binaryPath.front() == '"';
  if (!quoted && binaryPath.find(' ') != std::string::npos) {
    // The program ends at the first ".exe" followed by a blank or the end.
    std::string program = binaryPath;
    std::string arguments;
    // Written as at + 4 <= size() because size() - 4 would wrap around for a path under 4
    // characters. "C:\Program Files\Zq\bin\zandrelsvc.exe -x" splits after ".exe"; the blank stays
    // with the arguments, " -x", so that they can follow the closing quote directly. Without a
    // match the whole text counts as the program.
    for (size_t at = 0; at + 4 <= binaryPath.size(); ++at) {
      if (strncasecmp(binaryPath.c_str() + at, ".exe", 4) == 0 &&
          (at + 4 == binaryPath.size() || binaryPath[at + 4] == ' ')) {
        program = binaryPath.substr(0, at + 4);
        arguments = binaryPath.substr(at + 4);
        break;
      }
    }
    // The first candidate is the text before the first blank: "C:\Program Files\Zq" gives
    // "C:\Program.exe". In the command, the \" pairs carry the quotes into the stored value.
    return Fail("binary path " + binaryPath +
                    " is not quoted and holds a blank: the system tries " +
                    program.substr(0, program.find(' ')) + ".exe first",
                "sc.exe config " + serviceName + " binPath= \"\\\"" + program + "\\\"" +
                    arguments + "\"");
  }
  // An unquoted value gets here only without a blank, so it needs no quotes to be read as one
  // path.
  if (strcasecmp(binaryPath.c_str(), Quoted(wrapperPath).c_str()) == 0 ||
      strcasecmp(binaryPath.c_str(), wrapperPath.c_str()) == 0) {
    return Ok("binary path " + binaryPath + ", this wrapper");
  }
  return Fail("binary path " + binaryPath + " is not this wrapper " + Quoted(wrapperPath),
              moveHint);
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

// |line| is written only when the result is true.
bool JudgeParametersPassword(const StoredValue& stored, const std::string& serviceName,
                             CheckLine* line) {
  if (!stored.present) return false;
  // Registry strings usually carry their terminating NUL in the data, and the text ends there.
  // Without one, find gives npos and substr keeps the whole.
  std::string text = stored.data.substr(0, stored.data.find('\0'));
  if (!HoldsPasswordWord(text)) return false;
  *line = Warn("Parameters holds a -password (not shown), in clear text in the service's key, "
               "which every user may read",
               "give the launcher's stop command its credentials another way, or restrict "
               "reading HKLM\\SYSTEM\\CurrentControlSet\\Services\\" +
                   serviceName + " to SYSTEM and Administrators");
  return true;
}
