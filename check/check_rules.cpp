/*
 * Judges stored service values, jvm.config keys, ports, the last exit code and the service
 * account, and returns each verdict as a CheckLine with a hint; it works on facts handed in and
 * looks nothing up itself. JudgeServiceValue is the way in for a single registry value: it picks a
 * judge by the value's use. The judges read the bytes through shared readers such as
 * NumberFromStored and ReadStoredNumber, so that a line can tell the value in effect beside the
 * one stored. They test in a fixed order, not set first, then what cannot be read or used, and OK
 * last, and later steps rely on the earlier returns. No state is kept between calls.
 */
#include "check/check_rules.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "launcher/control/launch_configuration.h"
#include "launcher/control/watchdog_rules.h"
#include "rules/exit_codes.h"
#include "rules/health_probe_rules.h"
#include "rules/launcher_command_line.h"
#include "rules/launcher_placement.h"
#include "rules/output_capture_rules.h"
#include "rules/service_settings.h"
#include "rules/setting_rules.h"
#include "service/common/edit_distance.h"
#include "service/common/exit_actions.h"

// Only the pointer and the size are taken over, not the bytes: the result is valid as long as
// |stored| lives and its data is not changed.
StoredBytes BytesOf(const StoredValue& stored) {
  StoredBytes bytes;
  bytes.present = stored.present;
  bytes.type = stored.type;
  bytes.data = stored.data.data();
  bytes.size = stored.data.size();
  return bytes;
}

// The numbers are the registry's own type codes; one without a case here, such as 6, comes out as
// "type 6".
std::string RegistryTypeName(uint32_t type) {
  switch (type) {
    case 0:
      return "REG_NONE";
    case 1:
      return "REG_SZ";
    case 2:
      return "REG_EXPAND_SZ";
    case 3:
      return "REG_BINARY";
    case 4:
      return "REG_DWORD";
    case 5:
      return "REG_DWORD_BIG_ENDIAN";
    case 7:
      return "REG_MULTI_SZ";
    case 11:
      return "REG_QWORD";
    default:
      return "type " + std::to_string(type);
  }
}

