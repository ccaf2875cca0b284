// The guide cannot fall behind the code: its tables are compared with the code's own lists
// (the event list among them), and the sources are searched for registry value names and
// exit codes that no list holds yet (as a new one would be at first).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/vm/launcher_exit_codes.h"
#include "rules/exit_codes.h"
#include "rules/service_values.h"
#include "service/common/event_ids.h"
#include "service/runtime/supervision/supervision_rules.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string Guide() {
  return ReadText(std::string(ZANDREL_SOURCE_DIR) + "/docs/operator-guide.md");
}

// The first cells of the guide's table rows ("| 0xC0010100 | ..." gives "0xC0010100").
std::set<std::string> FirstCells(const std::string& guide) {
  std::set<std::string> cells;
  std::regex row(R"re(^\| ([^|]+?) \|)re", std::regex::multiline);
  for (auto it = std::sregex_iterator(guide.begin(), guide.end(), row);
       it != std::sregex_iterator(); ++it) {
    cells.insert((*it)[1]);
  }
  return cells;
}

std::string Hex(uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", id);
  return text;
}

// The product's sources (no tests, fuzzers or test support).
std::vector<std::string> Sources() {
  std::vector<std::string> files;
  for (const char* folder : {"service", "launcher", "check", "ctl"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             std::string(ZANDREL_SOURCE_DIR) + "/" + folder)) {
      std::string path = entry.path().string();
      bool code = path.size() > 4 &&
                  (path.substr(path.size() - 4) == ".cpp" || path.substr(path.size() - 2) == ".h");
      if (entry.is_regular_file() && code && path.find("_test") == std::string::npos &&
          path.find("_fuzzer") == std::string::npos) {
        files.push_back(path);
      }
    }
  }
  return files;
}

// Every first group of |pattern| in the sources.
std::set<std::string> FoundInSources(const std::string& pattern) {
  std::set<std::string> found;
  std::regex expression(pattern);
  for (const std::string& path : Sources()) {
    std::string text = ReadText(path);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression);
         it != std::sregex_iterator(); ++it) {
      found.insert((*it)[1]);
    }
  }
  return found;
}

// The events table's rows by identifier: "| 0xC0010100 | error | ..." gives the type.
std::map<std::string, std::string> EventRows(const std::string& guide) {
  std::map<std::string, std::string> types;
  std::regex row(R"re(^\| (0x[0-9A-F]{8}) \| (\w+) \|)re", std::regex::multiline);
  for (auto it = std::sregex_iterator(guide.begin(), guide.end(), row);
       it != std::sregex_iterator(); ++it) {
    types[(*it)[1]] = (*it)[2];
  }
  return types;
}

const char* TypeWord(uint16_t type) {
  return type == 1 ? "error" : type == 2 ? "warning" : type == 4 ? "information" : "?";
}

TEST(OperatorGuideTest, EveryEventHasItsRowWithItsType) {
  std::string guide = Guide();
  std::map<std::string, std::string> rows = EventRows(guide);
  std::set<std::string> known;
  for (const EventDefinition& event : kEventDefinitions) {
    std::string id = Hex(event.id);
    known.insert(id);
    auto row = rows.find(id);
    if (row == rows.end()) {
      ADD_FAILURE() << "the guide's events table lacks " << id << " (" << event.name << ")";
      continue;
    }
    EXPECT_EQ(TypeWord(event.type), row->second) << id << " (" << event.name << ")";
  }
  std::regex identifier("0x[0-9A-F]{8}");
  for (const std::string& cell : FirstCells(guide)) {
    if (std::regex_match(cell, identifier)) {
      EXPECT_EQ(1u, known.count(cell))
          << "the guide documents " << cell << ", which the event list does not have";
    }
  }
}

