#include "ctl/account_grants.h"

#include <windows.h>

#include <aclapi.h>
#include <ntsecapi.h>
#include <sddl.h>
#include <wincrypt.h>

#include <cctype>
#include <cstring>

#include "ctl/ctl_registry.h"
#include "rules/scoped_handle.h"

namespace {

// A policy handle of the local security authority, closed by LsaClose.
struct LsaPolicyTraits {
  using Handle = LSA_HANDLE;
  static Handle None() { return nullptr; }
  static bool IsNone(Handle policy) { return policy == nullptr; }
  static void Close(Handle policy) { LsaClose(policy); }
};
// A cryptographic provider and a hash of it, released by CryptReleaseContext and
// CryptDestroyHash.
struct CryptProviderTraits {
  using Handle = HCRYPTPROV;
  static Handle None() { return 0; }
  static bool IsNone(Handle provider) { return provider == 0; }
  static void Close(Handle provider) { CryptReleaseContext(provider, 0); }
};
struct CryptHashTraits {
  using Handle = HCRYPTHASH;
  static Handle None() { return 0; }
  static bool IsNone(Handle hash) { return hash == 0; }
  static void Close(Handle hash) { CryptDestroyHash(hash); }
};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return Upper(text.substr(0, prefix.size())) == Upper(prefix);
}

// The service SID: S-1-5-80 and the SHA-1 of the upper-case service name in UTF-16LE, as
// five little-endian numbers.
bool VirtualAccountSid(const std::string& service, std::string* sid, std::string* reason) {
  std::string upper = Upper(service);
  std::wstring wide(upper.size(), L'\0');
  for (size_t i = 0; i < upper.size(); ++i) wide[i] = static_cast<unsigned char>(upper[i]);
  ScopedOwner<CryptProviderTraits> provider;
  if (!CryptAcquireContextA(provider.Receive(), nullptr, nullptr, PROV_RSA_FULL,
                            CRYPT_VERIFYCONTEXT)) {
    *reason = "CryptAcquireContext: " + WindowsErrorText(GetLastError());
    return false;
  }
  ScopedOwner<CryptHashTraits> hash;
  BYTE digest[20];
  DWORD size = sizeof digest;
  bool hashed = CryptCreateHash(provider.get(), CALG_SHA1, 0, 0, hash.Receive()) &&
                CryptHashData(hash.get(), reinterpret_cast<const BYTE*>(wide.data()),
                              static_cast<DWORD>(wide.size() * sizeof(wchar_t)), 0) &&
                CryptGetHashParam(hash.get(), HP_HASHVAL, digest, &size, 0) &&
                size == sizeof digest;
  DWORD error = GetLastError();
  hash.Close();
  provider.Close();
  if (!hashed) {
    *reason = "SHA-1: " + WindowsErrorText(error);
    return false;
  }
  std::string text = "S-1-5-80";
  for (int i = 0; i < 5; ++i) {
    uint32_t part = digest[4 * i] | digest[4 * i + 1] << 8 | digest[4 * i + 2] << 16 |
                    static_cast<uint32_t>(digest[4 * i + 3]) << 24;
    text += "-" + std::to_string(part);
  }
  *sid = text;
  return true;
}

bool SidFromText(const std::string& text, PSID* sid, std::string* reason) {
  if (ConvertStringSidToSidA(text.c_str(), sid)) return true;
  *reason = "ConvertStringSidToSid: " + WindowsErrorText(GetLastError());
  return false;
}

// Adds an inheritable grant of |rights| for |sidText| to the access list of |path|.
bool GrantOnPath(const std::string& path, const std::string& sidText, DWORD rights,
                 std::string* reason) {
  PSID sid = nullptr;
  if (!SidFromText(sidText, &sid, reason)) return false;
  ScopedLocalMemory sidMemory(sid);
  PACL oldAcl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD status = GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                       nullptr, nullptr, &oldAcl, nullptr, &descriptor);
  ScopedLocalMemory descriptorMemory(descriptor);
  if (status != ERROR_SUCCESS) {
    *reason = "GetNamedSecurityInfo: " + WindowsErrorText(status);
    return false;
  }
  EXPLICIT_ACCESSA access;
  memset(&access, 0, sizeof access);
  access.grfAccessPermissions = rights;
  access.grfAccessMode = GRANT_ACCESS;
  access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_UNKNOWN;
  access.Trustee.ptstrName = static_cast<LPSTR>(sid);
  PACL newAcl = nullptr;
  status = SetEntriesInAclA(1, &access, oldAcl, &newAcl);
  ScopedLocalMemory newAclMemory(newAcl);
  if (status == ERROR_SUCCESS) {
    std::string writable = path;
    status = SetNamedSecurityInfoA(&writable[0], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                   nullptr, nullptr, newAcl, nullptr);
    if (status != ERROR_SUCCESS) *reason = "SetNamedSecurityInfo: " + WindowsErrorText(status);
  } else {
    *reason = "SetEntriesInAcl: " + WindowsErrorText(status);
  }
  return status == ERROR_SUCCESS;
}

