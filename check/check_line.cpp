/*
 * Turns findings into report lines and an exit code: Ok, Warn and Fail build a CheckLine,
 * FormatCheckLine renders it with both texts cut to length and cleaned, and CheckExitCode sums up
 * a whole list of them.
 */
#include "check/check_line.h"

#include "rules/exit_codes.h"

namespace {

// Longest text shown of one finding; file contents can be arbitrarily long.
constexpr size_t kLongestText = 400;

std::string Printable(const std::string& text) {
  std::string shown = text.size() > kLongestText ? text.substr(0, kLongestText) + "..." : text;
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  }
  return shown;
}

}  // namespace

CheckLine Ok(const std::string& text) { return {CheckLevel::kOk, text, ""}; }

CheckLine Warn(const std::string& text, const std::string& hint) {
  return {CheckLevel::kWarn, text, hint};
}

CheckLine Fail(const std::string& text, const std::string& hint) {
  return {CheckLevel::kFail, text, hint};
}

std::string FormatCheckLine(const CheckLine& line) {
  // Indexed by the numeric value of CheckLevel, so the order must match the enum; each word is
  // padded to six characters to line the texts up.
  static const char* const kLevels[] = {"OK    ", "WARN  ", "FAIL  "};
  std::string formatted = kLevels[static_cast<int>(line.level)] + Printable(line.text);
  if (line.level != CheckLevel::kOk && !line.hint.empty()) {
    formatted += " -- " + Printable(line.hint);
  }
  return formatted;
}

int CheckExitCode(const std::vector<CheckLine>& lines) {
  for (const CheckLine& line : lines) {
    if (line.level == CheckLevel::kFail) return kCheckExitCodeFailed;
  }
  return kCheckExitCodeClean;
}
