// The guide's command tables, run: every command line of the tables in its Commands section
// is executed under Wine against an installation laid out as the package and the guide have
// it (bin with the four programs and zandrelctl, config, lib, jre with the test Java runtime), with its
// placeholders filled in, and its exit code and first line are compared with the row's
// "Exit code" and "First line" cells. So the guide cannot drift from the programs.
//
// The rows run in the guide's order, except -remove, which runs last so that the rows
// after it still have a service. A row whose exit code cell says that the command ends
// after the server ends (zandrel.exe start, restart) runs in the background: the next rows
// run once its server answers, and its exit code and first line are taken after the last
// row, by when a later row (zandrel.exe stop) has ended it.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/check/zandrelcheck_test_support.h"
#include "tests/service/service_test_support.h"
#include "testsupport/fixtures/net.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/patience.h"
#include "testsupport/fixtures/process.h"

namespace {

// What an exit code cell says of a command that runs the server in the foreground.
constexpr char kRunsUntilTheServerEnds[] = "after the server ends";
// The class path the installation's jvm.config gives; the launcher prints it last before
// it starts the virtual machine.
constexpr char kClassPath[] = "../lib";

struct GuideCommand {
  std::string line;                     // as the guide shows it
  std::vector<std::string> firstLines;  // the "First line" cell's code spans; none: "nothing"
  uint32_t exitCode = 0;
  bool background = false;
};

std::string Guide() {
  std::ifstream file(std::string(ZANDREL_SOURCE_DIR) + "/docs/operator-guide.md", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The text of the section that starts with |heading| (its subsections included).
std::string Section(const std::string& guide, const std::string& heading) {
  size_t start = guide.find("\n" + heading + "\n");
  if (start == std::string::npos) return "";
  size_t end = guide.find("\n## ", start + 1);
  return guide.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The cells of a table row ("| a | b |"), an escaped bar kept inside its cell.
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::string cell;
  for (size_t i = 1; i < row.size(); ++i) {
    if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
      cell += '|';
      ++i;
    } else if (row[i] == '|') {
      cells.push_back(cell.size() >= 2 ? cell.substr(1, cell.size() - 2) : "");
      cell.clear();
    } else {
      cell += row[i];
    }
  }
  return cells;
}

std::vector<std::string> CodeSpans(const std::string& cell) {
  std::vector<std::string> spans;
  std::regex span("`([^`]+)`");
  for (auto it = std::sregex_iterator(cell.begin(), cell.end(), span); it != std::sregex_iterator();
       ++it) {
    spans.push_back((*it)[1]);
  }
  return spans;
}

int ColumnOf(const std::vector<std::string>& header, const std::string& name) {
  for (size_t i = 0; i < header.size(); ++i) {
    if (header[i] == name) return static_cast<int>(i);
  }
  return -1;
}

// Every row of the section's tables that has "Command line", "First line" and "Exit code"
// columns, in the guide's order. A cell that cannot be read is a failure.
std::vector<GuideCommand> CommandRows(const std::string& section) {
  std::vector<GuideCommand> rows;
  std::istringstream lines(section);
  std::vector<std::string> header;
  bool inTable = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("|---", 0) == 0) continue;
    if (line.rfind("| ", 0) != 0) {
      inTable = false;
      continue;
    }
    if (!inTable) {
      header = Cells(line);
      inTable = true;
      continue;
    }
    int command = ColumnOf(header, "Command line");
    int first = ColumnOf(header, "First line");
    int exit = ColumnOf(header, "Exit code");
    if (command < 0 || first < 0 || exit < 0) continue;
    std::vector<std::string> cells = Cells(line);
    if (cells.size() != header.size()) {
      ADD_FAILURE() << "a row with another number of cells than its header: " << line;
      continue;
    }
    GuideCommand row;
    std::vector<std::string> commandSpans = CodeSpans(cells[command]);
    std::smatch code;
    if (commandSpans.size() != 1 || !std::regex_search(cells[exit], code, std::regex("\\d+"))) {
      ADD_FAILURE() << "a command row without one command line and an exit code: " << line;
      continue;
    }
    row.line = commandSpans[0];
    row.exitCode = static_cast<uint32_t>(std::stoul(code.str()));
    row.background = cells[exit].find(kRunsUntilTheServerEnds) != std::string::npos;
    row.firstLines = CodeSpans(cells[first]);
    if (row.firstLines.empty() && cells[first] != "nothing") {
      ADD_FAILURE() << "a command row whose first line is neither shown nor nothing: " << line;
      continue;
    }
    rows.push_back(row);
  }
  return rows;
}

// The words of a command line as the C runtime splits it: blanks between words, double
// quotes around a part with blanks (dropped).
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, inWord = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (c == ' ' && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::string Filled(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [placeholder, value] : values) {
    for (size_t at; (at = text.find(placeholder)) != std::string::npos;) {
      text.replace(at, placeholder.size(), value);
    }
  }
  return text;
}

// The first line that holds more than progress dots, "" when there is none.
std::string FirstLine(const std::string& out) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find_first_not_of('.') != std::string::npos) return line;
  }
  return "";
}

// The rows that remove a service run last.
bool IsRemove(const GuideCommand& row) {
  return row.line.find(" -remove ") != std::string::npos ||
         row.line.find(" uninstall ") != std::string::npos;
}

// Runs a guide's command line in the installation: a line that starts with bin\ from the
// installation directory, any other (zandrel.exe ...) from bin.
class GuideRunner {
 public:
  GuideRunner(const CheckInstallation& installation, std::map<std::string, std::string> values)
      : installation_(installation), values_(std::move(values)) {}

