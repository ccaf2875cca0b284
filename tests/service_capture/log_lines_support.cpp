/*
 * Takes a captured log apart line by line so that tests can compare the launchers' bytes with what
 * was written. Each line first loses its stamp, if stamps are expected, and is then sorted by the
 * wrapper's marker into the wrapper's lines or the launchers' text. The first line that breaks a
 * rule ends the split, and the results gathered up to then stay in the caller's struct.
 */
#include "tests/service_capture/log_lines_support.h"

#include "service/runtime/capture/log_line_stamps.h"
#include "service/runtime/capture/wrapper_lines.h"

namespace {

bool Digits(const std::string& text, size_t at, size_t count, int* value) {
  *value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    *value = *value * 10 + (text[i] - '0');
  }
  return true;
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
long long DaysFromCivil(int year, int month, int day) {
  // Counting the year from March puts the leap day last, so January and February belong to the
  // year before: 1970-01-01 becomes year 1969, day 306, and the sum comes to 0.
  year -= month <= 2;
  long long era = (year >= 0 ? year : year - 399) / 400;
  long long yearOfEra = year - era * 400;
  long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The stamp at the start of |line| as milliseconds of UTC; false when there is none.
bool ParseStamp(const std::string& line, long long* utcMs) {
  if (line.size() < kLineStampSize) return false;
  const char* shape = "dddd-dd-ddTdd:dd:dd.ddd+dd:dd ";
  for (size_t i = 0; i < kLineStampSize; ++i) {
    char want = shape[i];
    char got = line[i];
    // Position 23 is the offset's sign, where a minus is as good as the plus in the shape.
    if (want == 'd' ? (got < '0' || got > '9') : (i == 23 ? (got != '+' && got != '-') : got != want)) {
      return false;
    }
  }
  int year, month, day, hour, minute, second, ms, offsetHours, offsetMinutes;
  // The shape check has already proved these positions to be digits, so the results need no test.
  Digits(line, 0, 4, &year);
  Digits(line, 5, 2, &month);
  Digits(line, 8, 2, &day);
  Digits(line, 11, 2, &hour);
  Digits(line, 14, 2, &minute);
  Digits(line, 17, 2, &second);
  Digits(line, 20, 3, &ms);
  Digits(line, 24, 2, &offsetHours);
  Digits(line, 27, 2, &offsetMinutes);
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 ||
      offsetHours > 14 || offsetMinutes > 59) {
    return false;
  }
  // Local time is ahead of UTC by the offset: 14:03:07.123+01:00 gives 60 minutes here and
  // 13:03:07.123 UTC below.
  long long offset = (offsetHours * 60 + offsetMinutes) * (line[23] == '-' ? -1 : 1);
  long long localMs =
      ((DaysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60000LL + second * 1000LL + ms;
  *utcMs = localMs - offset * 60000;
  return true;
}

std::string Quoted(const std::string& line) {
  std::string shown = line.substr(0, 80);
  for (char& c : shown) {
    if (c == '\r' || c == '\n') c = '|';
  }
  return "\"" + shown + "\"";
}

}  // namespace

bool SplitLogLines(const std::string& log, bool stamped, LogLines* lines, std::string* problem) {
  const std::string marker = kWrapperLineMarker;
  long long last = 0;
  size_t number = 0;
  for (size_t at = 0; at < log.size(); ++number) {
    size_t end = log.find('\n', at);
    // A last line without a line end runs to the end of the log.
    end = end == std::string::npos ? log.size() : end + 1;
    std::string line = log.substr(at, end - at);
    at = end;
    std::string where = "line " + std::to_string(number + 1) + " " + Quoted(line);
    if (stamped) {
      long long utcMs = 0;
      if (!ParseStamp(line, &utcMs)) {
        *problem = where + ": no stamp";
        return false;
      }
      // Equal stamps pass, since several lines can fall in one millisecond.
      if (lines->stamps > 0 && utcMs < last) {
        *problem = where + ": earlier than the line before";
        return false;
      }
      last = utcMs;
      ++lines->stamps;
      line.erase(0, kLineStampSize);
    }
    if (line.compare(0, marker.size(), marker) == 0) {
      // The size test comes first so that the marker's own bytes cannot count as the line end and
      // the length taken below cannot wrap around.
      if (line.size() < marker.size() + 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) {
        *problem = where + ": a wrapper line without its line end";
        return false;
      }
      lines->wrapper.push_back(line.substr(marker.size(), line.size() - marker.size() - 2));
      lines->wrapperAt.push_back(lines->server.size());
    } else {
      lines->server += line;
    }
  }
  return true;
}

std::string WithoutCrLf(const std::string& text) {
  std::string left;
  left.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A "\r" without "\n" after it stays: "a\r\r\nb" becomes "a\rb".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    left += text[i];
  }
  return left;
}