namespace {

constexpr uint32_t kRegSz = kRegSzType;
constexpr uint32_t kRegExpandSz = kRegExpandSzType;
constexpr uint32_t kRegDword = kRegDwordType;

// The bytes up to the first zero, as the wrapper's text readers see them.
std::string AsText(const std::string& data) {
  // strnlen stops at the end of the data when there is no zero, so a value stored without a
  // terminator is taken whole and nothing past it is read. The five bytes "60", zero, "ab" give
  // "60".
  return data.substr(0, strnlen(data.data(), data.size()));
}

StoredBytes Bytes(const StoredValue& stored) { return BytesOf(stored); }

// The setting command that stores a value correctly.
std::string CommandFor(const ServiceValue& value, const std::string& serviceName) {
  // |command| may be null, for a value that no setting command stores; the word is then left empty
  // instead of being read through the null pointer.
  std::string word = value.command != nullptr ? value.command->word : "";
  return "store it with zandrelsvc " + word + " " + serviceName;
}

std::string Unit(const ServiceValue& value) { return UnitSuffix(value.unit); }

// A number stored as text by a setting command.
CheckLine JudgeTextNumber(const ServiceValue& value, const StoredValue& stored,
                          const std::string& serviceName) {
  std::string name = value.name;
  std::string unit = Unit(value);
  std::string defaultText = std::to_string(value.defaultValue) + unit + " (the default)";
  if (!stored.present) return Ok(name + ": not set, " + defaultText);
  std::string hint = CommandFor(value, serviceName);
  int32_t number = 0;
  // |number| is the number as it was written, which the two limits below are compared with. When
  // the reader gives none there is nothing to compare, and the line can only name the default.
  if (!TextNumberFromStored(value, Bytes(stored), &number)) {
    return Warn(name + ": " + std::to_string(stored.data.size()) +
                    " bytes, too long to be read: ignored, " + defaultText + " applies",
                hint);
  }
  // The number in effect is asked from NumberFromStored and not worked out here, so the line
  // agrees with that reader whichever limit was hit.
  std::string effective = std::to_string(NumberFromStored(value, Bytes(stored))) + unit;
  // Comparing in 64 bits keeps a negative |number| negative. Against an unsigned 32-bit limit, -1
  // would turn into 4294967295 and not count as below the minimum.
  bool ignored = value.belowMinimum != BelowMinimum::kNoMinimum &&
                 number < static_cast<int64_t>(value.minimum);
  // A |longest| of 0 means that there is no upper limit. An ignored number is not tested again, so
  // at most one of |ignored| and |held| is true.
  bool held = !ignored && value.longest != 0 && number > static_cast<int64_t>(value.longest);
  bool isText = stored.type == kRegSz || stored.type == kRegExpandSz;
  // The type is judged before the limits: a value of the wrong type gets this warning alone, even
  // when its number is out of range too, and |effective| still tells what applies.
  if (!isText) {
    return Warn(name + ": stored as " + RegistryTypeName(stored.type) +
                    "; the wrapper reads its bytes as text, giving " + effective,
                "it must be REG_SZ: " + hint);
  }
  std::string shown = "\"" + AsText(stored.data) + "\"";
  if (ignored) {
    return Warn(name + ": " + shown + " is below the minimum of " + std::to_string(value.minimum) +
                    unit + " and is ignored; " + effective + " applies",
                hint);
  }
  if (held) {
    return Warn(
        name + ": " + shown + " is longer than the longest time-out; " + effective + " applies",
        hint);
  }
  return Ok(name + ": " + effective);
}

// How a number that takes decimal text was stored, for its line: ", stored as REG_SZ
// \"60\"" for text, nothing for a REG_DWORD.
std::string StoredAs(const StoredValue& stored, const StoredNumber& number) {
  if (number.form != NumberForm::kDecimalText) return "";
  return ", stored as " + RegistryTypeName(stored.type) + " \"" + AsText(stored.data) + "\"";
}

// What a flag means, on (nonzero) and off (0 or not set), and the hint's words for both.
struct FlagMeaning {
  ServiceValueId id;
  const char* on;
  const char* off;
  const char* choices;
};

// A flag without a row is still reported, in the plain words that MeaningOfFlag falls back to; a
// new flag needs a row only to get its own wording.
constexpr FlagMeaning kFlagMeanings[] = {
    {ServiceValueId::kNoRestart, "the launcher is not restarted when it ends",
     "the launcher is restarted when it ends", "1 (no restart) or 0 (restart)"},
    {ServiceValueId::kLogTimestamps, "every log line starts with the local time it was read",
     "log lines carry no time stamp", "1 (stamps) or 0 (none)"},
    {ServiceValueId::kLogWrapperLines,
     "the wrapper writes its own lines, marked \"[zandrelsvc]\", into both logs",
     "the logs hold only what the launchers wrote", "1 (wrapper lines) or 0 (none)"},
    {ServiceValueId::kLogCompressRotated, "each rotated log is compressed to <file>.gz",
     "rotated logs are not compressed", "1 (compress) or 0 (do not)"},
    {ServiceValueId::kStopOnPreshutdown,
     "the service also stops its server on the pre-shutdown notice, with its full StopTimeout",
     "the service stops at the stop and shutdown controls only", "1 (pre-shutdown) or 0 (not)"},
};

FlagMeaning MeaningOfFlag(ServiceValueId id) {
  for (const FlagMeaning& meaning : kFlagMeanings) {
    if (meaning.id == id) return meaning;
  }
  // JudgeDword asks for the meaning of slots as well as flags, so an id without a row must still
  // give usable words.
  return {id, "on", "off", "1 (on) or 0 (off)"};
}

// Serves two uses: the flags, and the slot that holds the number of the rotated log to overwrite
// next; |flag| picks the wording throughout. The forms that give no number return first, so
// |read.applied| is used only when one was read.
CheckLine JudgeDword(const ServiceValue& value, const StoredValue& stored) {
  std::string name = value.name;
  bool flag = value.use == ValueUse::kFlag;
  FlagMeaning flagMeaning = MeaningOfFlag(value.id);
  if (!stored.present) {
    return Ok(name + (flag ? std::string(": not set, ") + flagMeaning.off
                           : ": not set, the ring of rotated logs starts at " +
                                 std::to_string(value.defaultValue)));
  }
  std::string hint = flag ? std::string("store it as REG_DWORD ") + flagMeaning.choices
                          : "delete it; the wrapper writes it itself";
  StoredNumber read = ReadStoredNumber(value, Bytes(stored));
  if (read.form == NumberForm::kNotDecimal) {
    return Warn(name + ": " + RegistryTypeName(stored.type) + " \"" + AsText(stored.data) +
                    "\" is not a decimal number: ignored, " + flagMeaning.off,
                hint);
  }
  if (read.form == NumberForm::kUnreadable) {
    // The two causes get different words: a string is too long, anything else is wider than four
    // bytes. A string type counts as text only where TakesDecimalText lets this value be written
    // in digits.
    bool text = TakesDecimalText(value) && (stored.type == kRegSz || stored.type == kRegExpandSz);
    return Warn(name + ": " + std::to_string(stored.data.size()) +
                    (text ? " bytes, too long to be read" : " bytes, more than a DWORD") +
                    ": cannot be read and is ignored",
                hint);
  }
  uint32_t number = read.applied;
  // Any nonzero number turns a flag on, so 2 means the same as 1; for the slot the number itself
  // counts, and 3 gives "rotated log 3 is overwritten next".
  std::string meaning = flag ? (number != 0 ? flagMeaning.on : flagMeaning.off)
                             : "rotated log " + std::to_string(number) + " is overwritten next";
  // Decimal text is an accepted form and must be settled here: the test below objects to every
  // type but REG_DWORD and would warn about a REG_SZ "1" as well.
  if (read.form == NumberForm::kDecimalText) {
    return Ok(name + ": " + std::to_string(number) + StoredAs(stored, read) + ", " + meaning);
  }
  // The number was read and is used even so; the warning is about the form, as only a REG_DWORD of
  // exactly four bytes passes without remark.
  if (stored.type != kRegDword || stored.data.size() != 4) {
    return Warn(name + ": stored as " + RegistryTypeName(stored.type) + " of " +
                    std::to_string(stored.data.size()) + " bytes; read as " +
                    std::to_string(number) + ": " + meaning,
                hint);
  }
  return Ok(name + ": " + std::to_string(number) + ", " + meaning);
}

CheckLine JudgeArguments(const ServiceValue& value, const StoredValue& stored) {
  std::string name = value.name;
  if (!stored.present) return Ok(name + ": not set, the launcher gets no arguments from it");
  std::string hint = "store the launcher options as one REG_SZ, separated by tabs";
  // The limit is held against the stored bytes, with any terminator and whatever follows it, not
  // against the text up to the first zero.
  if (stored.data.size() > kParametersSize) {
    return Warn(name + ": " + std::to_string(stored.data.size()) + " bytes, more than the " +
                    std::to_string(kParametersSize) +
                    " the wrapper reads: ignored, the launcher gets no arguments from it",
                hint);
  }
  if (stored.type != kRegSz && stored.type != kRegExpandSz) {
    return Warn(name + ": stored as " + RegistryTypeName(stored.type) + "; read as text all the same",
                hint);
  }
  // The text is not shown: it may hold a -password.
  std::string text = AsText(stored.data);
  std::string size = std::to_string(text.size()) + " characters (not shown)";
  // Only a value without any tab is taken to use blanks as separators. "-a 1" draws the warning,
  // while "-a", a tab and "1 2" passes, since there the blank lies inside a token.
  if (text.find(' ') != std::string::npos && text.find('\t') == std::string::npos) {
    return Warn(name + ": set, " + size +
                    ", with blanks but no tab: the wrapper splits it at tabs only and appends "
                    "each token unquoted to the launcher's command lines, so the blanks split "
                    "it into words there, and a -username or -password written with blanks "
                    "is no pair: the password reaches the start command line",
                hint + ", one token between each two tabs");
  }
  return Ok(name + ": set, " + size);
}

// The line for a log value read as |number| (|line| names it), with what it does to the
// files; any other value's line as it is.
CheckLine JudgeLogFilesValue(const ServiceValue& value, uint32_t number, const std::string& line) {
  std::string n = std::to_string(number);
  if (value.id == ServiceValueId::kLogRetentionDays) {
    return Ok(line + (number == 0 ? ", rotated logs are kept"
                                  : ", numbered logs last written more than " + n +
                                        " days ago are deleted at each rotation"));
  }
  if (value.id != ServiceValueId::kLogRotationMinutes) return Ok(line);
  // Minutes in a day. Rotation periods are counted from midnight, so this is both the longest
  // period that has an effect and the number that shorter ones are measured against.
  constexpr uint32_t kDay = 1440;
  if (number == 0) return Ok(line + ", rotated by size only");
  if (number > kDay) {
    return Warn(line + " is more than a day: rotated daily at midnight, as with 1440",
                "store 1440 for daily rotation, or fewer minutes");
  }
  std::string boundaries = number == kDay ? ", rotated at the first write after midnight"
                                          : ", rotated at the first write after midnight and "
                                            "after every " +
                                                n + " min from it";
  // |number| is not 0 here, as that case has returned, so the remainder is defined. 60 divides
  // 1440 and every period is equally long; 1000 does not, and the day ends with a period of 1440 %
  // 1000 = 440 min, which the line mentions.
  if (kDay % number == 0) return Ok(boundaries.insert(0, line));
  return Ok(line + boundaries + "; the last period of each day is " +
            std::to_string(kDay % number) + " min");
}

// The values added for restarts, containment, the liveness probe and the logs: a REG_DWORD,
// or decimal text in a REG_SZ or REG_EXPAND_SZ; at most 4 bytes of any other type; silently
// the default when missing or unreadable, the minimum when below it.
CheckLine JudgeDwordNumber(const ServiceValue& value, const StoredValue& stored) {
  std::string name = value.name;
  std::string unit = Unit(value);
  std::string defaultText = std::to_string(value.defaultValue) + unit + " (the default)";
  if (!stored.present) return Ok(name + ": not set, " + defaultText);
  std::string hint = "store it as a REG_DWORD";
  // One read gives three things: the form, which decides between the branches below, |read|, the
  // number as stored, and |applied|, the number in effect. The two numbers mean something only
  // after the two forms without a number have returned.
  StoredNumber number = ReadStoredNumber(value, Bytes(stored));
  if (number.form == NumberForm::kNotDecimal) {
    return Warn(name + ": " + RegistryTypeName(stored.type) + " \"" + AsText(stored.data) +
                    "\" is not a decimal number: ignored, " + defaultText + " applies",
                "store digits only, or store it as a REG_DWORD");
  }
  if (number.form == NumberForm::kUnreadable) {
    bool text = stored.type == kRegSz || stored.type == kRegExpandSz;
    return Warn(name + ": " + RegistryTypeName(stored.type) + " of " + std::to_string(stored.data.size()) +
                    (text ? " bytes, too long to be read" : " bytes, more than a DWORD") +
                    ": ignored, " + defaultText + " applies",
                hint);
  }
  std::string read = std::to_string(number.read) + unit;
  // The numbers differ when the minimum has taken the place of the stored one. With a minimum of 5
  // s, a stored 2 is reported as 2 s, below the minimum of 5 s. This comes before the type test,
  // so such a value gets no second remark about its type.
  if (number.applied != number.read) {
    return Warn(name + ": " + read + StoredAs(stored, number) + " is below the minimum of " +
                    std::to_string(value.minimum) + unit + ", which applies",
                hint + " of at least " + std::to_string(value.minimum));
  }
  // Decimal text has a form of its own and skips this test: a REG_SZ "60" is fine, while a
  // REG_BINARY that holds the same number is reported.
  if (number.form == NumberForm::kDword &&
      (stored.type != kRegDword || stored.data.size() != 4)) {
    return Warn(name + ": stored as " + RegistryTypeName(stored.type) + " of " +
                    std::to_string(stored.data.size()) + " bytes; read as " + read,
                hint);
  }
  // From here on the stored number is the one that applies, so its effect on the log files can be
  // told.
  return JudgeLogFilesValue(value, number.applied, name + ": " + read + StoredAs(stored, number));
}

CheckLine JudgeProbePath(const ServiceValue& value, const StoredValue& stored) {
  std::string name = value.name;
  const std::string defaultPath = value.defaultText;
  if (!stored.present) return Ok(name + ": not set, " + defaultPath + " (the default)");
  std::string hint = "store a path that starts with / as a REG_SZ, without blanks";
  // Unlike the numbers and the launcher arguments, the path is not taken from a REG_EXPAND_SZ;
  // that type ends here too.
  if (stored.type != kRegSz) {
    return Warn(name + ": stored as " + RegistryTypeName(stored.type) +
                    ": ignored, and with probing "
                    "on the server is not probed",
                hint);
  }
  std::string text = AsText(stored.data);
  char applied[kHealthCheckPathSize];
  ProbePathFromStored(Bytes(stored), applied);
  // ProbePathFromStored fills a buffer of fixed size. A result that differs from the whole text is
  // the sign that the path did not fit, so |text| must be the full stored text and not be cut
  // beforehand.
  if (text != applied) {
    return Warn(name + ": " + std::to_string(stored.data.size()) +
                    " bytes, too long to be read: "
                    "ignored, and with probing on the server is not probed",
                hint);
  }
  // This comes last because it judges the characters of the path, which makes sense only once the
  // path is known to have been read whole.
  if (!IsProbePathUsable(text.c_str())) {
    return Warn(name + ": \"" + text +
                    "\" cannot go on a request line: with probing on, the "
                    "server is not probed",
                hint);
  }
  return Ok(name + ": " + text);
}

// The health keys are kept apart in kHealthKeys. IsLaunchKey and the near-miss search in
// JudgeUnreadKey join both tables, so a key added to either one is known to both places.
const char* const kLaunchKeys[] = {"java.home", "java.args", "java.class.path"};
// Keys longer than this are not compared letter by letter: no near miss is that long.
constexpr size_t kLongestNearMiss = 40;

std::string Lower(std::string text) {
  // The cast to unsigned char is needed: std::tolower is undefined for negative arguments, and a
  // byte above 127 is negative where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsHealthKey(const std::string& key) {
  for (const HealthKey& health : kHealthKeys)
    if (key == health.key) return true;
  return false;
}

// The match is exact and case counts, so "Java.Home" is not a launch key and goes on to the
// near-miss search. Comparing with a std::string compares the texts, not the pointers in the
// table.
bool IsLaunchKey(const std::string& key) {
  return std::find(std::begin(kLaunchKeys), std::end(kLaunchKeys), key) != std::end(kLaunchKeys) ||
         IsHealthKey(key);
}

// What is wrong with |key|, which the launcher does not read, and the hint.
CheckLine JudgeUnreadKey(const std::string& key) {
  std::string text = "jvm.config key \"" + key + "\" is not read";
  size_t first = key.find_first_not_of(" \t");
  size_t last = key.find_last_not_of(" \t");
  // A key that is empty or all blanks and tabs has no first character; without the test substr
  // would get npos as its start and throw.
  std::string trimmed = first == std::string::npos ? "" : key.substr(first, last - first + 1);
  if (IsLaunchKey(trimmed)) {
    // The key is right but for the space around it. |first| tells on which side: it is 1 for a tab
    // and "java.home", and 0 for "java.home" with a blank behind it. With space on both sides the
    // one in front is named.
    std::string what = first > 0 ? "the tab before it belongs to the key (only blanks are skipped)"
                                 : "the blank or tab before \"=\" belongs to the key";
    return Warn(
        text + ": " + what + ", so " + trimmed + " is not set",
        "write " + trimmed + "=<value> at the line's start, nothing between the key and \"=\"");
  }
  if (trimmed.size() <= kLongestNearMiss) {
    std::vector<const char*> known(std::begin(kLaunchKeys), std::end(kLaunchKeys));
    for (const HealthKey& health : kHealthKeys) known.push_back(health.key);
    // This |key| hides the parameter, which is no longer needed: its text is already in |text| and
    // in |trimmed|.
    for (const char* key : known) {
      // Two edits cover common slips: "java.arg" is one away from java.args, "jva.hme" two from
      // java.home. Both sides are lower-cased, so a difference in case alone costs nothing. The
      // first known key within reach is named, not the nearest, so the order of the tables decides
      // between two candidates.
      if (Lower(trimmed) == Lower(key) || EditDistance(Lower(trimmed), Lower(key)) <= 2) {
        return Warn(text + ": a near miss of " + key + ", which is not set by it",
                    std::string("write ") + key + "=<value>");
      }
    }
  }
  return Warn(text +
                  ": the launcher reads only java.home, java.args and java.class.path, and on "
                  "Linux health.path, health.timeout, health.failures and health.startPeriod",
              "remove the line, or make it a comment with # at its start");
}

}  // namespace

