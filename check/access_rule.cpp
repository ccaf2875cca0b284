/*
 * Works out which principals can change an object, from its owner and its access list, and puts
 * the answer into words. UntrustedChangeGrants walks the list and hands the first allow entry of
 * each principal it has to judge to GrantOf, which reads the whole list again for that principal.
 * There MapGenericRights turns generic bits into the kind's own, and ChangingRights picks out the
 * ones that count. RightNames and PrincipalText word the result for display. Nothing is kept
 * between calls, and the order of the entries affects the outcome.
 */
#include "check/access_rule.h"

namespace {

constexpr uint32_t kDelete = 0x00010000;
constexpr uint32_t kWriteDac = 0x00040000;
constexpr uint32_t kWriteOwner = 0x00080000;
constexpr uint32_t kGenericAll = 0x10000000;
constexpr uint32_t kGenericExecute = 0x20000000;
constexpr uint32_t kGenericWrite = 0x40000000;
constexpr uint32_t kGenericRead = 0x80000000;
// The object-specific bits that change code or configuration: write data (add file),
// append (add subdirectory), delete child; Set Value, Create Subkey; change config.
constexpr uint32_t kWriteData = 0x0002;
constexpr uint32_t kAppendData = 0x0004;
constexpr uint32_t kDeleteChild = 0x0040;

const char kEveryone[] = "S-1-1-0";
const char kCreatorOwner[] = "S-1-3-0";
const char kCreatorGroup[] = "S-1-3-1";

// The standard mappings: FILE_GENERIC_*, KEY_*, SERVICE_* (read, write, execute, all).
struct GenericMapping {
  uint32_t read, write, execute, all;
};

// A kind without a case here ends at the last return and is mapped as a service, so a new
// SecuredKind needs its own case.
GenericMapping MappingOf(SecuredKind kind) {
  switch (kind) {
    case SecuredKind::kFile:
    case SecuredKind::kDirectory:
      return {0x120089, 0x120116, 0x1200a0, 0x1f01ff};
    case SecuredKind::kRegistryKey:
      return {0x20019, 0x20006, 0x20019, 0xf003f};
    case SecuredKind::kService:
      break;
  }
  return {0x2008d, 0x20002, 0x20170, 0xf01ff};
}

// An entry that gives nothing on the object itself: it only passes on to children, or
// names whoever creates a child.
bool AppliesToObject(const AccessEntry& entry) {
  // The other inheritance flags do not matter: flags 0x11 (inherited, object inherit) still apply
  // to the object, 0x0b (with inherit-only) do not.
  return (entry.flags & kEntryInheritOnly) == 0 && entry.sid != kCreatorOwner &&
         entry.sid != kCreatorGroup;
}

// The changing rights |sid| holds after the list is read in order.
AccessGrant GrantOf(const AccessDescriptor& descriptor, SecuredKind kind, const AccessEntry& who) {
  AccessGrant grant{who.sid, who.name, 0, false, false};
  uint32_t granted = 0;
  uint32_t denied = 0;
  uint32_t changing = ChangingRights(kind);
  for (const AccessEntry& entry : descriptor.entries) {
    if (!AppliesToObject(entry)) continue;
    uint32_t rights = MapGenericRights(entry.mask, kind);
    if (!entry.allow && (entry.sid == who.sid || entry.sid == kEveryone)) {
      // Rights already granted are left out, so a later deny takes nothing back and the two sets
      // never overlap.
      denied |= rights & ~granted;
    } else if (entry.allow && entry.sid == who.sid) {
      // On a file, a deny of 0x2 followed by an allow of 0x1f01ff adds 0x1f01fd: write is lost,
      // append and the rest stay.
      uint32_t added = rights & ~denied & ~granted;
      granted |= added;
      // An inherited entry that only repeats rights given earlier adds nothing and leaves the flag
      // as it was.
      if ((added & changing) != 0 && (entry.flags & kEntryInherited) != 0) grant.inherited = true;
    }
  }
  // Reading rights drop out here, so a principal that may only read ends with 0 and the caller
  // lists no grant for it.
  grant.rights = granted & changing;
  return grant;
}

}  // namespace

