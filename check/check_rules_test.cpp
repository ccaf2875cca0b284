/*
 * Tests the judgement functions by handing them plain values built in memory and comparing the
 * level, text and hint of the CheckLines that come back. Small helpers prepare the input: they lay
 * out registry bytes as Windows stores them, look up the description of a service value by name,
 * and fold the levels of a report into a short string. The larger tests are tables whose loop runs
 * one judgement per row. Expected texts are mostly fragments, so a change of wording in a rule has
 * to be matched here. The tests share no changing state and can run in any order.
 */
#include "check/check_rules.h"

#include <gtest/gtest.h>

namespace {

// Folds a report into one letter per line, so that a single comparison checks the number of lines,
// their levels and their order. The level's integer value is the index into "OWF", which needs
// kOk, kWarn and kFail to be 0, 1 and 2; reordering that enum would change the letters.
std::string Levels(const std::vector<CheckLine>& lines) {
  std::string levels;
  for (const CheckLine& line : lines) levels += "OWF"[static_cast<int>(line.level)];
  return levels;
}

// The shutdown port is reported before the HTTP port, though PortFacts holds them the other way
// round: http 0 with shutdown 8005 gives "OW", and http 8080 with shutdown 0 gives "WO". Port 0 is
// a warning, while 70000 and -1 are failures. Two equal ports are each fine alone, so 8080 twice
// gives "OO" and then an "F" for the clash.
TEST(CheckRulesTest, PortsAreJudgedOnePerLineWithTheClashLast) {
  struct Case {
    int http, shutdown;
    bool probed, httpTaken, shutdownTaken;
    const char* levels;  // shutdown port, HTTP port, then the clash line if any
    // Fragment looked for in FAIL lines; a WARN line is checked for its level and for having a
    // hint.
    const char* failing;
  } cases[] = {
      {8080, 8005, true, false, false, "OO", ""},
      {0, 8005, false, false, false, "OW", "zandrel.httpPort is 0"},
      {8080, 0, false, false, false, "WO", "zandrel.shutdownPort is 0"},
      {8080, 8080, false, false, false, "OOF", "are both 8080"},
      {70000, 8005, false, false, false, "OF", "70000 is out of range"},
      {8080, -1, false, false, false, "FO", "-1 is out of range"},
      {8080, 8005, true, true, false, "OF", "8080 is already in use"},
      // Taken ports count only when asked (not while the service itself holds them).
      {8080, 8005, false, true, true, "OO", ""},
  };
  for (const Case& c : cases) {
    // Filled by position, so the order of the fields in PortFacts matters: the three bools would
    // swap silently if that struct were rearranged.
    PortFacts facts{c.http, c.shutdown, c.probed, c.httpTaken, c.shutdownTaken};
    std::vector<CheckLine> lines = JudgePorts(facts);
    EXPECT_EQ(c.levels, Levels(lines)) << c.http << " " << c.shutdown;
    for (const CheckLine& line : lines) {
      if (line.level == CheckLevel::kOk) continue;
      EXPECT_FALSE(line.hint.empty());
      if (line.level == CheckLevel::kFail) {
        EXPECT_NE(std::string::npos, line.text.find(c.failing));
      }
    }
  }
}

// Finds the table entry by comparing the characters of the name, not the pointers. The result
// refers to an element of kServiceValues itself, so no copy is made and it stays valid after the
// return.
const ServiceValue& Value(const char* name) {
  for (size_t i = 0; i < kServiceValueCount; ++i) {
    if (std::string(kServiceValues[i].name) == name) return kServiceValues[i];
  }
  // A name that is not in the table gives the first entry, so a row with such a name would be
  // judged by that entry's rules.
  return kServiceValues[0];
}

// Type 1 is REG_SZ, and the terminating NUL is part of the stored bytes. Text("1") is therefore 2
// bytes long and 300 digits make 301, the sizes the expected messages name.
StoredValue Text(const std::string& text) { return {true, 1, text + std::string(1, '\0')}; }
// Type 4 is REG_DWORD. The explicit length of 4 keeps zero bytes: Dword(0) is four NULs, which a C
// string conversion would turn into an empty value.
StoredValue Dword(uint32_t value) {
  return {true, 4, std::string(reinterpret_cast<const char*>(&value), 4)};
}

// A number below its minimum is ignored with a warning that names what applies instead:
// StartTimeout 59 gives 240 s, LogFileSize 150 gives 200 KB. Rotation periods are counted from
// midnight, so 420 minutes fit three times into a day of 1440 (1260) and the last period is the
// remaining 180. A period of 2880 minutes is longer than a day, hence the warning that logs are
// rotated daily at midnight.
TEST(CheckRulesTest, StoredValuesAreReadAsTheWrapperReadsThem) {
  struct Case {
    const char* name;
    // Empty braces mean a value that does not exist, since present defaults to false. Rows that
    // need another registry type or an odd length spell out the three fields, as in the
    // REG_EXPAND_SZ " 600" whose length of 5 includes the NUL.
    StoredValue stored;
    // Text in place of a DWORD is judged by how the value is read. RestartDelay "60" is parsed as
    // 60 and stays OK, with the type named. NoRestart "1" is taken as raw bytes, 0x31 and 0x00,
    // which read as 49, so it gets a warning; CurrentOverwriteLog "7" reads as 55 in the same way.
    CheckLevel level;
    // The sizes in these fragments can be recounted from the input. Parameters counts characters
    // without the NUL: "-password", a tab and "secret" make 9 + 1 + 6 = 16. The overlong
    // HealthCheckPath counts stored bytes: the slash, 1100 letters and the NUL make 1102.
    const char* text;
  } cases[] = {
      {kStartTimeoutValue, {}, CheckLevel::kOk, "not set, 240 s (the default)"},
      {kStartTimeoutValue, Text("300"), CheckLevel::kOk, "StartTimeout: 300 s"},
      {kStartTimeoutValue, Text("59"), CheckLevel::kWarn,
       "below the minimum of 60 s and is ignored; 240 s"},
      {kStartTimeoutValue, Text("minutes"), CheckLevel::kWarn, "is ignored; 240 s applies"},
      {kStopTimeoutValue, Dword(300), CheckLevel::kWarn, "stored as REG_DWORD"},
      {kStopTimeoutValue, Text("99999999999"), CheckLevel::kWarn, "longer than the longest"},
      {kStopTimeoutValue, Text(std::string(300, '9')), CheckLevel::kWarn, "too long to be read"},
      {kLogFileSizeValue, Text("150"), CheckLevel::kWarn,
       "minimum of 200 KB and is ignored; 200 KB"},
      {kLogFileSizeValue, Text("1024"), CheckLevel::kOk, "LogFileSize: 1024 KB"},
      {kLogFileRotationLimitValue, Text("300"), CheckLevel::kOk, "LogFileRotationLimit: 300"},
      {kNoRestartValue, Dword(1), CheckLevel::kOk, "not restarted"},
      {kNoRestartValue, Text("1"), CheckLevel::kWarn, "stored as REG_SZ of 2 bytes; read as 49"},
      {kNoRestartValue, {true, 3, std::string(8, '\1')}, CheckLevel::kWarn, "more than a DWORD"},
      {kCurrentOverwriteLogValue, Dword(7), CheckLevel::kOk, "rotated log 7 is overwritten next"},
      {kLogCompressRotatedValue,
       {},
       CheckLevel::kOk,
       "LogCompressRotated: not set, rotated logs are not compressed"},
      {kLogCompressRotatedValue, Dword(1), CheckLevel::kOk,
       "LogCompressRotated: 1, each rotated log is compressed to <file>.gz"},
      {kLogCompressRotatedValue, Dword(0), CheckLevel::kOk, "0, rotated logs are not compressed"},
      {kLogCompressRotatedValue, Text("1"), CheckLevel::kOk,
       "LogCompressRotated: 1, stored as REG_SZ \"1\", each rotated log is compressed"},
      {kLogCompressRotatedValue, Text("yes"), CheckLevel::kWarn,
       "LogCompressRotated: REG_SZ \"yes\" is not a decimal number: ignored, rotated logs are "
       "not compressed"},
      {kLogTimestampsValue,
       {},
       CheckLevel::kOk,
       "LogTimestamps: not set, log lines carry no time stamp"},
      {kLogTimestampsValue, Dword(1), CheckLevel::kOk,
       "LogTimestamps: 1, every log line starts with the local time it was read"},
      {kLogTimestampsValue, Dword(0), CheckLevel::kOk,
       "LogTimestamps: 0, log lines carry no time stamp"},
      {kLogWrapperLinesValue, Dword(2), CheckLevel::kOk,
       "LogWrapperLines: 2, the wrapper writes its own lines, marked \"[zandrelsvc]\""},
      {kLogWrapperLinesValue, Text("0"), CheckLevel::kOk,
       "LogWrapperLines: 0, stored as REG_SZ \"0\", the logs hold only what the launchers wrote"},
      {kParametersValue, Text("-password\tsecret"), CheckLevel::kOk, "16 characters (not shown)"},
      {kParametersValue, Text(std::string(5000, 'x')), CheckLevel::kWarn, "ignored"},
      {kParametersValue, Text("-username admin -password secret"), CheckLevel::kWarn,
       "Parameters: set, 32 characters (not shown), with blanks but no tab: the wrapper splits "
       "it at tabs only and appends each token unquoted to the launcher's command lines, so the "
       "blanks split it into words there, and a -username or -password written with blanks is "
       "no pair: the password reaches the start command line"},
      {kParametersValue, Text("-Dzandrel.name=a b\t-Xmx1g"), CheckLevel::kOk,
       "Parameters: set, 25 characters (not shown)"},
      {kParametersValue, Text("-Xmx1g"), CheckLevel::kOk, "Parameters: set, 6 characters"},
      {kRestartDelayMaxValue, {}, CheckLevel::kOk, "RestartDelayMax: not set, 300 s (the default)"},
      {kRestartDelayValue, Dword(5), CheckLevel::kOk, "RestartDelay: 5 s"},
      {kRestartLimitValue, Text("4"), CheckLevel::kOk, "RestartLimit: 4, stored as REG_SZ \"4\""},
      // A number typed with reg add is text: read as typed, and the type is named.
      {kRestartDelayValue, Text("60"), CheckLevel::kOk, "RestartDelay: 60 s, stored as REG_SZ \"60\""},
      {kRestartDelayValue, Text("60s"), CheckLevel::kWarn,
       "RestartDelay: REG_SZ \"60s\" is not a decimal number: ignored, 0 s (the default) applies"},
      {kRestartDelayValue, Text(std::string(300, '6')), CheckLevel::kWarn,
       "REG_SZ of 301 bytes, too long to be read: ignored, 0 s (the default) applies"},
      {kHealthCheckStartPeriodValue, {true, 2, std::string(" 600\0", 5)}, CheckLevel::kOk,
       "HealthCheckStartPeriod: 600 s, stored as REG_EXPAND_SZ \" 600\""},
      {kHealthCheckTimeoutValue, Text("0"), CheckLevel::kWarn,
       "HealthCheckTimeout: 0 s, stored as REG_SZ \"0\" is below the minimum of 1 s"},
      {kCurrentOverwriteLogValue, Text("7"), CheckLevel::kWarn,
       "stored as REG_SZ of 2 bytes; read as 55"},
      {kKillProcessTreeValue, {}, CheckLevel::kOk, "KillProcessTree: not set, 1 (the default)"},
      {kKillProcessTreeValue, Dword(0), CheckLevel::kOk, "KillProcessTree: 0"},
      {kHealthCheckTimeoutValue, Dword(0), CheckLevel::kWarn, "below the minimum of 1 s"},
      {kHealthCheckFailuresValue,
       {true, 4, std::string(8, '\1')},
       CheckLevel::kWarn,
       "more than a DWORD: ignored, 3 (the default) applies"},
      {kHealthCheckPathValue, {}, CheckLevel::kOk, "HealthCheckPath: not set, / (the default)"},
      {kHealthCheckPathValue, Text("/health"), CheckLevel::kOk, "HealthCheckPath: /health"},
      {kHealthCheckPathValue, Text("/a b"), CheckLevel::kWarn, "the server is not probed"},
      {kHealthCheckPathValue, Dword(1), CheckLevel::kWarn, "stored as REG_DWORD: ignored"},
      {kHealthCheckPathValue, Text("/" + std::string(1100, 'a')), CheckLevel::kWarn,
       "1102 bytes, too long to be read: ignored, and with probing on the server is not probed"},
      {kHealthCheckPathValue, Text("/up" + std::string(1100, '\0')), CheckLevel::kWarn,
       "too long to be read"},
      {kLogRotationMinutesValue, {}, CheckLevel::kOk, "LogRotationMinutes: not set, 0 min"},
      {kLogRotationMinutesValue, Dword(0), CheckLevel::kOk, "0 min, rotated by size only"},
      {kLogRotationMinutesValue, Dword(1440), CheckLevel::kOk,
       "1440 min, rotated at the first write after midnight"},
      {kLogRotationMinutesValue, Dword(60), CheckLevel::kOk, "after every 60 min from it"},
      {kLogRotationMinutesValue, Dword(420), CheckLevel::kOk, "last period of each day is 180 min"},
      {kLogRotationMinutesValue, Dword(2880), CheckLevel::kWarn, "rotated daily at midnight"},
      {kLogRetentionDaysValue, Dword(0), CheckLevel::kOk, "0 days, rotated logs are kept"},
      {kLogRetentionDaysValue, Dword(14), CheckLevel::kOk,
       "LogRetentionDays: 14 days, numbered logs last written more than 14 days ago are deleted"},
      {kLogRetentionDaysValue, Text("7"), CheckLevel::kOk,
       "LogRetentionDays: 7 days, stored as REG_SZ \"7\", numbered logs last written more than 7"},
      // The short DWORD the wrapper once laid over its default's bytes.
      {kRestartDelayMaxValue,
       {true, 3, "\x05"},
       CheckLevel::kWarn,
       "stored as REG_BINARY of 1 bytes; read as 5 s"},
  };
  for (const Case& c : cases) {
    // The one-byte REG_BINARY row must give 5 s. Laid over the low byte of the default 300
    // (0x12C), the byte 5 would give 0x105, which is 261.
    CheckLine line = JudgeServiceValue(Value(c.name), c.stored, "Zandrel");
    EXPECT_EQ(c.level, line.level) << c.name << ": " << line.text;
    EXPECT_NE(std::string::npos, line.text.find(c.text)) << line.text;
    // Checked for all rows, though it matters for the Parameters ones that hold a password: the
    // report may tell the length of that value but not its content.
    EXPECT_EQ(std::string::npos, line.text.find("secret"));
    // A warning has to tell the operator what to do, so an empty hint fails the row.
    if (c.level != CheckLevel::kOk) {
      EXPECT_FALSE(line.hint.empty()) << line.text;
    }
  }
}

// Keys are compared exactly, including case and blanks. "java.args " with a trailing blank is a
// different key from java.args, and "Java.Home" is a near miss, not a match. A key that resembles
// none of the known ones, such as "heap", gets the general message that lists what the launcher
// reads.
TEST(CheckRulesTest, KeysTheLauncherDoesNotReadAreNamedWithWhatIsWrong) {
  // Declared before the table because a row keeps a pointer into its characters; it has to live,
  // unchanged, until the loop is done.
  const std::string longKey(100, 'j');
  struct Case {
    const char* key;
    const char* text;
    const char* hint;
  } cases[] = {
      {"java.args ", "the blank or tab before \"=\" belongs to the key, so java.args is not set",
       "write java.args=<value>"},
      {"java.home\t", "before \"=\" belongs to the key, so java.home is not set", "java.home="},
      {"\tjava.class.path", "the tab before it belongs to the key", "java.class.path=<value>"},
      {"java.classpath", "a near miss of java.class.path", "write java.class.path=<value>"},
      {"Java.Home", "a near miss of java.home", "write java.home=<value>"},
      {"jav.arg", "a near miss of java.args", "write java.args=<value>"},
      {"heap", "reads only java.home, java.args and java.class.path", "comment"},
      {longKey.c_str(), "reads only java.home", "comment"},
  };
  for (const Case& c : cases) {
    // Starts at 9 so that the check for 2 proves the count is set by the call and not added to
    // what was there.
    size_t recognised = 9;
    // The odd key stands between two good ones, so one line and a count of 2 show that it neither
    // hides its neighbours nor gets counted with them.
    std::vector<CheckLine> lines = JudgeLaunchKeys({"java.args", c.key, "java.home"}, &recognised);
    EXPECT_EQ(2u, recognised) << c.key;
    ASSERT_EQ(1u, lines.size()) << c.key;
    EXPECT_EQ(CheckLevel::kWarn, lines[0].level);
    // Position 0 means the text starts with this. The key is quoted in full and unchanged, tabs
    // and all 100 letters of the long one included.
    EXPECT_EQ(0u, lines[0].text.find("jvm.config key \"" + std::string(c.key) + "\" is not read: "))
        << lines[0].text;
    EXPECT_NE(std::string::npos, lines[0].text.find(c.text)) << lines[0].text;
    EXPECT_NE(std::string::npos, lines[0].hint.find(c.hint)) << lines[0].hint;
  }
  // The Linux watchdog's keys are read too, and their near misses named.
  size_t health = 0;
  EXPECT_TRUE(JudgeLaunchKeys({"health.path", "health.timeout", "health.failures",
                               "health.startPeriod"},
                              &health)
                  .empty());
  EXPECT_EQ(4u, health);
  // Differs from health.startPeriod in the case of one letter, which is enough for it not to be
  // read.
  std::vector<CheckLine> miss = JudgeLaunchKeys({"health.startperiod"}, &health);
  ASSERT_EQ(1u, miss.size());
  EXPECT_NE(std::string::npos, miss[0].text.find("a near miss of health.startPeriod"));
  // A file of garbage gives a bounded report.
  std::vector<std::string> garbage;
  // The 500 keys k0 to k499 are distinct and none is known, so the cap is what limits the report.
  for (int i = 0; i < 500; ++i) garbage.push_back("k" + std::to_string(i));
  size_t recognised = 0;
  std::vector<CheckLine> lines = JudgeLaunchKeys(garbage, &recognised);
  EXPECT_EQ(0u, recognised);
  // Ten keys are named and one more line counts the others: 500 - 10 = 490.
  ASSERT_EQ(kMostKeyLines + 1, lines.size());
  EXPECT_EQ("jvm.config: 490 more keys that the launcher does not read", lines.back().text);
}

// A key set again is not read: the first line of a key wins. Each such line by its number.
TEST(CheckRulesTest, ALineThatSetsAKeyAgainIsNamedByItsNumber) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> starts;  // each line's text up to the first ": "
  } cases[] = {
      {"one line a key", "java.home=..\\jre\njava.args=-Xmx1g\njava.class.path=../lib\n", {}},
      {"a second java.args", "java.args=-Xmx1g\njava.class.path=../lib\njava.args=-Xms1g\n",
       {"jvm.config line 3 sets \"java.args\" again, which line 1 already set"}},
      {"comments and lines without = count as lines",
       "# settings\r\n\r\njava.args=-Xmx1g\r\nno equals sign\r\n  java.args=-Xms1g\r\n"
       "#java.args=-Xss1m\r\njava.args=x",
       {"jvm.config line 5 sets \"java.args\" again, which line 3 already set",
        "jvm.config line 7 sets \"java.args\" again, which line 3 already set"}},
      {"a key with a blank is its own key", "java.args =a\njava.args=b\njava.args =c\n",
       {"jvm.config line 3 sets \"java.args \" again, which line 1 already set"}},
      {"an unknown key too", "zandrel.x=1\nzandrel.x=2\n",
       {"jvm.config line 2 sets \"zandrel.x\" again, which line 1 already set"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CheckLine> lines = JudgeRepeatedLaunchKeys(c.text);
    // Stops the test on a different count, since the loop below uses one index for both lists.
    ASSERT_EQ(c.starts.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(CheckLevel::kWarn, lines[i].level);
      EXPECT_EQ(0u, lines[i].text.find(c.starts[i] + ": the launcher reads the first line of a "
                                                     "key only"))
          << lines[i].text;
      EXPECT_NE(std::string::npos, lines[i].hint.find("make it a comment")) << lines[i].hint;
    }
  }
  // Ten lines, then one that counts the rest.
  std::string many;
  for (int i = 0; i < 14; ++i) many += "java.args=-Dn=" + std::to_string(i) + "\n";
  std::vector<CheckLine> lines = JudgeRepeatedLaunchKeys(many);
  ASSERT_EQ(kMostKeyLines + 1, lines.size());
  EXPECT_EQ(0u, lines[kMostKeyLines - 1].text.find("jvm.config line 11 sets"));
  EXPECT_EQ("jvm.config: 3 more lines that set a key again and are not read",
            lines[kMostKeyLines].text);
}

// Both values are reduced to seconds, defaults included, before they are compared. A delay of 400
// with no ceiling set is above the default ceiling of 300 and gets a line; a delay of 5 does not.
// "60s" is not a number, so the delay falls back to 0, which no ceiling can be below. Equal values
// fit together. A ceiling of 0 has its own wording, because the restart then happens at once.
TEST(CheckRulesTest, ACeilingBelowTheFirstDelayWins) {
  struct Case {
    StoredValue delay, delayMax;
    const char* text;  // "" when no line
  } cases[] = {
      {Dword(5), Dword(0),
       "RestartDelayMax 0 s is below RestartDelay 5 s: the ceiling wins, so a "
       "server that keeps failing is restarted at once"},
      {Dword(60), Dword(30),
       "RestartDelayMax 30 s is below RestartDelay 60 s: the ceiling wins, "
       "so every restart after a short run waits 30 s"},
      {Dword(400), {}, "RestartDelayMax 300 s is below RestartDelay 400 s"},  // the default
      // Both as the wrapper reads them, text too.
      {Text("600"), Text("60"), "RestartDelayMax 60 s is below RestartDelay 600 s"},
      {Text("60"), {}, ""},
      {Text("60s"), Dword(0), ""},
      {Dword(5), Dword(5), ""},
      {Dword(5), {}, ""},
      {StoredValue(), Dword(0), ""},  // no back-off at all
      {Dword(0), Dword(0), ""},
  };
  for (const Case& c : cases) {
    std::vector<CheckLine> lines = JudgeRestartDelays(c.delay, c.delayMax, "Zandrel");
    if (*c.text == '\0') {
      // The message after << is evaluated only when the expectation fails, that is when there is a
      // line, so lines[0] is not touched on an empty vector.
      EXPECT_TRUE(lines.empty()) << lines[0].text;
      continue;
    }
    // Has to be an ASSERT: the checks below read lines[0], which does not exist in an empty
    // report.
    ASSERT_EQ(1u, lines.size()) << c.text;
    EXPECT_EQ(CheckLevel::kWarn, lines[0].level);
    EXPECT_EQ(0u, lines[0].text.find(c.text)) << lines[0].text;
    // The service name passed in becomes part of the registry path, so the command can be used
    // once <seconds> is filled in.
    EXPECT_NE(std::string::npos,
              lines[0].hint.find("reg add HKLM\\SYSTEM\\CurrentControlSet\\Services\\Zandrel /v "
                                 "RestartDelayMax /t REG_DWORD /d <seconds> /f"));
  }
}

// The installation path holds a blank on purpose, as this is what makes the quoting in both
// commands matter.
TEST(CheckRulesTest, AServiceOfAnotherInstallationIsMovedWithItsValues) {
  std::string hint = MoveServiceHint("Zandrel", "C:\\Zandrel 2\\bin\\zandrelsvc.exe",
                                     "C:\\Zandrel 2\\bin\\zandrelsvcmsg.dll");
  // Unescaped, the command reads binPath= "\"C:\Zandrel 2\bin\zandrelsvc.exe\"". The outer quotes
  // keep it one argument for sc.exe, and the escaped inner ones end up in the stored path, so that
  // Windows does not split it at the blank. The blank after "binPath=" belongs to the syntax of
  // sc.exe.
  EXPECT_NE(
      std::string::npos,
      hint.find("sc.exe config Zandrel binPath= \"\\\"C:\\Zandrel 2\\bin\\zandrelsvc.exe\\\"\""))
      << hint;
  EXPECT_NE(std::string::npos,
            hint.find("reg add HKLM\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\"
                      "Zandrel /v EventMessageFile /t REG_SZ /d \"C:\\Zandrel 2\\bin\\"
                      "zandrelsvcmsg.dll\" /f"))
      << hint;
  // Removing the service and installing it again would lose the values under its key, so the hint
  // must not suggest it.
  EXPECT_EQ(std::string::npos, hint.find("remove"));
}

// Win32 code 1066 says that the service reported a code of its own, and the second argument then
// holds it. With other Win32 codes these cases pass 0 there.
TEST(CheckRulesTest, LastExitCodesAreExplained) {
  EXPECT_EQ(CheckLevel::kOk, JudgeLastExit(0, 0, "").level);
  CheckLine early = JudgeLastExit(1066, 2, "");
  EXPECT_EQ(CheckLevel::kWarn, early.level);
  EXPECT_NE(std::string::npos,
            early.text.find("service-specific code 2: the server did not start"));
  EXPECT_NE(std::string::npos, early.hint.find("-console"));
  // The hints that send the operator to the logs name both and what each holds.
  for (uint32_t code : {1u, 3u, 4u, 727727u}) {
    // Code 2 is left out of this list because its hint, checked above, points to -console.
    std::string hint = JudgeLastExit(1066, code, "").hint;
    EXPECT_NE(std::string::npos, hint.find("logs\\zandrel-out.log (the server's own output)"))
        << hint;
    EXPECT_NE(std::string::npos, hint.find("logs\\zandrel-err.log (the launcher's and the VM's"))
        << hint;
  }
  EXPECT_NE(std::string::npos, JudgeLastExit(170, 0, "").text.find("the stop did not end cleanly"));
  // A specific code the wrapper has no meaning for is still reported, with a text that says so.
  EXPECT_NE(std::string::npos, JudgeLastExit(1066, 99, "").text.find("does not use"));
  // For a Win32 code that is not one of the wrapper's own, the explanation is the system text
  // handed in by the caller.
  EXPECT_NE(std::string::npos,
            JudgeLastExit(5, 0, "Access is denied").text.find("Access is denied"));
}

// Four spellings count as LocalSystem: the name in either case, an empty account and the NT
// AUTHORITY form. The hint proposes the service's virtual account, built from the service name,
// and the last check makes sure that following it turns the warning into OK.
TEST(CheckRulesTest, LocalSystemGetsTheLeastPrivilegeHint) {
  for (const char* account : {"LocalSystem", "localsystem", "", "NT AUTHORITY\\SYSTEM"}) {
    CheckLine line = JudgeAccount(account, "Zandrel");
    EXPECT_EQ(CheckLevel::kWarn, line.level) << account;
    EXPECT_NE(std::string::npos,
              line.hint.find("sc.exe config Zandrel obj= \"NT SERVICE\\Zandrel\""));
  }
  EXPECT_EQ(CheckLevel::kOk, JudgeAccount("NT SERVICE\\Zandrel", "Zandrel").level);
}

// The level is padded to six columns so that the texts line up: "OK" gets four blanks, "WARN" and
// "FAIL" two. The hint follows " -- ", and a line without one ends after its text.
TEST(CheckRulesTest, LinesAreFormattedOnOneLine) {
  EXPECT_EQ("OK    fine", FormatCheckLine(Ok("fine")));
  EXPECT_EQ("WARN  odd -- do this", FormatCheckLine(Warn("odd", "do this")));
  // A line break or tab inside a text becomes one blank, so that a value with control characters
  // cannot spread a report line over several.
  EXPECT_EQ("FAIL  a b c -- fix", FormatCheckLine(Fail("a\nb\tc", "fix")));
  // Warnings leave the exit code at 0; one FAIL among the lines makes it 1.
  EXPECT_EQ(0, CheckExitCode({Ok("a"), Warn("b", "c")}));
  EXPECT_EQ(1, CheckExitCode({Ok("a"), Fail("b", "c")}));
}

}  // namespace