// Counts the known keys into |recognised|, which must not be null and is set to 0 first, and
// explains the others one by one. Unread keys past kMostKeyLines are counted without a line of
// their own: if that limit were 5, eight such keys would give five lines and a closing one for 3
// more.
std::vector<CheckLine> JudgeLaunchKeys(const std::vector<std::string>& keys, size_t* recognised) {
  std::vector<CheckLine> lines;
  *recognised = 0;
  size_t unread = 0;
  for (const std::string& key : keys) {
    if (IsLaunchKey(key)) {
      ++*recognised;
    } else if (++unread <= kMostKeyLines) {
      lines.push_back(JudgeUnreadKey(key));
    }
  }
  if (unread > kMostKeyLines) {
    lines.push_back(
        Warn("jvm.config: " + std::to_string(unread - kMostKeyLines) +
                 " more keys that the launcher does not read",
             "jvm.config holds one key=value line per setting; make the rest comments"));
  }
  return lines;
}

// Feeds the text line by line to ApplyLaunchConfigurationLine, so that function alone decides what
// a key is and which lines set one. |firstLines| holds, for each key, the number of the line that
// set it first; any later line with that key is a repeat.
std::vector<CheckLine> JudgeRepeatedLaunchKeys(const std::string& text) {
  std::vector<CheckLine> lines;
  std::map<std::string, size_t> firstLines;
  size_t repeats = 0;
  size_t number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    bool endedByLineFeed = end != std::string::npos;
    if (!endedByLineFeed) end = text.size();
    std::string line = text.substr(start, end - start);
    // One past the line feed, or past the end of the text after a last line without one; either
    // way the loop ends there, and a text that closes with a line feed gives no extra empty line.
    start = end + 1;
    ++number;
    // Only a carriage return before a line feed belongs to the line end, as the launcher
    // reads it.
    if (endedByLineFeed && !line.empty() && line.back() == '\r') line.pop_back();
    // Fresh for each line, so that its only entry is the key of this line; settings carried over
    // would mix in keys of earlier lines.
    LaunchSettings one;
    ApplyLaunchConfigurationLine(line, &one);
    // A line that sets nothing leaves |one| empty. It has been counted in |number| already, so the
    // reported numbers match the lines of the file.
    if (one.empty()) continue;
    const std::string& key = one.begin()->first;
    // emplace does not touch an entry that exists, so a third line for a key is still reported
    // against the first one and not against the second.
    auto first = firstLines.emplace(key, number);
    // |first.second| is true for a new key, and the || then stops before |repeats| is raised.
    // Swapping the two operands would count first occurrences as repeats.
    if (first.second || ++repeats > kMostKeyLines) continue;
    std::string earlier = std::to_string(first.first->second);
    lines.push_back(Warn("jvm.config line " + std::to_string(number) + " sets \"" + key +
                             "\" again, which line " + earlier +
                             " already set: the launcher reads the first line of a key only, "
                             "so line " + std::to_string(number) + " is not read",
                         "put the whole value on line " + earlier +
                             ", and remove this line or make it a comment with # at its "
                             "start"));
  }
  if (repeats > kMostKeyLines) {
    lines.push_back(Warn("jvm.config: " + std::to_string(repeats - kMostKeyLines) +
                             " more lines that set a key again and are not read",
                         "keep one line for each key"));
  }
  return lines;
}

