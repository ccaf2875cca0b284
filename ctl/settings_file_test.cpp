/*
 * Checks the export text, its way back through the parser and the refusals. The views are built by
 * hand, formatted, and then either searched for whole lines or parsed again and compared with the
 * values that went in. The setting names have to be real ones, as both functions look them up in
 * the setting rows.
 */
#include "ctl/settings_file.h"

#include <gtest/gtest.h>

namespace {

// The stored type is REG_DWORD for text settings too, which does no harm here because
// FormatSettingsFile does not read it. |applied| is a C string, so a value with a NUL in it has to
// be assigned afterwards.
SettingView View(const char* name, bool stored, const char* applied) {
  SettingView view;
  view.name = name;
  view.stored = stored;
  view.storedType = stored ? "REG_DWORD" : "";
  view.applied = applied;
  return view;
}

TEST(SettingsFileTest, ExportWritesStoredValuesAndTheDefaultsAsComments) {
  std::string text = FormatSettingsFile(
      "Zq", {View("RestartDelay", true, "60"), View("StartTimeout", false, "240"),
             View("Parameters", true, "-Xmx1g\t-password\tpw\t-Dp=C:\\x")},
      false);
  // The line breaks on both sides make the search match a whole line, which also proves that no "#
  // " stands before the name.
  EXPECT_NE(std::string::npos, text.find("\nRestartDelay = 60\n"));
  EXPECT_NE(std::string::npos, text.find("\n# StartTimeout = 240\n"));
  // In the file each tab is the two characters \t and the single backslash of C:\x is doubled;
  // only the argument after -password is replaced.
  EXPECT_NE(std::string::npos, text.find("\nParameters = -Xmx1g\\t-password\\t<secret>\\t-Dp=C:\\\\x\n"));
  std::string withSecrets =
      FormatSettingsFile("Zq", {View("Parameters", true, "-password\tpw")}, true);
  EXPECT_NE(std::string::npos, withSecrets.find("\nParameters = -password\\tpw\n"));
}

TEST(SettingsFileTest, AnExportedFileImportsToTheSameValues) {
  std::string text = FormatSettingsFile(
      "Zq", {View("RestartDelay", true, "60"), View("StartTimeout", true, "300"),
             View("Parameters", true, "-Xmx1g\t-Dp=C:\\x")},
      true);
  std::vector<ImportedSetting> settings;
  std::vector<std::string> errors;
  // The message is evaluated only when the assertion fails, and a false result means errors has a
  // first entry.
  ASSERT_TRUE(ParseSettingsFile(text, &settings, &errors)) << errors[0];
  ASSERT_EQ(3u, settings.size());
  EXPECT_EQ(kRegDwordType, settings[0].data.type);
  EXPECT_EQ(60u, settings[0].data.number);
  // StartTimeout comes back as REG_SZ although its view said REG_DWORD: the type is chosen during
  // import, not carried in the file.
  EXPECT_EQ(kRegSzType, settings[1].data.type);
  EXPECT_EQ("300", settings[1].data.text);
  EXPECT_EQ("-Xmx1g\t-Dp=C:\\x", settings[2].data.text);
}

// The strings of a REG_MULTI_SZ are written with \0 between them, secrets left out.
TEST(SettingsFileTest, MultiStringsRoundTripAndTheirSecretsAreLeftOut) {
  // The NULs are added one at a time because a literal converted to std::string would end at the
  // first of them.
  std::string strings = "FOO=bar";
  strings += '\0';
  strings += "PATH=C:\\x;%PATH%";
  strings += '\0';
  strings += "DB_PASSWORD=pw";
  SettingView environment = View("ServerEnvironment", true, "");
  environment.applied = strings;
  std::string text = FormatSettingsFile("Zq", {environment}, false);
  EXPECT_NE(std::string::npos,
            text.find("\nServerEnvironment = FOO=bar\\0PATH=C:\\\\x;%PATH%\\0DB_PASSWORD=<secret>\n"))
      << text;
  // Exported with secrets, since the parser would refuse the placeholder that the first export
  // holds.
  std::string whole = FormatSettingsFile("Zq", {environment}, true);
  std::vector<ImportedSetting> settings;
  std::vector<std::string> errors;
  ASSERT_TRUE(ParseSettingsFile(whole, &settings, &errors)) << errors[0];
  ASSERT_EQ(1u, settings.size());
  EXPECT_EQ(kRegMultiSzType, settings[0].data.type);
  EXPECT_EQ(strings, settings[0].data.text);
}

// Each text has exactly one wrong line, and |error| is a piece of the message expected for it. The
// first case has a valid line before the bad one, which shows that the good setting is not handed
// over either. In the fourth, the message uses the row's spelling, RestartDelay, not the typed
// one.
TEST(SettingsFileTest, OneBadLineRefusesTheWholeFile) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"RestartDelay = 60\nLogFileRotationLimit = 150\n", "line 2: LogFileRotationLimit"},
      {"RestartDelai = 60\n", "line 1: no setting RestartDelai; did you mean RestartDelay"},
      {"RestartDelay 60\n", "line 1: not \"Name = value\""},
      {"RestartDelay = 1\nrestartdelay = 2\n", "line 2: RestartDelay is given twice"},
      {"CurrentOverwriteLog = 2\n", "line 1: no setting CurrentOverwriteLog"},
      {"Parameters = -password\\t<secret>\n", "--include-secrets"},
      {"ServerEnvironment = FOO=bar\\0DB_PASSWORD=<secret>\n", "--include-secrets"},
      {"ServerEnvironment = FOO=bar\\0nothing\n", "is not NAME=value"},
  };
  for (const Case& c : cases) {
    std::vector<ImportedSetting> settings;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseSettingsFile(c.text, &settings, &errors)) << c.text;
    EXPECT_TRUE(settings.empty());
    ASSERT_EQ(1u, errors.size()) << c.text;
    EXPECT_NE(std::string::npos, errors[0].find(c.error)) << errors[0];
  }
  std::vector<ImportedSetting> settings;
  std::vector<std::string> errors;
  // Comment, blank line, indentation and CRLF ends are all accepted, leaving one setting.
  EXPECT_TRUE(ParseSettingsFile("# a comment\r\n\r\n  RestartLimit = 5  \r\n", &settings, &errors));
  ASSERT_EQ(1u, settings.size());
  EXPECT_EQ(5u, settings[0].data.number);
}

}  // namespace