  void Run(const GuideCommand& row) {
    SCOPED_TRACE(row.line);
    std::vector<std::string> argv;
    RunOptions options;
    for (const std::string& word : Words(row.line)) argv.push_back(Filled(word, values_));
    ASSERT_FALSE(argv.empty());
    if (argv[0].rfind("bin\\", 0) == 0) {
      options.directory = installation_.tree.root();
      argv[0] = installation_.tree.Path("bin/" + argv[0].substr(4));
    } else {
      options.directory = installation_.tree.Path("bin");
      argv[0] = installation_.tree.Path("bin/" + argv[0]);
    }
    std::cout << "running " << row.line << "\n";
    if (row.background) {
      StartInBackground(row, argv, options);
      return;
    }
    ProcessResult result = RunProcess(argv, options);
    ASSERT_TRUE(result.started) << result.err;
    ASSERT_FALSE(result.timedOut) << "did not finish";
    Compare(row, result);
  }

  // The background commands' ends, once the rows that end them have run.
  void FinishBackground() {
    for (Background& started : background_) {
      SCOPED_TRACE(started.row.line);
      ProcessResult result = started.process->Finish(kPatienceMs);
      ASSERT_FALSE(result.timedOut) << "did not end after the rows that stop its server";
      Compare(started.row, result);
    }
    background_.clear();
  }

 private:
  struct Background {
    GuideCommand row;
    std::unique_ptr<BackgroundProcess> process;
  };

  // The row's server answers before the next row runs: its launcher has printed the class
  // path (after the stop of a restart) and the HTTP port accepts.
  void StartInBackground(const GuideCommand& row, const std::vector<std::string>& argv,
                         const RunOptions& options) {
    Background started{row, std::make_unique<BackgroundProcess>()};
    ASSERT_TRUE(started.process->Start(argv, options));
    BackgroundProcess& process = *started.process;
    background_.push_back(std::move(started));
    ASSERT_TRUE(process.WaitForOutput(std::string(kClassPath) + "\n", kPatienceMs))
        << "did not print its configuration: " << process.OutputSoFar() << process.ErrorSoFar();
    ASSERT_TRUE(WaitForPort(installation_.httpPort, kPatienceMs))
        << "its server did not answer: " << process.OutputSoFar() << process.ErrorSoFar();
  }

  void Compare(const GuideCommand& row, const ProcessResult& result) {
    std::string shown = "printed:\n" + result.out + result.err;
    EXPECT_EQ(row.exitCode, result.exitCode) << shown;
    std::string first = FirstLine(result.out);
    if (row.firstLines.empty()) {
      EXPECT_EQ("", result.out) << shown;
      return;
    }
    bool matched = false;
    for (const std::string& line : row.firstLines)
      matched = matched || first == Filled(line, values_);
    EXPECT_TRUE(matched) << "the first line [" << first << "] is none the guide gives; " << shown;
  }

  const CheckInstallation& installation_;
  std::map<std::string, std::string> values_;
  std::vector<Background> background_;
};

// Removes the service however the test ends.
struct ServiceRemoval {
  std::string name;
  ~ServiceRemoval() { RemoveServiceQuietly(name); }
};

TEST(GuideCommandsTest, EveryCommandLineOfTheCommandTablesGivesItsExitCodeAndFirstLine) {
  std::string guide = Guide();
  ASSERT_FALSE(guide.empty()) << "the guide cannot be read";
  std::vector<GuideCommand> rows = CommandRows(Section(guide, "## Commands"));
  // The tables of the three programs, the setting commands among them.
  ASSERT_GE(rows.size(), 18u);

  CheckInstallation installation;
  ASSERT_TRUE(installation.ready);
  ASSERT_TRUE(installation.tree.CopyFileFrom(BinaryDirectory() + "\\zandrelctl.exe",
                                             "bin/zandrelctl.exe"));
  // The runtime pinned, as the guide advises; the launcher prints it first.
  const std::string javaHome = installation.tree.Path("jre");
  ASSERT_TRUE(installation.tree.WriteFile(
      "config/jvm.config",
      "java.home=" + javaHome + "\njava.args=-Xmx256m\njava.class.path=" + kClassPath + "\n"));
  const std::string name = UniqueServiceName("Guide");
  // The service zandrelctl's table installs.
  const std::string newName = UniqueServiceName("GuideNew");
  ServiceRemoval removal{name};
  ServiceRemoval newRemoval{newName};
  RemoveServiceQuietly(name);
  RemoveServiceQuietly(newName);
  GuideRunner runner(installation, {{"<name>", name},
                                    {"<new-name>", newName},
                                    {"<display>", "Zandrel guide test " + name},
                                    {"<text>", "Runs the Zandrel server (guide test)"},
                                    {"<seconds>", "120"},
                                    {"<kilobytes>", "1024"},
                                    {"<count>", "1000"},
                                    {"<java.home>", javaHome},
                                    {"<version>", ZANDREL_VERSION},
                                    {"<bin>", installation.tree.Path("bin")}});
  for (const GuideCommand& row : rows) {
    if (!IsRemove(row)) runner.Run(row);
    if (HasFatalFailure()) return;
  }
  runner.FinishBackground();
  for (const GuideCommand& row : rows) {
    if (IsRemove(row)) runner.Run(row);
  }
  EXPECT_FALSE(ServiceExists(name));
  EXPECT_FALSE(ServiceExists(newName));
}

}  // namespace
