// Windows only: the system's security descriptors as plain access lists.
#include "check/security_descriptors.h"

#include <aclapi.h>
#include <sddl.h>
#include <strings.h>
#include <windows.h>

#include <sstream>
#include <vector>

#include "check/local_memory.h"
#include "rules/scoped_handle.h"

namespace {

std::string ErrorText(DWORD code) { return "error " + std::to_string(code); }

// The converter allocates the text itself, so it is copied into the returned string while |text|
// still holds it. A SID that cannot be converted gives "".
std::string SidText(PSID sid) {
  ScopedLocalMemory text;
  if (!ConvertSidToStringSidA(sid, reinterpret_cast<char**>(text.Receive()))) return "";
  return static_cast<const char*>(text.get());
}

// "DOMAIN\name", or "" when the system cannot name it.
std::string SidName(PSID sid) {
  char name[256];
  char domain[256];
  // The sizes go in as buffer capacities. A name too long for its buffer fails the lookup and
  // gives "", just like an unknown SID.
  DWORD nameSize = sizeof name;
  DWORD domainSize = sizeof domain;
  SID_NAME_USE use;
  if (!LookupAccountSidA(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) return "";
  // Some well-known SIDs, such as Everyone, have no domain; they are named without a leading
  // backslash.
  return domain[0] != '\0' ? std::string(domain) + "\\" + name : std::string(name);
}

// The owner and the allow and deny entries; other entry types (object, callback, audit)
// give no file, key or service rights and are left out.
bool FromSecurityDescriptor(PSECURITY_DESCRIPTOR sd, AccessDescriptor* descriptor,
                            std::string* reason) {
  *descriptor = AccessDescriptor();
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  // A descriptor without an owner is no failure: the owner fields stay as the reset above left
  // them and the access list is still read.
  if (GetSecurityDescriptorOwner(sd, &owner, &defaulted) && owner != nullptr) {
    descriptor->ownerSid = SidText(owner);
    descriptor->ownerName = SidName(owner);
  }
  BOOL present = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted)) {
    *reason = "its access list cannot be read: " + ErrorText(GetLastError());
    return false;
  }
  // No list and an empty list are opposites to Windows: without one everybody has full access,
  // with an empty one nobody is granted any. Hence |hasList| is kept apart from |entries|, which
  // has no elements in either case.
  descriptor->hasList = present && dacl != nullptr;
  if (!descriptor->hasList) return true;
  // Entries keep the order of the list, because Windows evaluates them in that order and an
  // earlier deny can decide before a later allow.
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    auto* header = static_cast<ACE_HEADER*>(ace);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_DENIED_ACE_TYPE)
      continue;
    // Allowed and denied entries share one layout.
    auto* entry = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    // The SID starts in the |SidStart| field and runs on past the struct, so its address is the
    // SID. It points into |sd|, which must outlive this loop; the entries take only texts and
    // numbers from it.
    PSID sid = &entry->SidStart;
    descriptor->entries.push_back({SidText(sid), SidName(sid),
                                   header->AceType == ACCESS_ALLOWED_ACE_TYPE, entry->Mask,
                                   header->AceFlags});
  }
  return true;
}

// Serves files and registry keys alike, told apart by |type|. The separate owner and list outputs
// are null because FromSecurityDescriptor takes both out of the whole descriptor.
bool ReadNamed(const std::string& name, SE_OBJECT_TYPE type, AccessDescriptor* descriptor,
               std::string* reason) {
  ScopedLocalMemory sd;
  DWORD status = GetNamedSecurityInfoA(name.c_str(), type,
                                       OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                       nullptr, nullptr, nullptr, nullptr, sd.Receive());
  // This function returns its error code directly, so GetLastError is not asked.
  if (status != ERROR_SUCCESS) {
    *reason = ErrorText(status);
    return false;
  }
  return FromSecurityDescriptor(sd.get(), descriptor, reason);
}