TEST(OperatorGuideTest, EveryRegistryValueHasItsRow) {
  std::set<std::string> rows = FirstCells(Guide());
  std::set<std::string> names;
  for (size_t i = 0; i < kServiceValueCount; ++i) names.insert(kServiceValues[i].name);
  // Names kept elsewhere, or passed to the registry as they stand.
  for (
      const char* pattern :
      {R"re(constexpr char k\w*Value\w*\[\] = "(\w+)";)re",
       R"re(SetServiceStringValue\([^;,]*,\s*"(\w+)")re",
       R"re(RegQueryValueExA\([^;]*?"(\w+)")re", R"re(RegSetValueExA\([^;]*?"(\w+)")re"}) {
    for (const std::string& name : FoundInSources(pattern)) names.insert(name);
  }
  for (const std::string& name : names) {
    EXPECT_EQ(1u, rows.count("`" + name + "`"))
        << "the guide's registry tables lack `" << name << "`";
  }
}

// The cells of the guide's table row whose first cell is |first|; empty when there is none.
std::vector<std::string> RowCells(const std::string& guide, const std::string& first) {
  std::istringstream lines(guide);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| " + first + " |", 0) != 0) continue;
    std::vector<std::string> cells;
    size_t at = 1;
    for (size_t bar; (bar = line.find(" |", at)) != std::string::npos; at = bar + 2) {
      cells.push_back(line.substr(at + 1, bar - at - 1));
    }
    return cells;
  }
  return {};
}

std::string UnitText(const ServiceValue& row) { return UnitSuffix(row.unit); }

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Each row of the registry table says what its row in the code says: type, default,
// minimum (and what a smaller value gives), and when it is read.
TEST(OperatorGuideTest, TheRegistryTableMatchesTheRows) {
  const std::string guide = Guide();
  for (const ServiceValue& row : kServiceValues) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> cells = RowCells(guide, std::string("`") + row.name + "`");
    ASSERT_EQ(6u, cells.size());
    EXPECT_EQ(row.type == ValueType::kText        ? "REG_SZ"
              : row.type == ValueType::kMultiText ? "REG_MULTI_SZ"
                                                  : "REG_DWORD",
              cells[1]);
    std::string defaultText = row.use == ValueUse::kArguments || row.use == ValueUse::kCommand ||
                                      row.use == ValueUse::kPriority ||
                                      row.use == ValueUse::kDirectory ||
                                      row.type == ValueType::kMultiText
                                  ? "none"
                              : row.use == ValueUse::kProbePath ? std::string("`") +
                                                                      row.defaultText + "`"
                                                                : std::to_string(row.defaultValue) +
                                                                      UnitText(row);
    EXPECT_EQ(defaultText, cells[2]);
    if (row.belowMinimum == BelowMinimum::kNoMinimum) {
      EXPECT_EQ("none", cells[3]);
    } else {
      std::string minimum = std::to_string(row.minimum) + UnitText(row);
      EXPECT_EQ(0u, cells[3].rfind(minimum + " (", 0)) << cells[3];
      std::string smaller = row.belowMinimum == BelowMinimum::kDefault
                                ? "the default)"
                                : " " + std::to_string(row.minimum) + ")";
      EXPECT_TRUE(EndsWith(cells[3], smaller)) << cells[3] << " does not end in " << smaller;
    }
    const char* serviceStart = "at each service start";
    const char* firstStart = "at the first launcher start";
    if (row.timing == ReadTiming::kAtServiceStart) {
      EXPECT_EQ(serviceStart, cells[4]);
    } else if (row.timing == ReadTiming::kAtFirstLauncherStart) {
      EXPECT_EQ(firstStart, cells[4]);
    } else {
      EXPECT_EQ(0u, cells[4].rfind("at ", 0)) << cells[4];
      EXPECT_NE(serviceStart, cells[4]);
      EXPECT_NE(firstStart, cells[4]);
    }
  }
}

