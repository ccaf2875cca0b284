// One line of zandrelcheck's report: a level, what was found and, where it is not OK,
// what to do about it.
#ifndef ZANDREL_CHECK_CHECK_LINE_H_
#define ZANDREL_CHECK_CHECK_LINE_H_

#include <string>
#include <vector>

enum class CheckLevel { kOk, kWarn, kFail };

struct CheckLine {
  CheckLevel level;
  std::string text;
  std::string hint;  // empty for OK lines
};

CheckLine Ok(const std::string& text);
CheckLine Warn(const std::string& text, const std::string& hint);
CheckLine Fail(const std::string& text, const std::string& hint);

// "OK    text", "WARN  text -- hint", "FAIL  text -- hint": one line, no line end; control
// characters in the texts are shown as blanks, so a file's garbage cannot break the line.
std::string FormatCheckLine(const CheckLine& line);

// 1 when any line is FAIL, else 0.
int CheckExitCode(const std::vector<CheckLine>& lines);

#endif  // ZANDREL_CHECK_CHECK_LINE_H_