bool ReadService(const std::string& name, AccessDescriptor* descriptor, std::string* reason) {
  // Connecting is all the manager handle is needed for, and READ_CONTROL is enough to read the
  // owner and access list. When the manager cannot be opened, OpenServiceA is not called and the
  // error reported below is the manager's.
  ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  ScopedServiceHandle service(manager.get() == nullptr
                                  ? nullptr
                                  : OpenServiceA(manager.get(), name.c_str(), READ_CONTROL));
  if (service.get() == nullptr) {
    *reason = ErrorText(GetLastError());
    return false;
  }
  DWORD needed = 0;
  const SECURITY_INFORMATION wanted = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  // This call is expected to fail: with no buffer it only stores the required size in |needed|.
  QueryServiceObjectSecurity(service.get(), wanted, nullptr, 0, &needed);
  // If the size query failed for another reason, |needed| is still 0; the buffer then has a
  // minimal size and the second call reports the error.
  std::vector<BYTE> buffer(needed > 0 ? needed : sizeof(SECURITY_DESCRIPTOR));
  if (!QueryServiceObjectSecurity(service.get(), wanted, buffer.data(),
                                  static_cast<DWORD>(buffer.size()), &needed)) {
    *reason = ErrorText(GetLastError());
    return false;
  }
  return FromSecurityDescriptor(buffer.data(), descriptor, reason);
}

// Words are matched in lower case exactly, and an unknown word matches no kind, so its line is
// never used.
bool KindMatches(const std::string& word, SecuredKind kind) {
  switch (kind) {
    case SecuredKind::kFile:
    case SecuredKind::kDirectory:
      return word == "file";
    case SecuredKind::kRegistryKey:
      return word == "key";
    case SecuredKind::kService:
      break;
  }
  return word == "service";
}

}  // namespace

DescriptorSource SystemDescriptorSource() {
  return [](SecuredKind kind, const std::string& object, AccessDescriptor* descriptor,
            std::string* reason) {
    if (kind == SecuredKind::kService) return ReadService(object, descriptor, reason);
    if (kind == SecuredKind::kRegistryKey) {
      // "HKLM\x" is "MACHINE\x" to the security functions.
      std::string name = object.compare(0, 5, "HKLM\\") == 0 ? "MACHINE" + object.substr(4) : object;
      // The cut at 4 keeps the backslash: "HKLM\SOFTWARE" becomes "MACHINE" plus "\SOFTWARE".
      return ReadNamed(name, SE_REGISTRY_KEY, descriptor, reason);
    }
    return ReadNamed(object, SE_FILE_OBJECT, descriptor, reason);
  };
}

bool DescriptorFromSddl(const std::string& sddl, AccessDescriptor* descriptor,
                        std::string* reason) {
  ScopedLocalMemory sd;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                            sd.Receive(), nullptr)) {
    *reason = "a prepared descriptor that is no SDDL: " + ErrorText(GetLastError());
    return false;
  }
  return FromSecurityDescriptor(sd.get(), descriptor, reason);
}

// Parses |text| once, here; the returned source owns copies of the lines and of |fallback|, so it
// does not depend on |text| afterwards.
DescriptorSource PreparedDescriptorSource(const std::string& text, DescriptorSource fallback) {
  struct Prepared {
    std::string kind, object, sddl;
  };
  std::vector<Prepared> lines;
  std::istringstream input(text);
  std::string line;
  while (std::getline(input, line)) {
    // getline splits at "\n" only, so a CRLF file would otherwise leave "\r" at the end of the
    // SDDL.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find('\t');
    // For "key, tab, *, tab, D:" |first| is 3 and |second| is 5, giving "key", "*" and "D:". Lines
    // with fewer than two tabs are dropped without a message.
    size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second != std::string::npos) {
      lines.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1),
                       line.substr(second + 1)});
    }
  }
  return [lines, fallback](SecuredKind kind, const std::string& object,
                           AccessDescriptor* descriptor, std::string* reason) {
    for (const Prepared& line : lines) {
      if (KindMatches(line.kind, kind) &&
          (line.object == "*" || strcasecmp(line.object.c_str(), object.c_str()) == 0)) {
        // The first match is final: if its SDDL does not convert, the read fails with a reason and
        // neither later lines nor |fallback| are tried. A "*" line therefore hides the lines of
        // its kind below it.
        return DescriptorFromSddl(line.sddl, descriptor, reason);
      }
    }
    return fallback(kind, object, descriptor, reason);
  };
}
