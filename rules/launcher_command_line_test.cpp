/*
 * Checks the launcher's command lines and the names they are built from by comparing whole
 * strings, so a lost or doubled blank fails a test. The line tests go through one helper that
 * fills the input with a fixed file name and event name, builds into a buffer of the real size and
 * hands back text and status. Tables cover the ordinary texts, and separate tests sit exactly on
 * the two length limits, one character either side. The name tests feed the result of the base
 * name call into the file name call, as the two are meant to be chained.
 */
#include "rules/launcher_command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Lines {
  std::string start;
  std::string stop;
};

// Builds one line and returns it as a string, copied up to the terminator before the local buffer
// goes away. A refused line therefore comes back as "", which alone does not tell the reason; pass
// |status| for that. |extra| is held by value, so the pointer array handed to the builder lives
// through the call.
std::string Build(bool start, const char* parameters, std::vector<const char*> extra = {},
                  bool mask = false, CommandLineStatus* status = nullptr) {
  LauncherCommandLineInput input;
  input.start = start;
  input.fileName = "zandrel.exe";
  input.parameters = parameters;
  input.extraCount = static_cast<int>(extra.size());
  input.extraArguments = extra.data();
  input.eventName = "Svc-StartEvent";
  input.maskPasswords = mask;
  char buffer[kCommandLineSize];
  CommandLineStatus result = BuildLauncherCommandLine(input, buffer, sizeof buffer);
  if (status != nullptr) *status = result;
  return buffer;
}

// Builds both lines from the same input, unmasked and without looking at the status; a refusal
// would show as an empty string in the comparison.
Lines BuildBoth(const char* parameters, std::vector<const char*> extra = {}) {
  return {Build(true, parameters, extra), Build(false, parameters, extra)};
}

// The end of every start line expected here, trailing blank included. Its event name must match
// the one set in Build.
const char kStartTail[] = "-nohup -ntservice \"Svc-StartEvent\" -startByNTService ";

// Each row gives the start line, then the stop line. In the stop lines with pairs two blanks
// follow "-stop": one ends that word, the other opens the first pair.
TEST(LauncherCommandLineTest, BothLinesFromParametersAndExtraArguments) {
  struct Row {
    const char* parameters;
    std::vector<const char*> extra;
    std::string start;
    std::string stop;
  };
  const Row rows[] = {
      {nullptr, {}, std::string("zandrel.exe ") + kStartTail, "zandrel.exe -nohup -stop "},
      {"", {}, std::string("zandrel.exe ") + kStartTail, "zandrel.exe -nohup -stop "},
      {"-Xmx64m\t-Dk=v", {},
       std::string("zandrel.exe -Xmx64m -Dk=v ") + kStartTail,
       "zandrel.exe -Xmx64m -Dk=v -nohup -stop "},
      // Runs of tabs, and tabs at either end, separate like one tab.
      {"\t\t-a\t\t\t-b\t", {}, std::string("zandrel.exe -a -b ") + kStartTail,
       "zandrel.exe -a -b -nohup -stop "},
      // Pairs go to the stop line only, after "-stop " and each after a blank.
      {"-username\tadmin\t-password\tsecret", {}, std::string("zandrel.exe ") + kStartTail,
       "zandrel.exe -nohup -stop  -username admin -password secret"},
      {"-x\t-password\tp1\t-y\t-username\tu", {},
       std::string("zandrel.exe -x -y ") + kStartTail,
       "zandrel.exe -x -y -nohup -stop  -password p1 -username u"},
      // A key as the last token has no value: a plain token on both lines.
      {"-a\t-username", {}, std::string("zandrel.exe -a -username ") + kStartTail,
       "zandrel.exe -a -username -nohup -stop "},
      // Keys are case-sensitive.
      {"-Username\tx", {}, std::string("zandrel.exe -Username x ") + kStartTail,
       "zandrel.exe -Username x -nohup -stop "},
      // A key takes the next token whatever it is, a key included.
      {"-username\t-password\tv", {}, std::string("zandrel.exe v ") + kStartTail,
       "zandrel.exe v -nohup -stop  -username -password"},
      // Extra arguments reach the start line only, after the tokens, before "-nohup".
      {"-a", {"console", "-Dx=1"}, std::string("zandrel.exe -a console -Dx=1 ") + kStartTail,
       "zandrel.exe -a -nohup -stop "},
      // Values keep their blanks; nothing is quoted.
      {"-Dname=a b", {}, std::string("zandrel.exe -Dname=a b ") + kStartTail,
       "zandrel.exe -Dname=a b -nohup -stop "},
  };
  for (const Row& row : rows) {
    // The first row has null parameters, so the trace shows a word in its place.
    SCOPED_TRACE(row.parameters == nullptr ? "(none)" : row.parameters);
    Lines lines = BuildBoth(row.parameters, row.extra);
    EXPECT_EQ(lines.start, row.start);
    EXPECT_EQ(lines.stop, row.stop);
  }
}

// The last "-password" has no token after it, so it is a plain token and stands before "-nohup" in
// both copies. The two real values, one of them with a blank inside, give the same eight
// asterisks, and the user name stays readable.
TEST(LauncherCommandLineTest, MaskedCopyHidesEveryPasswordValueOnly) {
  const char* parameters = "-password\tone\t-username\tme\t-password\ttwo words\t-password";
  EXPECT_EQ(Build(false, parameters, {}, true),
            "zandrel.exe -password -nohup -stop  -password ******** -username me "
            "-password ********");
  EXPECT_EQ(Build(false, parameters, {}, false),
            "zandrel.exe -password -nohup -stop  -password one -username me "
            "-password two words");
}