// Compares the values in effect, not the stored bytes, so a value that is not set takes part with
// its default: a long RestartDelay can end up above a ceiling that nobody stored.
std::vector<CheckLine> JudgeRestartDelays(const StoredValue& delay, const StoredValue& delayMax,
                                          const std::string& serviceName) {
  uint32_t first = NumberFromStored(ServiceValueRow(ServiceValueId::kRestartDelay), Bytes(delay));
  uint32_t ceiling =
      NumberFromStored(ServiceValueRow(ServiceValueId::kRestartDelayMax), Bytes(delayMax));
  // Without a delay there is nothing to cut, and a ceiling equal to the delay changes nothing. A
  // delay of 60 with a ceiling of 30 goes on, and the line says that restarts after a short run
  // wait 30 s.
  if (first == 0 || ceiling >= first) return {};
  std::string effect =
      ceiling == 0 ? ", so a server that keeps failing is restarted at once"
                   : ", so every restart after a short run waits " + std::to_string(ceiling) + " s";
  return {Warn(std::string(kRestartDelayMaxValue) + " " + std::to_string(ceiling) + " s is below " +
                   kRestartDelayValue + " " + std::to_string(first) + " s: the ceiling wins" +
                   effect,
               "raise it to at least " + std::to_string(first) +
                   ": reg add HKLM\\SYSTEM\\CurrentControlSet\\Services\\" + serviceName + " /v " +
                   kRestartDelayMaxValue + " /t REG_DWORD /d <seconds> /f")};
}