bool Inside(const std::string& path, const std::string& directory) {
  std::string root = Upper(directory);
  if (!root.empty() && root.back() != '\\') root += '\\';
  return StartsWithNoCase(path + "\\", root);
}

}  // namespace

bool AccountSid(const std::string& account, std::string* sid, std::string* reason) {
  if (StartsWithNoCase(account, "NT SERVICE\\")) {
    return VirtualAccountSid(account.substr(strlen("NT SERVICE\\")), sid, reason);
  }
  if (Upper(account) == "NT AUTHORITY\\LOCALSERVICE") {
    *sid = "S-1-5-19";
    return true;
  }
  if (Upper(account) == "NT AUTHORITY\\NETWORKSERVICE") {
    *sid = "S-1-5-20";
    return true;
  }
  BYTE buffer[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof buffer;
  char domain[256];
  DWORD domainSize = sizeof domain;
  SID_NAME_USE use;
  if (!LookupAccountNameA(nullptr, account.c_str(), buffer, &size, domain, &domainSize, &use)) {
    *reason = "LookupAccountName: " + WindowsErrorText(GetLastError());
    return false;
  }
  char* text = nullptr;
  if (!ConvertSidToStringSidA(buffer, &text)) {
    *reason = "ConvertSidToStringSid: " + WindowsErrorText(GetLastError());
    return false;
  }
  ScopedLocalMemory textMemory(text);
  *sid = text;
  return true;
}

bool ApplyGrants(const GrantPlan& plan, std::vector<std::string>* lines) {
  std::string sid;
  std::string reason;
  if (!AccountSid(plan.account, &sid, &reason)) {
    lines->push_back("FAIL  no grant for " + plan.account + ": " + reason);
    return false;
  }
  struct Grant {
    std::string path;
    DWORD rights;
    const char* words;
  };
  std::vector<Grant> grants = {{plan.installRoot, GENERIC_READ | GENERIC_EXECUTE, "read and execute"}};
  if (!plan.runtimeHome.empty() && !Inside(plan.runtimeHome, plan.installRoot)) {
    grants.push_back({plan.runtimeHome, GENERIC_READ | GENERIC_EXECUTE, "read and execute"});
  }
  std::string logs = plan.logDirectory.empty() ? plan.installRoot + "\\logs" : plan.logDirectory;
  // The account may write there and nowhere else in the installation.
  if (!CreateDirectoryA(logs.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    lines->push_back("FAIL  " + logs + " cannot be created: " + WindowsErrorText(GetLastError()));
    return false;
  }
  grants.push_back({logs, FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE,
                    "modify"});
  bool all = true;
  for (const Grant& grant : grants) {
    std::string failure;
    if (GrantOnPath(grant.path, sid, grant.rights, &failure)) {
      lines->push_back(std::string("granted ") + plan.account + " " + grant.words + " on " +
                       grant.path);
    } else {
      lines->push_back(std::string("FAIL  ") + grant.words + " on " + grant.path + " for " +
                       plan.account + ": " + failure);
      all = false;
    }
  }
  if (plan.runtimeHome.empty()) {
    lines->push_back("WARN  no Java runtime found now, so none was granted; run zandrelctl grant "
                     "once config\\jvm.config names one");
  }
  return all;
}

bool GrantServiceLogonRight(const std::string& account, std::string* reason) {
  std::string sidText;
  if (!AccountSid(account, &sidText, reason)) return false;
  PSID sid = nullptr;
  if (!SidFromText(sidText, &sid, reason)) return false;
  ScopedLocalMemory sidMemory(sid);
  LSA_OBJECT_ATTRIBUTES attributes;
  memset(&attributes, 0, sizeof attributes);
  ScopedOwner<LsaPolicyTraits> policy;
  NTSTATUS status = LsaOpenPolicy(nullptr, &attributes, POLICY_CREATE_ACCOUNT | POLICY_LOOKUP_NAMES,
                                  policy.Receive());
  if (status == 0) {
    wchar_t right[] = L"SeServiceLogonRight";
    LSA_UNICODE_STRING name;
    name.Buffer = right;
    name.Length = static_cast<USHORT>(wcslen(right) * sizeof(wchar_t));
    name.MaximumLength = static_cast<USHORT>(name.Length + sizeof(wchar_t));
    status = LsaAddAccountRights(policy.get(), sid, &name, 1);
  }
  if (status != 0) {
    *reason = "LsaAddAccountRights: " + WindowsErrorText(LsaNtStatusToWinError(status));
    return false;
  }
  return true;
}