TEST(LauncherCommandLineTest, ALineThatWouldNotFitIsRefusedNotCut) {
  // 4196 characters fit exactly; one more does not.
  std::string fixed = std::string("zandrel.exe ") + kStartTail;
  // The fixed text takes 65 characters and the blank after the token one more, so the token gets
  // 4196 - 65 - 1 = 4130 characters.
  std::string token(4196 - fixed.size() - 1, 'x');
  CommandLineStatus status;
  std::string line = Build(true, token.c_str(), {}, false, &status);
  EXPECT_EQ(status, CommandLineStatus::kBuilt);
  EXPECT_EQ(line.size(), 4196u);
  // One more character makes 4197, which leaves no room for the terminator.
  token += 'x';
  line = Build(true, token.c_str(), {}, false, &status);
  EXPECT_EQ(status, CommandLineStatus::kTooLong);
  EXPECT_EQ(line, "");
  // An extra argument longer than the whole buffer must be refused as well, not only a long
  // Parameters text.
  std::string extra(5000, 'e');
  line = Build(true, nullptr, {extra.c_str()}, false, &status);
  EXPECT_EQ(status, CommandLineStatus::kTooLong);
}

TEST(LauncherCommandLineTest, PairsBeyondTheirBufferRefuseTheStopLineOnly) {
  // " -password " and the value: 259 characters fit, 260 do not.
  std::string fits = "-password\t" + std::string(259 - 11, 'p');
  // With 248 characters of value the pair is 11 + 248 = 259 long; this one makes 260.
  std::string tooLong = fits + "p";
  CommandLineStatus status;
  Build(false, fits.c_str(), {}, false, &status);
  EXPECT_EQ(status, CommandLineStatus::kBuilt);
  EXPECT_EQ(Build(false, tooLong.c_str(), {}, false, &status), "");
  EXPECT_EQ(status, CommandLineStatus::kStopArgumentsTooLong);
  // The same text builds a start line, because the pairs are left out of it and so do not count
  // against their buffer.
  Build(true, tooLong.c_str(), {}, false, &status);
  EXPECT_EQ(status, CommandLineStatus::kBuilt) << "the start line never carries the pairs";
}

// " -username " and 236 characters make 247, and " -password p" adds 12, which gives 259. With the
// mask the pairs come to 266 characters, so the limit has to be judged by the real values;
// otherwise the console's copy would be refused for a line that can run.
TEST(LauncherCommandLineTest, MaskedCopyOfPairsThatJustFitIsShown) {
  // A one-character password: the real pairs fill their 259 characters, the mask is longer.
  std::string parameters = "-username\t" + std::string(259 - 11 - 12, 'u') + "\t-password\tp";
  CommandLineStatus status;
  std::string real = Build(false, parameters.c_str(), {}, false, &status);
  ASSERT_EQ(status, CommandLineStatus::kBuilt);
  std::string masked = Build(false, parameters.c_str(), {}, true, &status);
  EXPECT_EQ(status, CommandLineStatus::kBuilt);
  // Dropping the one-character password from the end of the real line and adding the mask must
  // give the masked line exactly.
  EXPECT_EQ(masked, real.substr(0, real.size() - 1) + "********");
}

// The cut at "svc" concerns the base name only: in "C:\svc\svcwrap.EXE" the directory stays whole
// while the base name becomes empty, leaving ".EXE" as the file name. Upper-case "SVC" is not cut.
TEST(LauncherCommandLineTest, LauncherNamesFromTheWrappersPath) {
  struct Row {
    const char* modulePath;
    const char* baseName;
    const char* fileName;
    const char* directory;
  };
  const Row rows[] = {
      {"C:\\srv\\bin\\zandrelsvc.exe", "zandrel", "zandrel.exe", "C:\\srv\\bin"},
      {"C:\\srv\\bin\\zandrelsvcw.exe", "zandrel", "zandrel.exe", "C:\\srv\\bin"},
      {"C:\\srv\\bin\\zandrelSVC.exe", "zandrelSVC", "zandrelSVC.exe", "C:\\srv\\bin"},
      {"C:\\srv\\bin\\wrapper.exe", "wrapper", "wrapper.exe", "C:\\srv\\bin"},
      {"C:\\svc\\svcwrap.EXE", "", ".EXE", "C:\\svc"},
      {"C:\\zandrelsvc.exe", "zandrel", "zandrel.exe", "C:"},
      {"Z:\\a.b\\zandrelsvc", "zandrel", "zandrel", "Z:\\a.b"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.modulePath);
    char base[260], file[260], directory[260];
    ASSERT_TRUE(LauncherBaseNameOf(row.modulePath, base, sizeof base));
    // Takes the base name just computed, so the order of these calls matters.
    ASSERT_TRUE(LauncherFileNameOf(row.modulePath, base, file, sizeof file));
    ASSERT_TRUE(LauncherDirectoryOf(row.modulePath, directory, sizeof directory));
    EXPECT_STREQ(base, row.baseName);
    EXPECT_STREQ(file, row.fileName);
    EXPECT_STREQ(directory, row.directory);
  }
  // "C:\a\long\dir" has 13 characters and needs 14 bytes.
  char small[8];
  EXPECT_FALSE(LauncherDirectoryOf("C:\\a\\long\\dir\\zandrelsvc.exe", small, sizeof small));
}

}  // namespace
