// A log written with "LogTimestamps" or "LogWrapperLines" taken apart for the tests: each
// line's stamp checked and removed, the wrapper's own lines set apart from the launchers'
// bytes.
#ifndef ZANDREL_TESTS_SERVICE_CAPTURE_LOG_LINES_SUPPORT_H_
#define ZANDREL_TESTS_SERVICE_CAPTURE_LOG_LINES_SUPPORT_H_

#include <cstddef>
#include <string>
#include <vector>

struct LogLines {
  std::string server;                // the launchers' bytes: stamps and wrapper lines removed
  std::vector<std::string> wrapper;  // each wrapper line's words, marker and line end removed
  std::vector<size_t> wrapperAt;     // for each, where in |server| it stood
  size_t stamps = 0;
};

// Splits |log| at its line ends ("\n"). With |stamped| every line must start with a stamp
// ("2026-12-21T14:03:07.123+01:00 ", a real date and time) and no stamp may be earlier
// than the one before it; a line that starts with the wrapper's marker must end with
// "\r\n". False with |problem| naming the first line that breaks a rule.
bool SplitLogLines(const std::string& log, bool stamped, LogLines* lines, std::string* problem);

// |text| with every "\r\n" removed: what is left of the launchers' bytes when a wrapper line
// may have ended one of their lines early (the pattern the test writers write has no "\r").
std::string WithoutCrLf(const std::string& text);

#endif  // ZANDREL_TESTS_SERVICE_CAPTURE_LOG_LINES_SUPPORT_H_
