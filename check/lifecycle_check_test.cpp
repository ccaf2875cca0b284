// zandrelcheck's lines for ServerEnvironment and ExitActions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/check_rules.h"

namespace {

// Lays strings out as the registry stores REG_MULTI_SZ (type 7): a zero byte after each string and
// one more at the end, so "a", "b" become a, 0, b, 0, 0. Another type can be given to check how
// the same bytes are judged under it.
StoredValue MultiString(const std::vector<std::string>& strings, uint32_t type = 7) {
  StoredValue stored;
  stored.present = true;
  stored.type = type;
  for (const std::string& s : strings) stored.data += s + '\0';
  stored.data += '\0';
  return stored;
}

// Formats the lines in their order, so one comparison covers level, text, hint and sequence.
std::vector<std::string> Shown(const std::vector<CheckLine>& lines) {
  std::vector<std::string> shown;
  for (const CheckLine& line : lines) shown.push_back(FormatCheckLine(line));
  return shown;
}

// Expected as the last line of each case below whose ServerEnvironment is set as a list of
// strings, whether or not a value looks secret.
const char kSecretWarning[] =
    "WARN  ServerEnvironment: every user of this machine may read the service's key -- keep "
    "passwords and other secrets out of it: let the server read them from a file only the "
    "service's account may read";

TEST(LifecycleCheckTest, ServerEnvironmentShowsWhatTheLauncherGets) {
  // Stands for the wrapper's own environment, which the stored strings change.
  const Environment own = {{"Path", "C:\\Windows"}, {"TMP", "C:\\Temp"}};
  // "PATH=C:\x;%PATH%" meets the wrapper's "Path" without regard to case: the old spelling stays
  // and %PATH% becomes C:\Windows. "TMP=" removes the variable. The value of DB_PASSWORD is left
  // out of the line, and so is what follows "=" in a string without a name, while "novalue" is
  // shown as it is. The options variables get a warning of their own right after their line, in
  // lower case too.
  const struct {
    StoredValue stored;
    std::vector<std::string> lines;
  } cases[] = {
      {StoredValue(),
       {"OK    ServerEnvironment: not set, the launcher gets the wrapper's environment"}},
      {MultiString({"FOO=bar", "PATH=C:\\x;%PATH%", "TMP=", "DB_PASSWORD=hunter2"}),
       {"OK    ServerEnvironment: the launcher gets FOO=bar",
        "OK    ServerEnvironment: the launcher gets Path=C:\\x;C:\\Windows",
        "OK    ServerEnvironment: the launcher gets no TMP",
        "OK    ServerEnvironment: the launcher gets DB_PASSWORD=(value not shown)",
        kSecretWarning}},
      {MultiString({"JAVA_TOOL_OPTIONS=-Xmx1g", "novalue", "=hunter2"}),
       {"OK    ServerEnvironment: the launcher gets JAVA_TOOL_OPTIONS=-Xmx1g",
        "WARN  ServerEnvironment sets JAVA_TOOL_OPTIONS, which changes the VM's options behind "
        "java.args -- put the options into java.args in config\\jvm.config instead",
        "WARN  ServerEnvironment: the string \"novalue\" has no NAME= and is left out -- write "
        "each string as NAME=value, or NAME= to remove a variable",
        "WARN  ServerEnvironment: the string \"=(value not shown)\" has no NAME= and is left out "
        "-- write each string as NAME=value, or NAME= to remove a variable",
        kSecretWarning}},
      {MultiString({"_JAVA_OPTIONS=-Da", "jdk_java_options=-Db"}),
       {"OK    ServerEnvironment: the launcher gets _JAVA_OPTIONS=-Da",
        "WARN  ServerEnvironment sets _JAVA_OPTIONS, which changes the VM's options behind "
        "java.args -- put the options into java.args in config\\jvm.config instead",
        "OK    ServerEnvironment: the launcher gets jdk_java_options=-Db",
        "WARN  ServerEnvironment sets jdk_java_options, which changes the VM's options behind "
        "java.args -- put the options into java.args in config\\jvm.config instead",
        kSecretWarning}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.lines, Shown(JudgeServerEnvironment(c.stored, own)));

  StoredValue dword;
  dword.present = true;
  // Type 4 is REG_DWORD, whose data is four bytes; the value is to be turned down for its type,
  // with one line and no warning about secrets.
  dword.type = 4;
  dword.data = std::string(4, '\0');
  std::vector<std::string> lines = Shown(JudgeServerEnvironment(dword, own));
  // Stops the test when the count is wrong, as lines[0] is read next.
  ASSERT_EQ(1u, lines.size());
  // rfind with position 0 finds the text only at the very start, so this is a prefix test; the
  // hint after it is left open.
  EXPECT_EQ(0u, lines[0].rfind("WARN  ServerEnvironment: stored as REG_DWORD, which is not used", 0))
      << lines[0];
}

TEST(LifecycleCheckTest, ExitActionsNamesEachCodeWithItsAction) {
  // 0x2A is 2 * 16 + 10 = 42, so the second string for that code replaces "fail" with "restart"
  // and 42 is listed once. The default is shown as "any other code". A string with an unknown
  // action is left out with a warning, while the good strings beside it still count. The last case
  // stores a list under type 1, REG_SZ, and is read all the same.
  const struct {
    StoredValue stored;
    std::vector<std::string> lines;
  } cases[] = {
      {StoredValue(),
       {"OK    ExitActions: not set, every end of the running server is restarted (or ends the "
        "service with NoRestart)"}},
      {MultiString({"0=stop", "42=fail", "0x2A=restart", "default=fail"}),
       {"OK    ExitActions: 0 stop, 42 restart, any other code fail"}},
      {MultiString({"727727=stop", "42=halt"}),
       {"OK    ExitActions: 727727 stop",
        "WARN  ExitActions: 727727 is not used: a server that ends with it is never restarted "
        "and stops the service with code 727727 -- leave 727727 out of ExitActions",
        "WARN  ExitActions: the string \"42=halt\" is no <code>=<action> and is left out -- "
        "write <code>=restart, stop or fail, or default=<action>; codes in decimal or 0x hex"}},
      {MultiString({"1=stop"}, 1), {"OK    ExitActions: 1 stop"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.lines, Shown(JudgeExitActions(c.stored)));
}

}  // namespace

namespace {

// A REG_SZ value (type 1) with its closing zero byte. Text("") is therefore present but empty,
// which is not the same as a default StoredValue.
StoredValue Text(const std::string& text, uint32_t type = 1) {
  StoredValue stored;
  stored.present = true;
  stored.type = type;
  stored.data = text + '\0';
  return stored;
}

TEST(LifecycleCheckTest, AHooksProgramIsFoundAndQuotedWhereItHoldsABlank) {
  // A quoted program ends at the next quote, or at the end of the text when none follows, and
  // still counts as quoted. An unquoted one starts after leading blanks and ends at the next
  // blank. An empty line gives an empty program.
  const struct {
    std::string commandLine;
    std::string program;
    bool quoted;
  } splits[] = {
      {"\"C:\\Program Files\\x\\check.exe\" -a", "C:\\Program Files\\x\\check.exe", true},
      {"  check.cmd a b", "check.cmd", false},
      {"cmd.exe", "cmd.exe", false},
      {"\"unclosed", "unclosed", true},
      {"", "", false},
  };
  for (const auto& c : splits) {
    HookProgram program = HookProgramOf(c.commandLine);
    EXPECT_EQ(c.program, program.program) << c.commandLine;
    EXPECT_EQ(c.quoted, program.quoted) << c.commandLine;
  }
  // The row tells JudgeHookCommand which value it judges; the expected lines carry its name.
  const ServiceValue& row = ServiceValueRow(ServiceValueId::kPreStartCommand);
  // What was found on disk is handed in, so the test needs no files. The first path is the program
  // as the command line is split, the second the one found when its blanks are taken as part of
  // the path. With only the second, the line asks for quotes, since Windows would stop at
  // "C:\Program". With neither, the program is reported as not found. An empty command counts as
  // not set, and a wrong type is told before any program is looked at.
  const struct {
    StoredValue stored;
    HookProgramFound found;
    std::string line;
  } cases[] = {
      {StoredValue(), {}, "OK    PreStartCommand: not set"},
      {Text(""), {}, "OK    PreStartCommand: not set"},
      {Text("check.cmd --db"), {"C:\\z\\bin\\check.cmd", ""},
       "OK    PreStartCommand: runs C:\\z\\bin\\check.cmd"},
      {Text("nothing.exe"), {},
       "FAIL  PreStartCommand: the program nothing.exe is not found -- give the program's full "
       "path, in quotes when it holds a blank; a relative one is taken in bin"},
      {Text("C:\\Program Files\\x\\check.exe -a"), {"", "C:\\Program Files\\x\\check.exe"},
       "FAIL  PreStartCommand: the program C:\\Program Files\\x\\check.exe holds a blank and is "
       "not quoted, so Windows runs C:\\Program -- put the program in quotes: \"C:\\Program "
       "Files\\x\\check.exe\" ..."},
      {Text("x", 4), {}, "WARN  PreStartCommand: stored as REG_DWORD, which is not used -- "
                         "store the command line as REG_SZ"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = Shown(JudgeHookCommand(row, c.stored, c.found));
    // Each command gives exactly one line; the ASSERT guards the access to lines[0].
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(c.line, lines[0]);
  }
}

}  // namespace
