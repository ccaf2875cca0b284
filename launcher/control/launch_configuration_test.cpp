/*
 * Checks the path from a jvm.config file to the settings map, and the text helpers behind it. The
 * line rules are tested on literals through Apply, without a file; the loading tests write real
 * files into a temporary tree, because line ends and the byte order mark are handled only there.
 * The name tests cover the derivation of the per-executable file name and its fallback.
 */
#include "launcher/control/launch_configuration.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/fixtures/temp_tree.h"

namespace {

using Settings = std::map<std::string, std::string>;

// The lines share one map, so a key given twice shows which value is kept.
Settings Apply(std::initializer_list<const char*> lines) {
  Settings settings;
  for (const char* line : lines) ApplyLaunchConfigurationLine(line, &settings);
  return settings;
}

TEST(LaunchConfigurationLine, Rules) {
  EXPECT_EQ(Apply({"  java.home=C:\\jre"}), (Settings{{"java.home", "C:\\jre"}}));
  EXPECT_EQ(Apply({"\tjava.home=x"}), (Settings{{"\tjava.home", "x"}}));
  // The '#' test looks at the line before its blanks are trimmed, so an indented '#' starts a key
  // instead of a comment.
  EXPECT_EQ(Apply({"  #java.home=x"}), (Settings{{"#java.home", "x"}}));
  EXPECT_EQ(Apply({"#java.home=x"}), Settings{});
  EXPECT_EQ(Apply({"java.home =x"}), (Settings{{"java.home ", "x"}}));
  // The key ends at the first '=', so later ones stay in the value, as does the trailing space.
  EXPECT_EQ(Apply({"java.args=-Da=b -Dc=d "}), (Settings{{"java.args", "-Da=b -Dc=d "}}));
  EXPECT_EQ(Apply({"java.args=1", "java.args=2"}), (Settings{{"java.args", "1"}}));
  EXPECT_EQ(Apply({"   ", "", "no setting here"}), Settings{});
  EXPECT_EQ(Apply({"=value"}), (Settings{{"", "value"}}));
  EXPECT_EQ(Apply({"key="}), (Settings{{"key", ""}}));
}

TEST(ReplaceAll, SearchesAgainFromTheStart) {
  EXPECT_EQ(ReplaceAll("zandrel.exe", ".exe", "_jvm.config"), "zandrel_jvm.config");
  EXPECT_EQ(ReplaceAll("a,b,,c", ",", ";"), "a;b;;c");
  EXPECT_EQ(ReplaceAll("a/b/c", "/", "\\"), "a\\b\\c");
  EXPECT_EQ(ReplaceAll("aaa", "aa", "a"), "a");
  // The first hit, at 2, leaves "xab"; the search resumes at 1, one before that hit, and finds the
  // "ab" the replacement has just formed.
  EXPECT_EQ(ReplaceAll("xaab", "ab", "b"), "xb");
  EXPECT_EQ(ReplaceAll(".ex", ".exe", "y"), ".ex");
  EXPECT_EQ(ReplaceAll("", ".exe", "y"), "");
}

TEST(TrimLeadingBlanks, OnlySpacesAtTheStart) {
  EXPECT_EQ(TrimLeadingBlanks("  a b "), "a b ");
  EXPECT_EQ(TrimLeadingBlanks("\ta"), "\ta");
  EXPECT_EQ(TrimLeadingBlanks("   "), "");
}

TEST(PerExecutableConfigName, NeverTheExecutableItself) {
  // The name is cut at its first "exe" before the extension is put back: "server.exe.exe" becomes
  // "server." plus ".exe", and replacing ".exe" in "server..exe" gives "server._jvm.config".
  const std::pair<const char*, const char*> cases[] = {
      {"zandrel.exe", "zandrel_jvm.config"},
      {"myexetool.exe", "my_jvm.config"},
      {"server.exe.exe", "server._jvm.config"},
      {"ZANDREL.EXE", "ZANDREL_jvm.config"},
      {"zandrel.Exe", "zandrel_jvm.config"},
      {"zandrel", "zandrel_jvm.config"},
      {"zandrel_jvm.config", "zandrel_jvm_jvm.config"},
      // Not the executable's own name, so it stays as derived.
      {"myexetool.EXE", "my.EXE"},
      // Cut to nothing or to dots, the name would be the launcher's directory or its parent.
      {"exe", "_jvm.config"},
      {"exe[", "_jvm.config"},
      {"EXE", "EXE_jvm.config"},
      {"exe.", "_jvm.config"},
      {"exe..", "_jvm.config"},
      {"exe.exe", "_jvm.config"},
      {"exe.txt", ".txt"},
  };
  for (const auto& c : cases) {
    std::string name = PerExecutableConfigName(c.first);
    EXPECT_EQ(name, c.second) << c.first;
    EXPECT_NE(name, c.first);
    EXPECT_NE(name.find_first_not_of('.'), std::string::npos) << c.first;
  }
}

TEST(LoadLaunchConfiguration, ReadsLinesKeepsFirstAndHandlesLineEnds) {
  TempTree tree;
  // The last line has no line feed, so its carriage return belongs to the value; the second
  // java.args is dropped because the first one wins.
  tree.WriteFile("jvm.config",
                 "# comment\r\njava.args=-Xmx512m\r\n  java.home=C:\\jdk\r\n"
                 "java.args=-Xmx1g\njava.class.path=lib\r\nlast=x\r");
  LaunchSettings settings;
  ASSERT_TRUE(LoadLaunchConfiguration(tree.Path("jvm.config"), &settings));
  EXPECT_EQ(settings, (Settings{{"java.args", "-Xmx512m"},
                                {"java.home", "C:\\jdk"},
                                {"java.class.path", "lib"},
                                {"last", "x\r"}}));
  settings.clear();
  // A failed open returns before a line is applied, so the map stays as it was.
  EXPECT_FALSE(LoadLaunchConfiguration(tree.Path("missing.config"), &settings));
  EXPECT_TRUE(settings.empty());
}

// Notepad's "UTF-8 with BOM" puts three bytes before the first key; only there are they
// no part of the text.
TEST(LoadLaunchConfiguration, SkipsAByteOrderMarkAtTheStartOnly) {
  TempTree tree;
  tree.WriteFile("bom.config", "\xEF\xBB\xBFjava.home=C:\\jdk\r\n\xEF\xBB\xBFx=1\r\n");
  // The mark has to go before the '#' test; otherwise the first line would be stored as a setting
  // whose key starts with the mark.
  tree.WriteFile("bomcomment.config", "\xEF\xBB\xBF#java.home=C:\\old\njava.home=C:\\new\n");
  LaunchSettings settings;
  ASSERT_TRUE(LoadLaunchConfiguration(tree.Path("bom.config"), &settings));
  EXPECT_EQ(settings, (Settings{{"java.home", "C:\\jdk"}, {"\xEF\xBB\xBFx", "1"}}));
  settings.clear();
  ASSERT_TRUE(LoadLaunchConfiguration(tree.Path("bomcomment.config"), &settings));
  EXPECT_EQ(settings, (Settings{{"java.home", "C:\\new"}}));
}

}  // namespace
