/*
 * Checks the access rule with a table of small access lists, each paired with the exact lines it
 * should produce. Allow and Deny build the entries, the loop at the end of the first test puts
 * them into an AccessDescriptor, and Judged runs UntrustedChangeGrants and turns each grant into
 * text through RightNames. One row therefore covers the order of entries, the mapping of generic
 * bits and the wording together. A second, shorter test covers how a principal is shown.
 */
#include "check/access_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char kUsers[] = "S-1-5-32-545";
const char kAuthenticated[] = "S-1-5-11";
const char kEveryone[] = "S-1-1-0";
const char kSystem[] = "S-1-5-18";
const char kAdministrators[] = "S-1-5-32-544";
const char kTrustedInstaller[] = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
const char kCreatorOwner[] = "S-1-3-0";
const char kUser[] = "S-1-5-21-1-2-3-1001";

constexpr uint32_t kFullFile = 0x1f01ff;
// Holds 0x2, 0x4 and delete (0x10000) but not 0x40, WRITE_DAC or WRITE_OWNER, which is why the
// directory row that uses it expects no "delete child".
constexpr uint32_t kModifyFile = 0x1301bf;
// Shares no bit with the changing rights of a file, so an allow of it must give no grant.
constexpr uint32_t kReadExecuteFile = 0x1200a9;
constexpr uint32_t kGenericAll = 0x10000000;
constexpr uint32_t kGenericWrite = 0x40000000;
constexpr uint32_t kGenericRead = 0x80000000;
// Of these three flags it is kEntryInheritOnly that makes the rule skip the entry; the other two
// alone would leave it in force.
constexpr uint32_t kInheritOnly = kEntryObjectInherit | kEntryContainerInherit | kEntryInheritOnly;

// The name stays empty because Judged prints SIDs only. The values follow the field order of
// AccessEntry, so reordering that struct would break both helpers.
AccessEntry Allow(const char* sid, uint32_t mask, uint32_t flags = 0) {
  return {sid, "", true, mask, flags};
}
AccessEntry Deny(const char* sid, uint32_t mask, uint32_t flags = 0) {
  return {sid, "", false, mask, flags};
}

// Each grant as "<sid> <rights>", "<sid> owner", with " inherited" when it is.
std::vector<std::string> Judged(const AccessDescriptor& descriptor, SecuredKind kind) {
  std::vector<std::string> shown;
  for (const AccessGrant& grant : UntrustedChangeGrants(descriptor, kind)) {
    // An owner grant carries rights 0, for which RightNames gives an empty text, so the word
    // "owner" stands in its place.
    shown.push_back(grant.sid + " " + (grant.owner ? "owner" : RightNames(grant.rights, kind)) +
                    (grant.inherited ? " inherited" : ""));
  }
  return shown;
}

