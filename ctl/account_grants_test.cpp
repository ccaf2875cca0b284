// The accounts' SIDs as the grants name them; a virtual account's is computed, and must be
// the one Windows gives it (TrustedInstaller's is well known).
#include "ctl/account_grants.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

namespace {

TEST(AccountGrantsTest, SidsOfTheAccounts) {
  struct Case {
    const char* account;
    const char* sid;
  } cases[] = {
      {"NT SERVICE\\TrustedInstaller",
       "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"},
      {"nt service\\trustedinstaller",
       "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"},
      {"NT AUTHORITY\\LocalService", "S-1-5-19"},
      {"NT AUTHORITY\\NetworkService", "S-1-5-20"},
  };
  for (const Case& c : cases) {
    std::string sid;
    std::string reason;
    ASSERT_TRUE(AccountSid(c.account, &sid, &reason)) << c.account << ": " << reason;
    EXPECT_EQ(c.sid, sid) << c.account;
  }
}

}  // namespace

namespace {

// What Wine does with the log-on right, for the record (it keeps no rights to read back).
TEST(AccountGrantsTest, TheLogOnRightForTheRunningUser) {
  char user[256];
  DWORD size = sizeof user;
  ASSERT_TRUE(GetUserNameA(user, &size));
  std::string reason;
  bool granted = GrantServiceLogonRight(user, &reason);
  printf("log on as a service for %s: %s\n", user, granted ? "granted" : reason.c_str());
  EXPECT_TRUE(granted || reason.rfind("LsaAddAccountRights: ", 0) == 0 ||
              reason.rfind("LookupAccountName: ", 0) == 0)
      << reason;
}

}  // namespace
