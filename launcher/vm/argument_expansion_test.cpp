/*
 * Checks the expansion through its public functions, with a map standing in for the file system.
 * Most tests go through the Expand helper, which passes the map's reader and an optional variable
 * value, and then compare words, positions and messages. The splitter is called directly, and the
 * test for disabled files brings its own reader to count the reads. Rows in the tables are
 * labelled by their first argument or their text when a check fails.
 */
#include "launcher/vm/argument_expansion.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// The argument files the tests read, by name; any other name cannot be read.
const std::map<std::string, std::string>& Files() {
  // "opts" parses to three words: the comment after '#' is dropped and the quotes around "a b"
  // keep its blank. "main" names a class inside the file, and "nested" holds a word that looks
  // like another file.
  static const std::map<std::string, std::string> files = {
      {"opts", "--add-opens java.base/java.lang=ALL-UNNAMED # why\n-Dx=\"a b\"\n"},
      {"value", "lib/a.jar"},
      {"main", "-cp lib Main first"},
      {"nested", "@opts"},
      {"empty", ""},
  };
  return files;
}

bool ReadTestFile(const std::string& name, std::string* text) {
  auto found = Files().find(name);
  // A name outside the map, such as "missing", produces the unreadable-file error.
  if (found == Files().end()) return false;
  *text = found->second;
  return true;
}

// A null variable means unset and gives no note. An empty string means set but empty, which still
// gives one.
ArgumentExpansion Expand(const Words& arguments, const char* variable = nullptr) {
  std::string value = variable != nullptr ? variable : "";
  return ExpandLauncherArguments(arguments, variable != nullptr ? &value : nullptr, ReadTestFile);
}

TEST(ArgumentExpansionTest, ArgumentFilesBeforeTheClassAreReplacedByTheirWords) {
  // In the "--add-modules" row "Main" is that option's value, so "@value" is still expanded. Its
  // "lib/a.jar" then becomes the class name, and "@opts" after it stays as written. In the last
  // two rows "@" and "Main" name the class, so the following "@" word is not read.
  const struct {
    Words arguments;
    Words words;
  } kCases[] = {
      {{"@opts", "Main"}, {"--add-opens", "java.base/java.lang=ALL-UNNAMED", "-Dx=a b", "Main"}},
      {{"-cp", "@value", "Main", "@opts"}, {"-cp", "lib/a.jar", "Main", "@opts"}},
      {{"@main", "@opts", "x"}, {"-cp", "lib", "Main", "first", "@opts", "x"}},
      {{"@nested", "Main"}, {"@opts", "Main"}},
      {{"@empty", "-Dy=1", "Main"}, {"-Dy=1", "Main"}},
      {{"@@opts", "-X"}, {"@opts", "-X"}},
      {{"--add-modules", "Main", "@value", "@opts"},
       {"--add-modules", "Main", "lib/a.jar", "@opts"}},
      {{"-jar", "@value", "@opts"}, {"-jar", "lib/a.jar", "@opts"}},
      {{"@", "@opts"}, {"@", "@opts"}},
      {{"Main", "@missing"}, {"Main", "@missing"}},
  };
  for (const auto& c : kCases) {
    ArgumentExpansion result = Expand(c.arguments);
    EXPECT_TRUE(result.ok) << c.arguments[0];
    EXPECT_EQ(result.words, c.words) << c.arguments[0];
    EXPECT_EQ(result.standardError, "") << c.arguments[0];
  }
}

TEST(ArgumentExpansionTest, TellsWhichWordEndsTheOptions) {
  // Operand equals the number of words when nothing ends the options, as with "--add-modules
  // Main", where "Main" is a value, or a final "-cp" without one. In the last row the path was
  // split at its blank, so "Data" at index 1 counts as the class.
  const struct {
    Words arguments;
    size_t operand;
    bool jarFile;
  } kCases[] = {
      {{"-Xmx1g", "Main", "a"}, 1, false},
      {{"-cp", "lib", "Main"}, 2, false},
      {{"@main", "x"}, 2, false},  // the file's own class ends them
      {{"-jar", "-Dx=1", "app.jar", "a"}, 2, true},
      {{"--add-modules", "Main"}, 2, false},
      {{"-Xmx1g", "-cp"}, 2, false},
      {{"-Dx=C:\\Zandrel", "Data", "Main"}, 1, false},
  };
  for (const auto& c : kCases) {
    ArgumentExpansion result = Expand(c.arguments);
    EXPECT_EQ(c.operand, result.operand) << c.arguments[0];
    EXPECT_EQ(c.jarFile, result.jarFile) << c.arguments[0];
  }
  // A failed expansion clears the words, so the operand is 0.
  EXPECT_EQ(0u, Expand({"@missing", "Main"}).operand);
}

TEST(ArgumentExpansionTest, AnUnreadableFileIsNamedAndStops) {
  // The readable word in front does not matter: the message names the file without its "@".
  ArgumentExpansion result = Expand({"-Dx=1", "@conf/missing.args", "Main"});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.standardError, "Error: could not open `conf/missing.args'\n");
}