// Each setting command's row says what its command does.
TEST(OperatorGuideTest, TheSettingCommandTableMatchesTheRows) {
  const std::string guide = Guide();
  size_t commands = 0;
  for (const ServiceValue& row : kServiceValues) {
    if (row.command == nullptr) continue;
    ++commands;
    const SettingCommand& command = *row.command;
    SCOPED_TRACE(command.word);
    std::vector<std::string> cells =
        RowCells(guide, std::string("`bin\\zandrelsvc.exe ") + command.word + " <name>`");
    ASSERT_EQ(5u, cells.size());
    EXPECT_EQ(std::string("`") + row.name + "`", cells[1]);
    std::string prints = command.storedFormat;
    std::string word = command.word;
    prints.replace(prints.find("%s"), 2, word.substr(word.find(' ') + 1));
    prints.erase(prints.find('\n'));
    EXPECT_EQ("`" + prints + "`", cells[2]);
    EXPECT_EQ("0", cells[3]);
    EXPECT_EQ(std::to_string(command.threshold) + ": exit code " +
                  std::to_string(command.tooSmallExitCode) + "; stores " +
                  command.replacementText + " where no usable value is stored",
              cells[4]);
  }
  EXPECT_EQ(4u, commands);
}

const ExitCodeTable* const kExitCodeTables[] = {
    &kServiceSpecificExitCodes, &kServiceWin32ExitCodes, &kLauncherExitCodes,
    &kWrapperExitCodes,         &kConsoleExitCodes,      &kCtlExitCodes};

// The codes of exit_codes.h's tables that are not small numbers of everyday code, as
// alternatives of a regular expression: a source that writes one writes an exit code
// outside its list.
std::string DistinctiveCodes() {
  std::set<uint32_t> codes;
  for (const ExitCodeTable* table : kExitCodeTables) {
    for (size_t i = 0; i < table->count; ++i) {
      if (table->rows[i].code >= 100) codes.insert(table->rows[i].code);
    }
  }
  std::string alternatives;
  for (uint32_t code : codes) {
    alternatives += (alternatives.empty() ? "" : "|") + std::to_string(code);
  }
  return alternatives;
}

// Every exit code the programs use is named in its list (exit_codes.h; the launcher's own
// in launcher_exit_codes.h): the sources elsewhere (comments aside) write none of the
// tables' distinctive numbers and report no stop or end no process with a bare number, and
// the files whose functions return the programs' exit codes return no bare number.
TEST(OperatorGuideTest, ExitCodesAreWrittenOnlyInExitCodes) {
  std::regex comment("//[^\n]*");
  ASSERT_NE(DistinctiveCodes(), "");
  std::regex anywhere(
      R"re(\b()re" + DistinctiveCodes() +
      R"re()\b|SERVICE_STOPPED,\s*([1-9]\d*|[^,]+,\s*[1-9]\d*)\s*,|ExitProcess\(\s*\d)re");
  std::regex returned(R"re(return \d+;)re");
  const std::regex exitCodeFiles(
      R"re(/(service_control|setting_command|command_dispatch|service_main|check_main|check_line|ctl_main|ctl_control|ctl_settings|ctl_install)\.cpp$|/launcher/control/main\.cpp$)re");
  for (const std::string& path : Sources()) {
    if (path.find("/exit_codes.") != std::string::npos) continue;
    std::string code = std::regex_replace(ReadText(path), comment, "");
    std::smatch found;
    EXPECT_FALSE(std::regex_search(code, found, anywhere)) << path << ": " << found.str();
    if (std::regex_search(path, exitCodeFiles)) {
      EXPECT_FALSE(std::regex_search(code, found, returned)) << path << ": " << found.str();
    }
  }
}

