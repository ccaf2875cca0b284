/*
 * Checks the parser and the help texts through the public functions and the real command table,
 * with no service manager involved. The cases go through Parse, which supplies the program name,
 * and then look at the row, arguments, options or error that come back.
 */
#include "ctl/ctl_command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The parser starts at index 1, so a program name has to stand at index 0. The result holds its
// own strings, and words may end with this call.
ParsedCtlCommandLine Parse(std::vector<const char*> words) {
  words.insert(words.begin(), "zandrelctl");
  return ParseCtlCommandLine(static_cast<int>(words.size()), words.data());
}

TEST(CtlCommandLineTest, CommandsArgumentsAndOptions) {
  ParsedCtlCommandLine install =
      Parse({"install", "Zq", "--start", "delayed", "--depends-on=Tcpip", "--account", "virtual"});
  ASSERT_TRUE(install.error.empty()) << install.error;
  EXPECT_EQ(CtlCommand::kInstall, install.row->command);
  EXPECT_EQ(std::vector<std::string>{"Zq"}, install.arguments);
  EXPECT_EQ("delayed", OptionValue(install, "--start"));
  EXPECT_EQ("Tcpip", OptionValue(install, "--depends-on"));
  ParsedCtlCommandLine status = Parse({"status", "--json", "Zq"});
  EXPECT_TRUE(status.error.empty());
  EXPECT_TRUE(HasOption(status, "--json"));
  // Without the "--" the last word would be refused as an unknown option; with it, set gets the
  // three arguments it needs.
  ParsedCtlCommandLine set = Parse({"set", "Zq", "Parameters", "--", "--not-an-option"});
  EXPECT_TRUE(set.error.empty()) << set.error;
  EXPECT_EQ("--not-an-option", set.arguments[2]);
}

TEST(CtlCommandLineTest, UsageErrorsSayWhatIsAccepted) {
  struct Case {
    std::vector<const char*> words;
    const char* error;
  } cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command \"frobnicate\"; the commands are install, "},
      {{"status"}, "status: takes <name>"},
      {{"status", "a", "b"}, "status: takes <name>"},
      {{"status", "Zq", "--lines", "3"}, "unknown option --lines; it takes --json, --help"},
      {{"logs", "Zq", "--lines"}, "--lines needs a value"},
      {{"status", "Zq", "--json=1"}, "--json takes no value"},
  };
  for (const Case& c : cases) {
    ParsedCtlCommandLine parsed = Parse(c.words);
    // Searches for a part of the message, so the rest of its wording can change without breaking
    // the case.
    EXPECT_NE(std::string::npos, parsed.error.find(c.error)) << parsed.error;
  }
}

TEST(CtlCommandLineTest, HelpForTheToolAndEachCommand) {
  EXPECT_TRUE(Parse({"--help"}).help);
  EXPECT_EQ(nullptr, Parse({"--help"}).row);
  EXPECT_EQ(0u, ToolHelp().find("Usage: zandrelctl <command> [arguments] [--options]\n"));
  for (size_t i = 0; i < kCtlCommandCount; ++i) {
    ParsedCtlCommandLine parsed = Parse({kCtlCommands[i].word, "--help"});
    EXPECT_TRUE(parsed.help);
    // Compares addresses, since row must point into the table itself.
    ASSERT_EQ(&kCtlCommands[i], parsed.row);
    std::string help = CommandHelp(kCtlCommands[i]);
    EXPECT_EQ(0u, help.find(std::string("Usage: zandrelctl ") + kCtlCommands[i].word)) << help;
    EXPECT_NE(std::string::npos, help.find("Exit codes:\n  0  ")) << help;
    EXPECT_NE(std::string::npos, ToolHelp().find(std::string("  ") + kCtlCommands[i].word + " "));
  }
  // Index 6 is the status row; a row inserted before it shifts this index.
  EXPECT_NE(std::string::npos, CommandHelp(kCtlCommands[6]).find("  3  status: the service is not running"));
}

}  // namespace