// The path is put in quotes so that one with blanks stays a single argument of reg add; /f
// replaces an existing value without asking.
std::string EventSourceCommand(const std::string& serviceName, const std::string& messageFile) {
  return "reg add HKLM\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" +
         serviceName + " /v EventMessageFile /t REG_SZ /d \"" + messageFile + "\" /f";
}

// sc.exe needs the blank after "binPath=". The inner quotes are printed as \" so that they reach
// the stored path: for C:\My App\w.exe the text reads binPath= "\"C:\My App\w.exe\"". Without them
// the path would be stored unquoted, and Windows could take C:\My for the program.
std::string MoveServiceHint(const std::string& serviceName, const std::string& wrapperPath,
                            const std::string& messageFile) {
  return "to run it from here with every value kept: sc.exe config " + serviceName +
         " binPath= \"\\\"" + wrapperPath + "\\\"\"" + ", then " +
         EventSourceCommand(serviceName, messageFile) +
         "; or run the zandrelcheck of the installation it runs";
}

std::vector<CheckLine> JudgePorts(const PortFacts& facts) {
  struct Port {
    const char* key;
    int value;
    bool taken;
    const char* unsetEffect;
  };
  const Port ports[] = {
      {"zandrel.shutdownPort", facts.shutdownPort, facts.shutdownTaken,
       "the stop command cannot reach the server and the service cannot stop it cleanly"},
      {"zandrel.httpPort", facts.httpPort, facts.httpTaken,
       "status and stop do not look at the HTTP port"},
  };
  std::vector<CheckLine> lines;
  std::string file = " in config\\application.properties";
  for (const Port& port : ports) {
    std::string key = port.key;
    // 0 stands for a port that is not set. It must be caught before the range test, which would
    // make a failure of it instead of a warning.
    if (port.value == 0) {
      lines.push_back(
          Warn(key + " is 0 or not set: " + port.unsetEffect, "set " + key + "=<port>" + file));
    } else if (port.value < 1 || port.value > 65535) {
      // The port is held as an int, so negative numbers arrive here too: -1 and 70000 both fail.
      lines.push_back(Fail(key + " " + std::to_string(port.value) + " is out of range",
                           "set a port from 1 to 65535" + file));
    } else if (facts.probed && port.taken) {
      // |taken| counts only when the ports were probed; otherwise a port passes on its range
      // alone. check_main.cpp turns probing off while the named service runs.
      lines.push_back(
          Fail(key + " " + std::to_string(port.value) + " is already in use by another program",
               "stop that program, or choose another port" + file));
    } else {
      lines.push_back(Ok(key + " " + std::to_string(port.value)));
    }
  }
  // Two zeros are two ports not set, each with its own warning already, and no clash. This test
  // does not look at the range, so 70000 given twice gets this line besides the two above.
  if (facts.httpPort != 0 && facts.httpPort == facts.shutdownPort) {
    lines.push_back(
        Fail("zandrel.httpPort and zandrel.shutdownPort are both " + std::to_string(facts.httpPort),
             "give each port its own number" + file));
  }
  return lines;
}