TEST(OperatorGuideTest, EveryExitCodeHasItsRow) {
  std::set<std::string> rows = FirstCells(Guide());
  std::set<uint32_t> codes;
  for (const ExitCodeTable* table : kExitCodeTables) {
    for (size_t i = 0; i < table->count; ++i) codes.insert(table->rows[i].code);
  }
  // Every service-specific code the supervision can report is in the list.
  for (uint32_t exitCode : {0u, 1u, 2u, 3u, 10u, 50u, 259u, 727727u, 727728u, 0xFFFFFFFFu}) {
    for (bool started : {false, true}) {
      for (bool noRestart : {false, true}) {
        for (ExitAction action :
             {ExitAction::kNone, ExitAction::kRestart, ExitAction::kStop, ExitAction::kFail}) {
          LauncherEndDecision decision = DecideLauncherEnd(exitCode, started, noRestart, action);
          if (decision.serviceSpecificExitCode == 0) continue;
          EXPECT_NE(nullptr,
                    FindExitCode(kServiceSpecificExitCodes, decision.serviceSpecificExitCode))
              << decision.serviceSpecificExitCode << " is not in kServiceSpecificExitCodes";
        }
      }
    }
  }
  for (const std::string& code :
       FoundInSources(R"re(constexpr \w+ k\w*(?:ExitCode|Specific)\w* = (\d+);)re")) {
    codes.insert(static_cast<uint32_t>(std::stoul(code)));
  }
  for (uint32_t code : codes) {
    EXPECT_EQ(1u, rows.count(std::to_string(code))) << "the guide's exit code tables lack " << code;
  }
}

// The guide's launcher table holds exactly the launcher's own codes and those the wrapper
// reads from it; every number that the launcher's main, its start sequence and its VM
// launcher return, leave as the status or exit with is one of its own.
TEST(OperatorGuideTest, EveryLauncherExitCodeHasItsRow) {
  const std::string guide = Guide();
  size_t start = guide.find("\n### Launcher exit codes\n");
  ASSERT_NE(std::string::npos, start);
  std::set<std::string> rows =
      FirstCells(guide.substr(start, guide.find("\n#", start + 1) - start));
  rows.erase("Code");
  std::set<std::string> own;
  for (const LauncherExitCode& row : kLauncherOwnExitCodes) own.insert(std::to_string(row.code));
  std::set<std::string> codes = own;
  for (size_t i = 0; i < kLauncherExitCodes.count; ++i) {
    codes.insert(std::to_string(kLauncherExitCodes.rows[i].code));
  }
  EXPECT_EQ(codes, rows) << "the guide's launcher exit codes differ from the code's lists";
  std::regex ends(R"re((?:return |ExitLauncher\(|\*status = )(\d+)\b)re");
  for (const char* file : {"launcher/control/main.cpp", "launcher/control/start_sequence.cpp",
                           "launcher/vm/java_launcher.cpp", "launcher/vm/launcher_options.cpp",
                           "launcher/vm/allocate.cpp", "launcher/vm/vm_selection.cpp"}) {
    std::string text = ReadText(std::string(ZANDREL_SOURCE_DIR) + "/" + file);
    EXPECT_FALSE(text.empty()) << file;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), ends);
         it != std::sregex_iterator(); ++it) {
      EXPECT_EQ(1u, own.count((*it)[1])) << file << " ends with " << (*it)[1]
                                         << ", which launcher_exit_codes.h does not list";
    }
  }
}

// -console's codes are listed where console mode is described, each once.
TEST(OperatorGuideTest, ConsoleModeListsEveryConsoleExitCode) {
  std::string guide = Guide();
  size_t start = guide.find("\n## Console mode\n");
  ASSERT_NE(start, std::string::npos);
  size_t end = guide.find("\n## ", start + 1);
  std::string section = guide.substr(start, end == std::string::npos ? end : end - start);
  std::regex row(R"re(^\| (\d+) \|)re", std::regex::multiline);
  std::multiset<std::string> rows;
  for (auto it = std::sregex_iterator(section.begin(), section.end(), row);
       it != std::sregex_iterator(); ++it) {
    rows.insert((*it)[1]);
  }
  std::set<std::string> codes;
  for (size_t i = 0; i < kConsoleExitCodes.count; ++i) {
    codes.insert(std::to_string(kConsoleExitCodes.rows[i].code));
  }
  for (const std::string& code : codes) {
    EXPECT_EQ(1u, rows.count(code)) << "console mode's table lacks " << code;
  }
  for (const std::string& code : rows) {
    EXPECT_EQ(1u, codes.count(code)) << "console mode's table has " << code
                                     << ", which kConsoleExitCodes does not";
  }
}

}  // namespace
