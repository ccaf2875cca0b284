#include "ctl/install_options.h"

#include <gtest/gtest.h>

namespace {

TEST(InstallOptionsTest, Accounts) {
  struct Case {
    const char* text;
    bool accepted;
    AccountKind kind;
    const char* objectName;
    bool password;
  } cases[] = {
      {"", true, AccountKind::kVirtual, "NT SERVICE\\Zq", false},
      {"virtual", true, AccountKind::kVirtual, "NT SERVICE\\Zq", false},
      {"LocalSystem", true, AccountKind::kLocalSystem, "", false},
      {"localservice", true, AccountKind::kLocalService, "NT AUTHORITY\\LocalService", false},
      {"NetworkService", true, AccountKind::kNetworkService, "NT AUTHORITY\\NetworkService", false},
      {"CORP\\zandrel$", true, AccountKind::kManaged, "CORP\\zandrel$", false},
      {"CORP\\ops", true, AccountKind::kUser, "CORP\\ops", true},
      {"ops@corp.example", true, AccountKind::kUser, "ops@corp.example", true},
      {"ops", false, AccountKind::kVirtual, "", false},
      {"\\ops", false, AccountKind::kVirtual, "", false},
  };
  for (const Case& c : cases) {
    ServiceAccount account;
    std::string refusal;
    EXPECT_EQ(c.accepted, ParseServiceAccount(c.text, "Zq", &account, &refusal)) << c.text;
    if (!c.accepted) {
      EXPECT_EQ(0u, refusal.find("--account: ")) << refusal;
      continue;
    }
    EXPECT_EQ(c.kind, account.kind) << c.text;
    EXPECT_EQ(c.objectName, account.objectName) << c.text;
    EXPECT_EQ(c.password, account.needsPassword) << c.text;
    EXPECT_EQ(c.kind != AccountKind::kLocalSystem, account.leastPrivilege) << c.text;
  }
}

TEST(InstallOptionsTest, StartTypes) {
  struct Case {
    const char* text;
    bool accepted;
    uint32_t type;
    bool delayed;
  } cases[] = {{"", true, 2, false},      {"auto", true, 2, false},  {"Delayed", true, 2, true},
               {"manual", true, 3, false}, {"disabled", true, 4, false}, {"boot", false, 0, false}};
  for (const Case& c : cases) {
    StartType type;
    std::string refusal;
    EXPECT_EQ(c.accepted, ParseStartType(c.text, &type, &refusal)) << c.text;
    if (c.accepted) {
      EXPECT_EQ(c.type, type.managerType) << c.text;
      EXPECT_EQ(c.delayed, type.delayed) << c.text;
    }
  }
}

TEST(InstallOptionsTest, DependenciesAndRecovery) {
  std::string list;
  std::string refusal;
  ASSERT_TRUE(ParseDependencies("Tcpip,Dnscache", &list, &refusal));
  EXPECT_EQ(std::string("Tcpip\0Dnscache\0\0", 16), list);
  EXPECT_TRUE(ParseDependencies("", &list, &refusal));
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(ParseDependencies("Tcpip,,X", &list, &refusal));
  EXPECT_FALSE(ParseDependencies("Tcpip,", &list, &refusal));

  std::vector<RecoveryAction> actions;
  ASSERT_TRUE(ParseRecovery("restart/60000,none/0", &actions, &refusal));
  ASSERT_EQ(2u, actions.size());
  EXPECT_EQ(RecoveryType::kRestart, actions[0].type);
  EXPECT_EQ(60000u, actions[0].delayMs);
  EXPECT_EQ(RecoveryType::kNone, actions[1].type);
  for (const char* bad : {"restart", "restart/x", "run/5", "restart/1,", "a/1,a/1,a/1"}) {
    EXPECT_FALSE(ParseRecovery(bad, &actions, &refusal)) << bad;
    EXPECT_EQ(0u, refusal.find("--recovery: ")) << refusal;
  }
  uint32_t seconds = 0;
  EXPECT_TRUE(ParseResetSeconds("", &seconds, &refusal));
  EXPECT_EQ(86400u, seconds);
  EXPECT_FALSE(ParseResetSeconds("1d", &seconds, &refusal));
}

}  // namespace