// Unusable numbers are replaced: a timeout of 0 is raised to its minimum of 1, and failures of
// "three" become 3. A bad path has no such substitute, and the line for "/a b" says that the
// watchdog does not probe. Absent keys give no line, so an empty map gives an empty report.
TEST(CheckRulesTest, HealthValuesTheWatchdogCannotUseAreNamed) {
  struct Case {
    std::map<std::string, std::string> settings;
    const char* text;  // "" when no line is due
  } cases[] = {
      {{}, ""},
      {{{"health.path", "/up"}, {"health.timeout", "2"}, {"health.failures", "1"}}, ""},
      {{{"health.timeout", "0"}}, "health.timeout=0 is below its minimum; 1 is used"},
      {{{"health.failures", "three"}}, "health.failures=three is no whole number; 3 is used"},
      {{{"health.path", "up"}}, "health.path=up does not start with /"},
      {{{"health.path", "/a b"}}, "the Linux watchdog does not probe"},
  };
  for (const Case& c : cases) {
    std::vector<CheckLine> lines = JudgeHealthKeys(c.settings);
    if (std::string(c.text).empty()) {
      EXPECT_TRUE(lines.empty()) << lines[0].text;
      continue;
    }
    // Each faulty row holds one bad value and must give exactly one line, which also makes
    // lines[0] valid below.
    ASSERT_EQ(1u, lines.size()) << c.text;
    EXPECT_EQ(CheckLevel::kWarn, lines[0].level);
    EXPECT_NE(std::string::npos, lines[0].text.find(c.text)) << lines[0].text;
    EXPECT_FALSE(lines[0].hint.empty());
  }
}