// ProcessPriority: not set, a class the wrapper gives, or a word it does not take.
CheckLine JudgeProcessPriority(const ServiceValue& value, const StoredValue& stored) {
  std::string name = value.name;
  if (!stored.present) return Ok(name + ": not set, the launcher runs at normal priority");
  std::string word = AsText(stored.data);
  // PriorityClassOf gives 0 for a word it does not take. The type must be REG_SZ as well, so even
  // "high" stored as REG_EXPAND_SZ is reported as not used.
  if (stored.type != kRegSz || PriorityClassOf(word) == 0) {
    return Warn(name + ": \"" + word + "\" (" + RegistryTypeName(stored.type) +
                    ") is not used; the launcher runs at normal priority",
                "store one of idle, below_normal, normal, above_normal, high as REG_SZ "
                "(realtime is never given)");
  }
  return Ok(name + ": " + word);
}

// LogDirectory: not set, an absolute directory (checked with the logs' own lines), or a
// value the wrapper does not take.
CheckLine JudgeLogDirectory(const ServiceValue& value, const StoredValue& stored) {
  std::string name = value.name;
  // An empty text counts as not set whatever its type is, because this test comes before the one
  // on the type.
  if (!stored.present || AsText(stored.data).empty()) {
    return Ok(name + ": not set, the logs go into logs beside bin");
  }
  std::string path = AsText(stored.data);
  // The path is tested as it is stored, with no variable expanded: a REG_EXPAND_SZ that starts
  // with a % is judged by that character.
  if ((stored.type != kRegSz && stored.type != kRegExpandSz) ||
      !IsAbsoluteDirectory(path.c_str())) {
    return Warn(name + ": \"" + path + "\" (" + RegistryTypeName(stored.type) +
                    ") is not used; the logs go into logs beside bin",
                "store an absolute directory as REG_SZ, such as D:\\logs\\zandrel");
  }
  return Ok(name + ": " + path);
}

// Gives exactly one line for each value. The judges of the environment and the hook commands run
// here with empty facts, and of the lists that three of the judges return only the first line is
// kept; calling those judges directly gives the full lists.
CheckLine JudgeServiceValue(const ServiceValue& value, const StoredValue& stored,
                            const std::string& serviceName) {
  switch (value.use) {
    case ValueUse::kNumber:
      return value.type == ValueType::kText ? JudgeTextNumber(value, stored, serviceName)
                                            : JudgeDwordNumber(value, stored);
    case ValueUse::kSlot:
    case ValueUse::kFlag:
      return JudgeDword(value, stored);
    case ValueUse::kArguments:
      return JudgeArguments(value, stored);
    case ValueUse::kProbePath:
      return JudgeProbePath(value, stored);
    case ValueUse::kEnvironment:
      // front() needs a list that is not empty. The three judges used this way return at least one
      // line in every case, also for a value that is not set, and must go on doing so.
      return JudgeServerEnvironment(stored, {}).front();
    case ValueUse::kExitActions:
      return JudgeExitActions(stored).front();
    case ValueUse::kCommand:
      return JudgeHookCommand(value, stored, {}).front();
    case ValueUse::kPriority:
      return JudgeProcessPriority(value, stored);
    case ValueUse::kDirectory:
      return JudgeLogDirectory(value, stored);
  }
  // Reached only by a use that no case names. Leaving out a default lets the compiler warn when a
  // new ValueUse has no case.
  return Ok(value.name);
}

CheckLine JudgeLastExit(uint32_t win32ExitCode, uint32_t specificExitCode,
                        const std::string& systemText) {
  std::string prefix = "last exit: ";
  // A service puts its own code into the second field, which means something only when the Win32
  // code is the service-specific marker. The two kinds of code are looked up in separate tables,
  // as the same number can stand for different things.
  if (win32ExitCode == kWin32ExitCodeServiceSpecific) {
    const ExitCodeMeaning* meaning = FindExitCode(kServiceSpecificExitCodes, specificExitCode);
    std::string code = "service-specific code " + std::to_string(specificExitCode);
    if (meaning == nullptr) {
      return Warn(prefix + code + ", which the wrapper does not use",
                  "the service's binary path may not be this wrapper");
    }
    return Warn(prefix + code + ": " + meaning->meaning, meaning->action);
  }
  const ExitCodeMeaning* meaning = FindExitCode(kServiceWin32ExitCodes, win32ExitCode);
  std::string code = "Win32 code " + std::to_string(win32ExitCode);
  // |meaning| is used here before the null test below, so both of these codes must keep their rows
  // in kServiceWin32ExitCodes.
  if (win32ExitCode == kWin32ExitCodeSuccess || win32ExitCode == kWin32ExitCodeNeverStarted)
    return Ok(prefix + code + ", " + meaning->meaning);
  if (meaning != nullptr) return Warn(prefix + code + ": " + meaning->meaning, meaning->action);
  // A code without a row is explained by |systemText|, and shown as a bare number when that is
  // empty too.
  return Warn(prefix + code + (systemText.empty() ? "" : ": " + systemText),
              "the event log's error event 0xC0010100 names the Windows function that failed");
}