TEST(AccessRuleTest, FindsWhoElseMayChangeTheObject) {
  // Administrators also serve as the default owner below, so a row that names no owner expects no
  // owner line.
  const AccessEntry trusted[] = {Allow(kSystem, kFullFile), Allow(kAdministrators, kFullFile),
                                 Allow(kTrustedInstaller, kFullFile)};
  // The two last fields have defaults, so a row gives them only when it is about the owner or a
  // null list. A row that sets hasList must spell out the owner too, as it comes first.
  struct Case {
    const char* name;
    SecuredKind kind;
    std::vector<AccessEntry> entries;
    std::vector<std::string> expected;
    std::string owner = kAdministrators;
    bool hasList = true;
  };
  // Some rows rest on bit arithmetic. The deny to Everyone maps to 0x1f0116, which leaves 0xe9 of
  // the full mask 0x1f01ff, and none of that changes a file. The start and stop mask 0x20170
  // contains 0x40, which counts as delete child on a directory alone. In the last row the two
  // Users entries, 0x2 and 0x4, merge into one line at the place of the first. An empty list
  // yields nothing, while a null list yields every changing right for Everyone.
  const Case cases[] = {
      {"only the system's principals", SecuredKind::kDirectory,
       {trusted[0], trusted[1], trusted[2]}, {}},
      {"Users may modify", SecuredKind::kFile,
       {trusted[0], Allow(kUsers, kModifyFile)},
       {std::string(kUsers) + " write, append, delete"}},
      {"Users may read and run", SecuredKind::kFile, {Allow(kUsers, kReadExecuteFile)}, {}},
      {"inherited modify of Authenticated Users", SecuredKind::kDirectory,
       {Allow(kAuthenticated, kModifyFile, kEntryInherited | kEntryObjectInherit)},
       {std::string(kAuthenticated) + " add file, add subdirectory, delete inherited"}},
      {"an inherit-only entry", SecuredKind::kDirectory,
       {Allow(kUsers, kFullFile, kInheritOnly)}, {}},
      {"a deny before an allow", SecuredKind::kFile,
       {Deny(kUsers, 0x2), Allow(kUsers, kFullFile)},
       {std::string(kUsers) + " append, delete, WRITE_DAC, WRITE_OWNER"}},
      {"a deny to Everyone before an allow", SecuredKind::kFile,
       {Deny(kEveryone, kGenericWrite | 0xd0000), Allow(kUsers, kFullFile)}, {}},
      {"an allow before a deny stands", SecuredKind::kFile,
       {Allow(kUsers, kGenericWrite), Deny(kUsers, kGenericWrite)},
       {std::string(kUsers) + " write, append"}},
      {"a deny to a group is not credited to another", SecuredKind::kFile,
       {Deny(kUsers, kFullFile), Allow(kAuthenticated, 0x2)},
       {std::string(kAuthenticated) + " write"}},
      {"generic write on a file", SecuredKind::kFile, {Allow(kUsers, kGenericWrite)},
       {std::string(kUsers) + " write, append"}},
      {"generic write on a directory", SecuredKind::kDirectory, {Allow(kUsers, kGenericWrite)},
       {std::string(kUsers) + " add file, add subdirectory"}},
      {"generic all on a key", SecuredKind::kRegistryKey, {Allow(kUsers, kGenericAll)},
       {std::string(kUsers) + " Set Value, Create Subkey, delete, WRITE_DAC, WRITE_OWNER"}},
      {"generic write on a key", SecuredKind::kRegistryKey, {Allow(kUsers, kGenericWrite)},
       {std::string(kUsers) + " Set Value, Create Subkey"}},
      {"generic read on a key", SecuredKind::kRegistryKey, {Allow(kUsers, kGenericRead)}, {}},
      {"generic write on a service", SecuredKind::kService, {Allow(kUsers, kGenericWrite)},
       {std::string(kUsers) + " SERVICE_CHANGE_CONFIG"}},
      {"start and stop a service", SecuredKind::kService, {Allow(kUsers, 0x20170)}, {}},
      {"WRITE_DAC on a service", SecuredKind::kService, {Allow(kUsers, 0x40000)},
       {std::string(kUsers) + " WRITE_DAC"}},
      {"delete child on a directory", SecuredKind::kDirectory, {Allow(kUsers, 0x40)},
       {std::string(kUsers) + " delete child"}},
      {"the same bit on a file", SecuredKind::kFile, {Allow(kUsers, 0x40)}, {}},
      {"CREATOR OWNER", SecuredKind::kDirectory,
       {Allow(kCreatorOwner, kFullFile, kInheritOnly), Allow(kCreatorOwner, kFullFile)}, {}},
      {"an owner that is an ordinary user", SecuredKind::kDirectory,
       {trusted[0], trusted[1]}, {std::string(kUser) + " owner"}, kUser},
      {"owner and entry", SecuredKind::kFile, {Allow(kUser, kModifyFile)},
       {std::string(kUser) + " owner", std::string(kUser) + " write, append, delete"}, kUser},
      {"TrustedInstaller as owner", SecuredKind::kFile, {}, {}, kTrustedInstaller},
      {"an empty list", SecuredKind::kFile, {}, {}},
      {"an empty list owned by an ordinary user", SecuredKind::kFile, {},
       {std::string(kUser) + " owner"}, kUser},
      {"a null list", SecuredKind::kFile, {},
       {std::string(kEveryone) + " write, append, delete, WRITE_DAC, WRITE_OWNER"},
       kAdministrators, false},
      {"a null list on a key", SecuredKind::kRegistryKey, {},
       {std::string(kEveryone) + " Set Value, Create Subkey, delete, WRITE_DAC, WRITE_OWNER"},
       kSystem, false},
      {"one line per principal", SecuredKind::kFile,
       {Allow(kUsers, 0x2), Allow(kAuthenticated, 0x4), Allow(kUsers, 0x4)},
       {std::string(kUsers) + " write, append", std::string(kAuthenticated) + " append"}},
  };
  for (const Case& c : cases) {
    AccessDescriptor descriptor;
    descriptor.entries = c.entries;
    descriptor.ownerSid = c.owner;
    descriptor.hasList = c.hasList;
    // Whole vectors are compared, so a missing grant, an extra one or a different order fails the
    // row, and the row's name tells which one it was.
    EXPECT_EQ(c.expected, Judged(descriptor, c.kind)) << c.name;
  }
}

TEST(AccessRuleTest, ShowsAPrincipalByNameAndSid) {
  EXPECT_EQ("BUILTIN\\Users (S-1-5-32-545)", PrincipalText(kUsers, "BUILTIN\\Users"));
  // With no name the SID stands alone, without parentheses.
  EXPECT_EQ("S-1-5-21-1-2-3-1001", PrincipalText(kUser, ""));
}

}  // namespace