TEST(ArgumentExpansionTest, TheVariablesWordsComeFirstAfterTheNote) {
  // "@opts" in the variable is expanded as on the command line. The note repeats the value as it
  // was set, with its outer blanks and quotes, while the words have them removed.
  ArgumentExpansion result = Expand({"-Dz=1", "Main"}, "  -Dx=1 @opts -Dws=\"white spaces\" ");
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.standardError,
            "NOTE: Picked up JDK_JAVA_OPTIONS:   -Dx=1 @opts -Dws=\"white spaces\" \n");
  EXPECT_EQ(result.words, (Words{"-Dx=1", "--add-opens", "java.base/java.lang=ALL-UNNAMED",
                                 "-Dx=a b", "-Dws=white spaces", "-Dz=1", "Main"}));
  // Set but empty: the note appears, yet no word is added.
  result = Expand({"Main"}, "");
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.standardError, "NOTE: Picked up JDK_JAVA_OPTIONS: \n");
  EXPECT_EQ(result.words, Words{"Main"});
}

TEST(ArgumentExpansionTest, TheVariableRefusesWhatJavaRefusesThere) {
  // "@main" gets past "-cp lib" and fails at "Main", so a file cannot bring in a class name
  // either. "@@x" becomes the plain word "@x", which counts as a class name. The "-cp" row fails
  // in EndVariable, although command words follow.
  const struct {
    const char* value;
    const char* error;
  } kCases[] = {
      {"-Dx=1 Main", "Error: Cannot specify main class in environment variable JDK_JAVA_OPTIONS\n"},
      {"@main", "Error: Cannot specify main class in environment variable JDK_JAVA_OPTIONS\n"},
      {"@@x", "Error: Cannot specify main class in environment variable JDK_JAVA_OPTIONS\n"},
      {"-jar x.jar",
       "Error: Option -jar is not allowed in environment variable JDK_JAVA_OPTIONS\n"},
      {"-version",
       "Error: Option -version is not allowed in environment variable JDK_JAVA_OPTIONS\n"},
      {"-X", "Error: Option -X is not allowed in environment variable JDK_JAVA_OPTIONS\n"},
      {"-fullversion",
       "Error: Option -fullversion is not allowed in environment variable JDK_JAVA_OPTIONS\n"},
      {"-?", "Error: Option -? is not allowed in environment variable JDK_JAVA_OPTIONS\n"},
      {"--help", "Error: Option --help is not allowed in environment variable JDK_JAVA_OPTIONS\n"},
      {"-Dx=\"open", "Error: Unmatched quote in environment variable JDK_JAVA_OPTIONS\n"},
      {"-cp", "Error: -cp requires class path specification\n"},
      {"@missing", "Error: could not open `missing'\n"},
  };
  for (const auto& c : kCases) {
    ArgumentExpansion result = Expand({"-Dz=1", "Main"}, c.value);
    EXPECT_FALSE(result.ok) << c.value;
    // The whole text is compared, so the note must come first and exactly one error may follow.
    EXPECT_EQ(result.standardError,
              std::string("NOTE: Picked up JDK_JAVA_OPTIONS: ") + c.value + "\n" + c.error);
  }
  // A refused word as the value of a two-word option is only a value; -showversion runs on.
  ArgumentExpansion result = Expand({"Main"}, "--add-modules -version -showversion");
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.words, (Words{"--add-modules", "-version", "-showversion", "Main"}));
}

TEST(ArgumentExpansionTest, TheVariablesSplitting) {
  // Unlike in an argument file, '#' starts no comment here. A backslash is an ordinary character
  // too. The last two rows separate a quoted empty word, which counts, from an empty text, which
  // has no words.
  const struct {
    const char* text;
    Words words;
  } kCases[] = {
      {" a\tb\n\vc ", {"a", "b", "c"}},
      {"-Dx='a b' \"c'd\"e", {"-Dx=a b", "c'de"}},
      {"a\\b # c", {"a\\b", "#", "c"}},
      {"''", {""}},
      {"", {}},
  };
  for (const auto& c : kCases) {
    Words words;
    EXPECT_TRUE(SplitJavaOptionsVariable(c.text, &words)) << c.text;
    EXPECT_EQ(words, c.words) << c.text;
  }
  // The complete word "a" before the open quote does not save the result.
  Words words;
  EXPECT_FALSE(SplitJavaOptionsVariable("a 'b", &words));
}

TEST(ArgumentExpansionTest, NoArgumentFileAfterDisableFiles) {
  // Counts the reads, to tell a file that was never opened from one that was read and then
  // ignored.
  int reads = 0;
  ArgumentFileReader reader = [&reads](const std::string&, std::string* text) {
    ++reads;
    *text = "-Dfrom.file=1";
    return true;
  };
  // "@a" comes before the option and is replaced. "@b" comes after it and is kept as a word, and
  // since it does not start with '-', it counts as the class name.
  ArgumentExpansion expansion =
      ExpandLauncherArguments({"@a", "--disable-@files", "@b", "Main"}, nullptr, reader);
  EXPECT_TRUE(expansion.ok);
  EXPECT_EQ(expansion.words,
            (std::vector<std::string>{"-Dfrom.file=1", "--disable-@files", "@b", "Main"}));
  // The one read is for "@a".
  EXPECT_EQ(reads, 1);
}

}  // namespace