// An empty account counts as LocalSystem, which is what Windows runs a service as when no account
// is named. Case is ignored, as it is in Windows account names.
bool IsLocalSystem(const std::string& account) {
  return account.empty() || strcasecmp(account.c_str(), "LocalSystem") == 0 ||
         strcasecmp(account.c_str(), ".\\LocalSystem") == 0 ||
         strcasecmp(account.c_str(), "NT AUTHORITY\\SYSTEM") == 0;
}

CheckLine JudgeAccount(const std::string& account, const std::string& serviceName) {
  if (!IsLocalSystem(account)) return Ok("account: " + account);
  // The virtual account NT SERVICE\<service name> is managed by Windows and has no password to
  // set, so the command names none; sc.exe needs the blank after "obj=".
  return Warn("account: LocalSystem, which may do anything on this machine",
              "run it as its virtual account: sc.exe config " + serviceName +
                  " obj= \"NT SERVICE\\" + serviceName +
                  "\", then let that account read the installation and write the logs directory "
                  "(operator guide, Running under a least-privilege account)");
}

std::vector<CheckLine> JudgeHealthKeys(const LaunchSettings& settings) {
  std::vector<CheckLine> lines;
  std::vector<std::string> problems;
  HealthSettings health = ReadHealthSettings(settings, &problems);
  for (const std::string& problem : problems)
    lines.push_back(Warn(problem, "write a whole number of seconds (health.failures: a count)"));
  // The path is judged only when jvm.config sets it. Asking |settings| and not |health| tells a
  // path that was written from one that was left out.
  if (settings.count("health.path") != 0 && !IsProbePathUsable(health.path.c_str())) {
    lines.push_back(Warn("jvm.config: health.path=" + health.path +
                             " does not start with /, holds a blank or control character, or "
                             "is too long: the Linux watchdog does not probe",
                         "write a path that starts with /, such as health.path=/"));
  }
  return lines;
}
namespace {

// The strings of a REG_MULTI_SZ (or of a REG_SZ, one string) as the wrapper reads them;
// false, with the line to print, when it is not set or of another type.
bool StringsOfList(const char* name, const StoredValue& stored, const std::string& unset,
                   std::vector<std::string>* strings, CheckLine* line) {
  // On false only |line| is filled, and the caller returns it as its whole answer; on true only
  // |strings| is. The list may be empty even then, so callers must handle a value that is set but
  // holds no strings.
  std::string text = name;
  if (!stored.present) {
    *line = Ok(text + ": not set, " + unset);
    return false;
  }
  if (stored.type != kRegMultiSzType && stored.type != kRegSz) {
    *line = Warn(text + ": stored as " + RegistryTypeName(stored.type) + ", which is not used; " + unset,
                 "store it as REG_MULTI_SZ, one string a line (reg add ... /t REG_MULTI_SZ /d "
                 "\"A\\0B\")");
    return false;
  }
  if (stored.data.size() > kServiceStringsSize) {
    *line = Warn(text + ": " + std::to_string(stored.data.size()) + " bytes, more than the " +
                     std::to_string(kServiceStringsSize) + " the wrapper reads: not used",
                 "shorten it");
    return false;
  }
  *strings = MultiStringsFrom(stored.data.data(), stored.data.size());
  // A REG_SZ is one string even when its bytes go on after the first zero: "A", zero, "B" gives
  // only A here, but A and B as a REG_MULTI_SZ.
  if (stored.type == kRegSz && strings->size() > 1) strings->resize(1);
  return true;
}

// The Java VM or the java command takes extra options from these variables by itself, so they have
// an effect without showing up in java.args.
bool IsJavaOptionsVariable(const std::string& name) {
  for (const char* option : {"JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS", "JDK_JAVA_OPTIONS"}) {
    if (SameVariableName(name, option)) return true;
  }
  return false;
}

}  // namespace

// Applies the strings to |own| and reports by variable, not by string: a name that several strings
// touch gets one line with its final value. The refused strings follow, and the warning about
// secrets closes the list whenever the value could be used.
std::vector<CheckLine> JudgeServerEnvironment(const StoredValue& stored, const Environment& own) {
  const std::string name = kServerEnvironmentValue;
  std::vector<std::string> strings;
  CheckLine line;
  if (!StringsOfList(kServerEnvironmentValue, stored, "the launcher gets the wrapper's environment",
                     &strings, &line)) {
    return {line};
  }
  std::vector<CheckLine> lines;
  ServerEnvironmentResult result = ApplyServerEnvironment(own, strings);
  // Each name the strings touch, once, in the order they first do.
  std::vector<std::string> names;
  for (const std::string& entry : strings) {
    size_t equals = entry.find('=');
    // Without a "=", or with one at the very start, the string names no variable and is passed
    // over; refused strings get their own lines further down.
    if (equals == std::string::npos || equals == 0) continue;
    std::string variable = entry.substr(0, equals);
    bool seen = false;
    // Names are compared with SameVariableName here and in the search below, so that both agree on
    // which spellings are the same variable.
    for (const std::string& n : names) seen |= SameVariableName(n, variable);
    if (!seen) names.push_back(variable);
  }
  for (const std::string& variable : names) {
    const EnvironmentVariable* found = nullptr;
    for (const EnvironmentVariable& v : result.environment) {
      if (SameVariableName(v.name, variable)) found = &v;
    }
    // A string touched the name, yet the result does not hold it: NAME= removes a variable.
    if (found == nullptr) {
      lines.push_back(Ok(name + ": the launcher gets no " + variable));
      continue;
    }
    std::string value = IsSecretVariable(found->name) ? "(value not shown)" : found->value;
    lines.push_back(Ok(name + ": the launcher gets " + found->name + "=" + value));
    if (IsJavaOptionsVariable(found->name)) {
      lines.push_back(Warn(name + " sets " + found->name +
                               ", which changes the VM's options behind java.args",
                           "put the options into java.args in config\\jvm.config instead"));
    }
  }
  for (const std::string& entry : result.refused) {
    // With "=" at the start there is no name to judge by, and what follows may be a secret, so
    // "=abc" is shown as "=(value not shown)".
    std::string shown = !entry.empty() && entry[0] == '=' ? "=(value not shown)" : entry;
    lines.push_back(Warn(name + ": the string \"" + shown + "\" has no NAME= and is left out",
                         "write each string as NAME=value, or NAME= to remove a variable"));
  }
  // This must come before the warning below, which is added in every case and would keep the list
  // from being empty.
  if (lines.empty()) lines.push_back(Ok(name + ": set, with no strings"));
  lines.push_back(Warn(name + ": every user of this machine may read the service's key",
                       "keep passwords and other secrets out of it: let the server read them "
                       "from a file only the service's account may read"));
  return lines;
}

