/*
 * Checks the argument parser and the directory splitter against literal inputs. Parse builds an
 * argv from plain words, runs ParseCommandLine and flattens the result into a Parsed that the
 * tests compare field by field. The null-entry test builds its own argv, because Parse passes an
 * argc that matches its entries.
 */
#include "launcher/control/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Parsed {
  Command command;
  int count;
  int nohup;
  std::string eventName;
  // Tells a name that was not given from an empty one, since both leave eventName empty.
  bool hasEventName;
};

// Takes the words by value because argv needs pointers to writable characters. The pointers stay
// valid for the call, as words is not resized after they are taken.
Parsed Parse(std::vector<std::string> words) {
  std::vector<char*> argv;
  std::string program = "zandrel.exe";
  argv.push_back(&program[0]);
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  // The closing null entry is left out of argc, as in the argv that main receives.
  int argc = static_cast<int>(argv.size()) - 1;
  CommandLine line = ParseCommandLine(argc, argv.data());
  Parsed parsed{line.command, line.count, line.noHangup ? 1 : 0,
                line.startEventName.value_or(""), line.startEventName.has_value()};
  return parsed;
}

struct Case {
  std::vector<std::string> words;
  Command command;
  int count;
};

// The count starts at 1 and grows by one for each command word, console or ntservice. Unknown
// words, help, usage and nohup add nothing, so "-stop -username status" gives 3. The event's name
// is consumed uncounted, which leaves the ntservice row at 2.
TEST(ParseCommandLine, KeywordsCommandsAndCounts) {
  const Case cases[] = {
      {{}, Command::kNone, 1},
      {{"start"}, Command::kStart, 2},
      {{"-start"}, Command::kStart, 2},
      {{"START"}, Command::kStart, 2},
      {{"-Status"}, Command::kStatus, 2},
      {{"stop"}, Command::kStop, 2},
      {{"restart"}, Command::kRestart, 2},
      {{"start", "console"}, Command::kStart, 3},
      {{"console", "start"}, Command::kStart, 3},
      {{"restart", "console"}, Command::kRestart, 3},
      {{"help"}, Command::kUsage, 1},
      {{"-usage"}, Command::kUsage, 1},
      {{"-?"}, Command::kNone, 1},
      {{"start", "stop"}, Command::kStop, 3},
      {{"stop", "start"}, Command::kStart, 3},
      {{"start", "help"}, Command::kUsage, 2},
      {{"console"}, Command::kNone, 2},
      {{"nohup"}, Command::kNone, 1},
      {{"--start"}, Command::kNone, 1},
      {{"starts"}, Command::kNone, 1},
      {{"-stop", "-username", "status"}, Command::kStatus, 3},
      {{"-nohup", "-ntservice", "Svc-StartEvent", "-startByNTService"}, Command::kStart, 2},
      {{"start", "console", "console", "status"}, Command::kStatus, 5},
  };
  for (const Case& c : cases) {
    Parsed parsed = Parse(c.words);
    std::string label = ::testing::PrintToString(c.words);
    EXPECT_EQ(parsed.command, c.command) << label;
    EXPECT_EQ(parsed.count, c.count) << label;
  }
}

TEST(ParseCommandLine, NtserviceTakesTheNextArgumentWhateverItSays) {
  Parsed parsed = Parse({"-ntservice", "start"});
  EXPECT_EQ(parsed.command, Command::kStart);
  EXPECT_EQ(parsed.count, 2);
  EXPECT_EQ(parsed.eventName, "start");

  // With nothing after it, ntservice still selects start over the earlier stop and is counted: 1 +
  // 2 = 3. The name stays unset.
  parsed = Parse({"stop", "-ntservice"});
  EXPECT_EQ(parsed.command, Command::kStart);
  EXPECT_EQ(parsed.count, 3);
  EXPECT_FALSE(parsed.hasEventName);

  // A later ntservice replaces the earlier name, and neither name is counted.
  parsed = Parse({"ntservice", "first", "NTSERVICE", "second"});
  EXPECT_EQ(parsed.eventName, "second");
  EXPECT_EQ(parsed.count, 3);
}

TEST(ParseCommandLine, LongEventNameIsKeptWhole) {
  std::string name(400, 'e');
  EXPECT_EQ(Parse({"-ntservice", name}).eventName, name);
}

TEST(ParseCommandLine, NohupSetsTheFlagOnly) {
  Parsed parsed = Parse({"-NOHUP", "start"});
  EXPECT_EQ(parsed.nohup, 1);
  EXPECT_EQ(parsed.count, 2);
  EXPECT_EQ(Parse({"start"}).nohup, 0);
}

// The null at index 2 ends the walk although argc is 4; reading on would make a string of a null
// pointer.
TEST(ParseCommandLine, StopsAtANullEntry) {
  std::string program = "zandrel.exe", start = "start";
  char* argv[] = {&program[0], &start[0], nullptr, nullptr};
  CommandLine line = ParseCommandLine(4, argv);  // claims more entries than there are
  EXPECT_EQ(line.command, Command::kStart);
  EXPECT_EQ(line.count, 2);
}

TEST(DirectoryOfPath, DriveAndDirectoryWithoutTrailingSeparator) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\srv\\bin\\zandrel.exe", "C:\\srv\\bin"},
      {"C:\\zandrel.exe", "C:"},
      {"zandrel.exe", ""},
      {"D:zandrel.exe", "D:"},
      {"\\\\host\\share\\bin\\z.exe", "\\\\host\\share\\bin"},
      {"/opt/zandrel/bin/zandrel", "/opt/zandrel/bin"},
  };
  for (const auto& c : cases) EXPECT_EQ(DirectoryOfPath(c.first), c.second) << c.first;
}

}  // namespace
