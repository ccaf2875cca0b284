#include "ctl/setting_values.h"

#include <gtest/gtest.h>

#include <cstring>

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

TEST(SettingValuesTest, SecretsAreLeftOutOfParameters) {
  EXPECT_EQ("-Xmx1g\t-username\tadmin\t-password\t<secret>\t-Dk=v",
            WithoutSecrets("-Xmx1g\t-username\tadmin\t-password\ts3cr3t\t-Dk=v"));
  EXPECT_EQ("-password\t\t<secret>", WithoutSecrets("-password\t\tx"));
  EXPECT_EQ("-Dpassword=x", WithoutSecrets("-Dpassword=x"));
}

TEST(SettingValuesTest, JsonStringsAreEscaped) {
  EXPECT_EQ("\"a\\\"b\\\\c\\td\\u0001\"", JsonString("a\"b\\c\td\x01"));
}

}  // namespace