bool IsTrustedPrincipal(const std::string& sid) {
  // The whole text is compared, so the SID must come in its usual S-1-... string form.
  return sid == "S-1-5-18" || sid == "S-1-5-32-544" ||
         sid == "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
}

// Without this mapping an allow of 0x40000000 would share no bit with ChangingRights; on a
// registry key it becomes 0x20006, whose 0x2 and 0x4 count.
uint32_t MapGenericRights(uint32_t mask, SecuredKind kind) {
  GenericMapping mapping = MappingOf(kind);
  uint32_t mapped = mask & ~(kGenericAll | kGenericExecute | kGenericWrite | kGenericRead);
  if (mask & kGenericRead) mapped |= mapping.read;
  if (mask & kGenericWrite) mapped |= mapping.write;
  if (mask & kGenericExecute) mapped |= mapping.execute;
  if (mask & kGenericAll) mapped |= mapping.all;
  return mapped;
}

uint32_t ChangingRights(SecuredKind kind) {
  switch (kind) {
    case SecuredKind::kFile:
    case SecuredKind::kRegistryKey:
      return kWriteData | kAppendData | kDelete | kWriteDac | kWriteOwner;
    case SecuredKind::kDirectory:
      return kWriteData | kAppendData | kDeleteChild | kDelete | kWriteDac | kWriteOwner;
    case SecuredKind::kService:
      break;
  }
  // On a service bit 0x4 only queries the status, so kAppendData is left out.
  return kWriteData | kWriteDac | kWriteOwner;
}

std::vector<AccessGrant> UntrustedChangeGrants(const AccessDescriptor& descriptor,
                                               SecuredKind kind) {
  std::vector<AccessGrant> grants;
  if (!descriptor.ownerSid.empty() && !IsTrustedPrincipal(descriptor.ownerSid)) {
    // Ownership is a grant of its own with no rights, so an owner who also has an allow entry can
    // appear twice.
    grants.push_back({descriptor.ownerSid, descriptor.ownerName, 0, true, false});
  }
  if (!descriptor.hasList) {
    grants.push_back({kEveryone, "Everyone", ChangingRights(kind), false, false});
    return grants;
  }
  std::vector<std::string> seen;
  for (const AccessEntry& entry : descriptor.entries) {
    if (!entry.allow || !AppliesToObject(entry) || IsTrustedPrincipal(entry.sid)) continue;
    bool known = false;
    for (const std::string& sid : seen) known = known || sid == entry.sid;
    if (known) continue;
    // Noted before the grant is judged, since GrantOf already takes in the principal's later
    // entries, even when the result is 0.
    seen.push_back(entry.sid);
    AccessGrant grant = GrantOf(descriptor, kind, entry);
    if (grant.rights != 0) grants.push_back(grant);
  }
  return grants;
}

std::string RightNames(uint32_t rights, SecuredKind kind) {
  struct Name {
    uint32_t bit;
    const char* name;
  };
  const bool directory = kind == SecuredKind::kDirectory;
  const Name file[] = {{kWriteData, directory ? "add file" : "write"},
                       {kAppendData, directory ? "add subdirectory" : "append"},
                       {kDeleteChild, "delete child"}};
  const Name key[] = {{kWriteData, "Set Value"}, {kAppendData, "Create Subkey"}};
  const Name service[] = {{kWriteData, "SERVICE_CHANGE_CONFIG"}};
  const Name common[] = {{kDelete, "delete"}, {kWriteDac, "WRITE_DAC"}, {kWriteOwner, "WRITE_OWNER"}};
  std::string text;
  auto add = [&](const Name* names, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      if ((rights & names[i].bit) == 0) continue;
      if (kind == SecuredKind::kService && names[i].bit == kDelete) continue;
      text += (text.empty() ? "" : ", ") + std::string(names[i].name);
    }
  };
  if (kind == SecuredKind::kRegistryKey) {
    add(key, 2);
  } else if (kind == SecuredKind::kService) {
    add(service, 1);
  } else {
    // A file stops after two names, so bit 0x40 is worded only for a directory.
    add(file, directory ? 3 : 2);
  }
  add(common, 3);
  return text;
}

std::string PrincipalText(const std::string& sid, const std::string& name) {
  return name.empty() ? sid : name + " (" + sid + ")";
}
