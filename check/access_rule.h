// Who, besides the system's own principals, may change an object: the rule over a plain
// access list (principal, allow or deny, rights, inheritance flags) and the owner, as a
// security descriptor holds them. Pure; reading descriptors is security_descriptors_*.
#ifndef ZANDREL_CHECK_ACCESS_RULE_H_
#define ZANDREL_CHECK_ACCESS_RULE_H_

#include <cstdint>
#include <string>
#include <vector>

// What an object is decides how generic rights map and which rights change it.
enum class SecuredKind { kFile, kDirectory, kRegistryKey, kService };

// Access-entry flags as Windows stores them.
constexpr uint32_t kEntryObjectInherit = 0x01;
constexpr uint32_t kEntryContainerInherit = 0x02;
constexpr uint32_t kEntryInheritOnly = 0x08;
constexpr uint32_t kEntryInherited = 0x10;

struct AccessEntry {
  std::string sid;   // "S-1-5-32-545"
  std::string name;  // "BUILTIN\Users"; empty when it cannot be looked up
  bool allow = true;
  uint32_t mask = 0;
  uint32_t flags = 0;
};

struct AccessDescriptor {
  bool hasList = true;  // false: a null access list, which lets everyone do everything
  std::vector<AccessEntry> entries;
  std::string ownerSid;  // empty: not known
  std::string ownerName;
};

// A principal outside SYSTEM, Administrators and TrustedInstaller that may change the
// object: by rights granted in the list, or by being its owner (who may rewrite the list).
struct AccessGrant {
  std::string sid;
  std::string name;
  uint32_t rights = 0;     // the changing rights granted, generic ones mapped
  bool owner = false;      // the grant is ownership, |rights| is 0
  bool inherited = false;  // some of |rights| come from an inherited entry
};

// SYSTEM, Administrators and TrustedInstaller.
bool IsTrustedPrincipal(const std::string& sid);

// |mask| with its generic bits replaced by the rights they stand for on |kind|.
uint32_t MapGenericRights(uint32_t mask, SecuredKind kind);

// The rights that change code or configuration held in an object of |kind|.
uint32_t ChangingRights(SecuredKind kind);

// Every untrusted principal that may change the object, in the order of the list, the
// owner first. Entries are taken in order, so a deny before an allow holds; a deny counts
// for its own principal and, to Everyone, for all (group membership is not known here,
// so a deny to a group is not credited to its members). Inherit-only entries and those to
// CREATOR OWNER or CREATOR GROUP give nothing on the object itself.
std::vector<AccessGrant> UntrustedChangeGrants(const AccessDescriptor& descriptor,
                                               SecuredKind kind);

// "write, append, delete", in the words of |kind|'s rights.
std::string RightNames(uint32_t rights, SecuredKind kind);

// How the principal is shown: "BUILTIN\Users (S-1-5-32-545)", or the SID alone.
std::string PrincipalText(const std::string& sid, const std::string& name);

#endif  // ZANDREL_CHECK_ACCESS_RULE_H_