// ParseExitActions sorts the strings into entries, a fallback and refused ones. The entries and
// the fallback are gathered in |said| for a single summary line, while the problems found on the
// way become warnings after it.
std::vector<CheckLine> JudgeExitActions(const StoredValue& stored) {
  const std::string name = kExitActionsValue;
  std::vector<std::string> strings;
  CheckLine line;
  if (!StringsOfList(kExitActionsValue, stored,
                     "every end of the running server is restarted (or ends the service with "
                     "NoRestart)",
                     &strings, &line)) {
    return {line};
  }
  ExitActionsParse parse = ParseExitActions(strings);
  std::vector<CheckLine> lines;
  std::string said;
  for (const ExitActions::Entry& entry : parse.actions.entries) {
    // The last string for a code is the one that counts.
    if (ExitActionFor(parse.actions, entry.code) != entry.action) continue;
    std::string one = std::to_string(entry.code) + " " + ExitActionWord(entry.action);
    if (said.find(one) != std::string::npos) continue;
    said += (said.empty() ? "" : ", ") + one;
    // This code is treated like any other in the summary; the warning comes on top and tells that
    // the action given for it has no effect.
    if (entry.code == kLauncherExitCodeTerminated) {
      std::string code = std::to_string(entry.code);
      lines.push_back(Warn(name + ": " + code + " is not used: a server that ends with it is " +
                               "never restarted and stops the service with code " + code,
                           "leave " + code + " out of ExitActions"));
    }
  }
  if (parse.actions.fallback != ExitAction::kNone) {
    said += (said.empty() ? "" : ", ") + std::string("any other code ") +
            ExitActionWord(parse.actions.fallback);
  }
  for (const std::string& entry : parse.refused) {
    lines.push_back(Warn(name + ": the string \"" + entry + "\" is no <code>=<action> and is left out",
                         "write <code>=restart, stop or fail, or default=<action>; codes in "
                         "decimal or 0x hex"));
  }
  // The summary is complete only after the loops and so is put in front at the end.
  // JudgeServiceValue takes the first line of this list, so it must stay first.
  lines.insert(lines.begin(), Ok(name + ": " + (said.empty() ? "no code named" : said)));
  return lines;
}

// Takes the first word of the command line, without its quotes. "C:\a b\x.exe" -v gives C:\a
// b\x.exe when quoted and C:\a when not. An empty or blank line gives a HookProgram as it is made,
// with nothing filled in.
HookProgram HookProgramOf(const std::string& commandLine) {
  HookProgram found;
  size_t start = commandLine.find_first_not_of(" \t");
  if (start == std::string::npos) return found;
  if (commandLine[start] == '"') {
    size_t close = commandLine.find('"', start + 1);
    found.quoted = true;
    // A quote that is never closed takes in the rest of the line; otherwise the two quotes are
    // left out, hence the - 1.
    found.program = commandLine.substr(start + 1, close == std::string::npos
                                                      ? std::string::npos
                                                      : close - start - 1);
    return found;
  }
  size_t end = commandLine.find_first_of(" \t", start);
  // With no blank after the program |end| is npos, which makes substr take everything up to the
  // end; subtracting |start| from it is avoided.
  found.program = commandLine.substr(start, end == std::string::npos ? end : end - start);
  return found;
}

// |found| holds what a search for the program gave and must belong to the same command line as
// |stored|, since the lines mix names from both. Each path returns exactly one line.
std::vector<CheckLine> JudgeHookCommand(const ServiceValue& value, const StoredValue& stored,
                                        const HookProgramFound& found) {
  const std::string name = value.name;
  if (!stored.present || AsText(stored.data).empty()) return {Ok(name + ": not set")};
  if (stored.type != kRegSz && stored.type != kRegExpandSz) {
    return {Warn(name + ": stored as " + RegistryTypeName(stored.type) + ", which is not used",
                 "store the command line as REG_SZ")};
  }
  HookProgram program = HookProgramOf(AsText(stored.data));
  // This comes before the test on |resolved|, because the shorter name may well be a program that
  // exists and would then be reported as OK. Unquoted, C:\My App\hook.cmd makes Windows try C:\My
  // first.
  if (!found.unquotedMeant.empty()) {
    return {Fail(name + ": the program " + found.unquotedMeant +
                     " holds a blank and is not quoted, so Windows runs " + program.program,
                 "put the program in quotes: \"" + found.unquotedMeant + "\" ...")};
  }
  if (found.resolved.empty()) {
    return {Fail(name + ": the program " + program.program + " is not found",
                 "give the program's full path, in quotes when it holds a blank; a relative "
                 "one is taken in bin")};
  }
  return {Ok(name + ": runs " + found.resolved)};
}
