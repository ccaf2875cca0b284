/*
 * Parses "code=action" strings into a list of codes plus one fallback, and looks up the action for
 * an exit code in them. Each string is split at its first equals sign, the action is checked
 * before the code, and a string failing either check goes to the refused list without stopping the
 * rest. Duplicates stay in the list in their given order, and the lookup relies on that order.
 */
#include "service/common/exit_actions.h"

#include <cstring>

namespace {

// Strips spaces and tabs only; text of nothing but blanks becomes empty, which the action and code
// parsers then refuse.
std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool ParseAction(const std::string& word, ExitAction* action) {
  std::string lower = Lower(word);
  if (lower == "restart") *action = ExitAction::kRestart;
  else if (lower == "stop") *action = ExitAction::kStop;
  else if (lower == "fail") *action = ExitAction::kFail;
  else return false;
  return true;
}

// Characters that are no digit get 99, above either base, so one comparison refuses them as well
// as a hex letter in a decimal number: 'a' is 10, which is not below 10.
int DigitValue(char c, unsigned base) {
  int value = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : 99;
  return static_cast<unsigned>(value) < base ? value : -1;
}

// Decimal, -decimal down to INT32_MIN, or 0x hex, all within 32 bits.
bool ParseCode(const std::string& text, uint32_t* code) {
  size_t at = 0;
  unsigned base = 10;
  bool negative = false;
  // A bare "0x" is too short for this branch and is read as decimal, where the 'x' refuses it.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    at = 2;
  } else if (!text.empty() && text[0] == '-') {
    negative = true;
    at = 1;
  }
  if (at >= text.size()) return false;
  uint64_t value = 0;
  for (; at < text.size(); ++at) {
    int digit = DigitValue(text[at], base);
    if (digit < 0) return false;
    value = value * base + static_cast<unsigned>(digit);
    // Checked after each digit, so the value is at most 32 bits before the next multiplication and
    // cannot overflow 64. The negative limit is one higher than INT32_MAX, to admit -2147483648.
    if (value > (negative ? 0x80000000ull : 0xFFFFFFFFull)) return false;
  }
  *code = negative ? static_cast<uint32_t>(0 - value) : static_cast<uint32_t>(value);
  return true;
}

}  // namespace

ExitActionsParse ParseExitActions(const std::vector<std::string>& strings) {
  ExitActionsParse parse;
  for (const std::string& entry : strings) {
    size_t equals = entry.find('=');
    ExitAction action = ExitAction::kNone;
    // Only the first equals sign splits, so "3=stop=x" has the action "stop=x" and is refused.
    if (equals == std::string::npos || !ParseAction(Trimmed(entry.substr(equals + 1)), &action)) {
      parse.refused.push_back(entry);
      continue;
    }
    std::string left = Trimmed(entry.substr(0, equals));
    uint32_t code = 0;
    if (Lower(left) == "default") {
      // Overwritten by each further default string, so the last one holds.
      parse.actions.fallback = action;
    } else if (ParseCode(left, &code)) {
      parse.actions.entries.push_back({code, action});
    } else {
      parse.refused.push_back(entry);
    }
  }
  return parse;
}

ExitAction ExitActionFor(const ExitActions& actions, uint32_t code) {
  // The last string for a code wins.
  for (auto entry = actions.entries.rbegin(); entry != actions.entries.rend(); ++entry) {
    if (entry->code == code) return entry->action;
  }
  return actions.fallback;
}

const char* ExitActionWord(ExitAction action) {
  switch (action) {
    case ExitAction::kRestart:
      return "restart";
    case ExitAction::kStop:
      return "stop";
    case ExitAction::kFail:
      return "fail";
    case ExitAction::kNone:
      break;
  }
  return "none";
}
