#include "ctl/setting_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

namespace {

StoredBytes Stored(uint32_t type, const char* data, size_t size) {
  StoredBytes stored;
  stored.present = true;
  stored.type = type;
  stored.data = data;
  stored.size = size;
  return stored;
}

TEST(SettingValuesTest, NamesAreFoundWhateverTheirCaseAndMistypedOnesGetTheNearest) {
  ASSERT_NE(nullptr, FindSettingRow("restartdelay"));
  EXPECT_STREQ("RestartDelay", FindSettingRow("restartdelay")->name);
  EXPECT_EQ(nullptr, FindSettingRow("RestartDelai"));
  std::vector<std::string> nearest = NearestSettingNames("RestartDelai");
  ASSERT_FALSE(nearest.empty());
  EXPECT_EQ("RestartDelay", nearest[0]);
  EXPECT_TRUE(NearestSettingNames("Xyzzyq").empty());
  for (const std::string& name : NearestSettingNames("CurrentOverwriteLo")) {
    EXPECT_NE("CurrentOverwriteLog", name) << "the wrapper's state is no setting to suggest";
  }
}

TEST(SettingValuesTest, SetStoresTheRowsTypeOrRefusesWithWhatItAccepts) {
  struct Case {
    const char* name;
    const char* typed;
    bool accepted;
    uint32_t type;
    const char* text;  // the text stored, or a part of the refusal
  } cases[] = {
      {"RestartDelay", "60", true, kRegDwordType, "60"},
      {"StartTimeout", "060", true, kRegSzType, "60"},
      {"StartTimeout", "59", false, 0, "Error: start timeout must be at least 60 seconds"},
      {"LogFileRotationLimit", "200", true, kRegSzType, "200"},
      {"LogFileRotationLimit", "199", false, 0, "at least 200"},
      {"LogFileSize", "90abc", false, 0, "\"90abc\" is not a whole number of kilobytes"},
      {"RestartDelay", "-1", false, 0, "RestartDelay: "},
      {"RestartDelay", "4294967296", false, 0, "up to 4294967295"},
      {"StopTimeout", "2147484", false, 0, "from 60 to 2147483"},
      {"HealthCheckTimeout", "0", false, 0, "from 1 to"},
      {"NoRestart", "1", true, kRegDwordType, "1"},
      {"NoRestart", "2", false, 0, "0 or 1"},
      {"Parameters", "-Xmx64m\t-Dk=v", true, kRegSzType, "-Xmx64m\t-Dk=v"},
      {"HealthCheckPath", "/health", true, kRegSzType, "/health"},
      {"HealthCheckPath", "no slash", false, 0, "request path"},
      {"CurrentOverwriteLog", "3", false, 0, "the wrapper's own state"},
      // The rows of the server's environment and lifecycle, as the wrapper reads them.
      {"ProcessPriority", "below_normal", true, kRegSzType, "below_normal"},
      {"ProcessPriority", "realtime", false, 0, "idle, below_normal, normal, above_normal, high"},
      {"LogDirectory", "D:\\logs", true, kRegSzType, "D:\\logs"},
      {"LogDirectory", "logs2", false, 0, "not an absolute directory"},
      {"PreStartCommand", "check.cmd -a", true, kRegSzType, "check.cmd -a"},
      {"PreStartCommand", " ", false, 0, "a command line"},
      {"HookTimeout", "0", false, 0, "from 1 to"},
      {"LogCombined", "1", true, kRegDwordType, "1"},
  };
  for (const Case& c : cases) {
    SettingData data;
    std::string refusal;
    bool accepted = PrepareSettingData(*FindSettingRow(c.name), c.typed, &data, &refusal);
    EXPECT_EQ(c.accepted, accepted) << c.name << " " << c.typed << ": " << refusal;
    if (accepted) {
      EXPECT_EQ(c.type, data.type) << c.name;
      EXPECT_EQ(c.text, data.text) << c.name;
    } else {
      EXPECT_NE(std::string::npos, refusal.find(c.text)) << refusal;
      EXPECT_EQ(0u, refusal.find(FindSettingRow(c.name)->name)) << "names the setting: " << refusal;
    }
  }
}

TEST(SettingValuesTest, AStoredValueIsShownAsTheWrapperReadsIt) {
  const char dword[4] = {60, 0, 0, 0};
  SettingView asDword = ViewSetting(*FindSettingRow("RestartDelay"), Stored(kRegDwordType, dword, 4));
  EXPECT_EQ("60", asDword.applied);
  EXPECT_EQ(" s", asDword.unit);
  EXPECT_EQ("REG_DWORD", asDword.storedType);
  EXPECT_FALSE(asDword.differs);
  // What reg add stores without /t: the decimal text is read as the number it says, and
  // show suggests storing the row's own type.
  SettingView asText = ViewSetting(*FindSettingRow("RestartDelay"), Stored(kRegSzType, "60", 3));
  EXPECT_EQ("60", asText.applied);
  EXPECT_TRUE(asText.differs);
  EXPECT_NE(std::string::npos, asText.note.find("stored REG_SZ \"60\" is read as 60 s"));
  SettingView notDecimal =
      ViewSetting(*FindSettingRow("RestartDelay"), Stored(kRegSzType, "60s", 4));
  EXPECT_EQ("0", notDecimal.applied);
  EXPECT_TRUE(notDecimal.differs);
  SettingView missing = ViewSetting(*FindSettingRow("StartTimeout"), StoredBytes());
  EXPECT_EQ("240", missing.applied);
  EXPECT_FALSE(missing.stored);
  EXPECT_EQ("at each service start", missing.timing);
  SettingView tooSmall = ViewSetting(*FindSettingRow("StartTimeout"), Stored(kRegSzType, "0", 2));
  EXPECT_EQ("240", tooSmall.applied);
  EXPECT_TRUE(tooSmall.differs);
}

// Strings with a zero between each two, as a REG_MULTI_SZ row takes them.
std::string Joined(std::initializer_list<const char*> strings) {
  std::string text;
  bool first = true;
  for (const char* part : strings) {
    if (!first) text += '\0';
    text += part;
    first = false;
  }
  return text;
}

// A REG_MULTI_SZ row takes its strings with a zero between each two, checked string by
// string as the wrapper reads them.
TEST(SettingValuesTest, MultiStringRowsAreCheckedStringByString) {
  const std::string environment = Joined({"FOO=bar", "PATH=C:\\x;%PATH%", "TMP="});
  SettingData data;
  std::string refusal;
  ASSERT_TRUE(PrepareSettingData(*FindSettingRow("ServerEnvironment"), environment, &data, &refusal))
      << refusal;
  EXPECT_EQ(kRegMultiSzType, data.type);
  EXPECT_EQ(environment, data.text);
  EXPECT_FALSE(PrepareSettingData(*FindSettingRow("ServerEnvironment"),
                                  Joined({"FOO=bar", "nothing"}), &data, &refusal));
  EXPECT_NE(std::string::npos, refusal.find("\"nothing\" is not NAME=value")) << refusal;
  EXPECT_TRUE(PrepareSettingData(*FindSettingRow("ExitActions"),
                                 Joined({"0=stop", "42=fail", "default=restart"}), &data, &refusal))
      << refusal;
  EXPECT_FALSE(PrepareSettingData(*FindSettingRow("ExitActions"), "42=reboot", &data, &refusal));
  EXPECT_EQ(0u, refusal.find("ExitActions: \"42=reboot\"")) << refusal;
  // Shown as stored, and a REG_SZ counts as one string.
  std::string multi = Joined({"FOO=bar", "API_TOKEN=s3cret", "", ""});
  SettingView view = ViewSetting(*FindSettingRow("ServerEnvironment"),
                                 Stored(kRegMultiSzType, multi.data(), multi.size()));
  EXPECT_EQ(Joined({"FOO=bar", "API_TOKEN=s3cret"}), view.applied);
  EXPECT_FALSE(view.differs);
  EXPECT_EQ(Joined({"FOO=bar", "API_TOKEN=<secret>"}), WithoutSecretVariables(view.applied));
  EXPECT_EQ("FOO=bar", ViewSetting(*FindSettingRow("ServerEnvironment"),
                                   Stored(kRegSzType, "FOO=bar", 8)).applied);
  const char dword[4] = {1, 0, 0, 0};
  EXPECT_TRUE(ViewSetting(*FindSettingRow("ServerEnvironment"), Stored(kRegDwordType, dword, 4))
                  .differs);
}

TEST(SettingValuesTest, SecretsAreLeftOutOfParameters) {
  EXPECT_EQ("-Xmx1g\t-username\tadmin\t-password\t<secret>\t-Dk=v",
            WithoutSecrets("-Xmx1g\t-username\tadmin\t-password\ts3cr3t\t-Dk=v"));
  EXPECT_EQ("-password\t\t<secret>", WithoutSecrets("-password\t\tx"));
  EXPECT_EQ("-Dpassword=x", WithoutSecrets("-Dpassword=x"));
}

TEST(SettingValuesTest, ShowAndExportLeaveTheSecretsOfTheirRowsOut) {
  const ServiceValue& parameters = ServiceValueRow(ServiceValueId::kParameters);
  const ServiceValue& environment = ServiceValueRow(ServiceValueId::kServerEnvironment);
  const ServiceValue& healthPath = ServiceValueRow(ServiceValueId::kHealthCheckPath);
  EXPECT_EQ("-Xmx1g\t-password\t<secret>", WithoutRowSecrets(parameters, "-Xmx1g\t-password\tpw"));
  EXPECT_EQ(std::string("FOO=bar\0API_TOKEN=<secret>", 27),
            WithoutRowSecrets(environment, std::string("FOO=bar\0API_TOKEN=t0k", 22)));
  EXPECT_EQ("/x?password=pw", WithoutRowSecrets(healthPath, "/x?password=pw"));
  // What show --json prints of a masked view holds no secret.
  SettingView view = ViewSetting(parameters, StoredBytes());
  view.applied = WithoutRowSecrets(parameters, "-password\tpw");
  EXPECT_EQ(std::string::npos, SettingJson(view).find("pw")) << SettingJson(view);
}

TEST(SettingValuesTest, JsonStringsAreEscaped) {
  EXPECT_EQ("\"a\\\"b\\\\c\\td\\u0001\"", JsonString("a\"b\\c\td\x01"));
}

}  // namespace
