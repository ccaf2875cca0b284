/*
 * Keeps a run's status as plain data and turns it to and from text. The two Apply functions fold
 * events into one RunStatus in the order they come, and that order matters: what a launcher's end
 * means depends on the phase before it and may be corrected by the event after it. FormatRunStatus
 * writes the result as lines and ParseRunStatus reads them back through ParseField, both drawing
 * on the same word tables. Nothing is remembered between calls: callers own the RunStatus and pass
 * the clock in as |now|.
 */
#include "service/runtime/status/status_file.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "service/runtime/status/status_rules.h"

namespace {

// Pairs an enum value, narrowed to a byte, with its word, so that one pair of templates serves
// both enums.
struct Word {
  uint8_t value;
  const char* text;
};

// These words are stored and read back by exact match: rename one and ParseRunStatus refuses a
// file that holds the old word.
constexpr Word kPhaseWords[] = {
    {static_cast<uint8_t>(RunPhase::kStarting), "starting"},
    {static_cast<uint8_t>(RunPhase::kRunning), "running"},
    {static_cast<uint8_t>(RunPhase::kWaitingToRestart), "waiting to restart"},
    {static_cast<uint8_t>(RunPhase::kStopping), "stopping"},
    {static_cast<uint8_t>(RunPhase::kStopped), "stopped"},
};

constexpr Word kActionWords[] = {
    {static_cast<uint8_t>(EndAction::kNone), "none"},
    {static_cast<uint8_t>(EndAction::kRestarted), "restarted"},
    {static_cast<uint8_t>(EndAction::kRestartDelayed), "restart delayed"},
    {static_cast<uint8_t>(EndAction::kGaveUp), "gave up"},
    {static_cast<uint8_t>(EndAction::kStopped), "stopped"},
};

template <size_t N>
const char* WordOf(const Word (&words)[N], uint8_t value) {
  for (const Word& word : words) {
    if (word.value == value) return word.text;
  }
  // A value outside the table gives an empty word, which ValueOf would refuse, as neither table
  // holds an empty text.
  return "";
}

template <size_t N>
bool ValueOf(const Word (&words)[N], const char* text, uint8_t* value) {
  for (const Word& word : words) {
    if (strcmp(word.text, text) == 0) {
      *value = word.value;
      return true;
    }
  }
  return false;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t days, int64_t* year, unsigned* month, unsigned* day) {
  // Moves day 0 to 0000-03-01: a year counted from March has the leap day as its last, so it
  // shifts no month's start. For 2000-02-29, 11016 becomes 730484: era 4, dayOfEra 146096,
  // yearOfEra 399, dayOfYear 365, shiftedMonth 11, hence day 29, month 2, year 399 + 1600 + 1.
  days += 719468;
  // Division truncates toward zero, so a negative count is lowered first to round down: -1 gives
  // era -1 and dayOfEra 146096, not a negative day.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Five months from March span 153 days, and so do the next five. Day 306 gives 1532 / 153 = 10,
  // which is January.
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  *day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  *month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  *year = static_cast<int64_t>(yearOfEra) + era * 400 + (*month <= 2 ? 1 : 0);
}

bool ParseUnsigned(const char* text, uint64_t limit, uint64_t* value) {
  // Refuses the empty text, which the loop below would let through as 0.
  if (*text < '0' || *text > '9') return false;
  uint64_t number = 0;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
    number = number * 10 + static_cast<uint64_t>(*text - '0');
    // Under the 32-bit limit 99999999999 is refused at its tenth digit, since 9999999999 is above
    // 4294967295.
    if (number > limit) return false;
  }
  *value = number;
  return true;
}

// Tries the key against the numbers, the times and then the special keys, and stores the value
// straight into |status|. A later line may still be refused, so the caller passes a scratch
// RunStatus. A key given twice keeps its last value.
bool ParseField(const char* key, const char* value, RunStatus* status, bool* sawPhase) {
  uint64_t number = 0;
  uint8_t word = 0;
  struct NumberField {
    const char* key;
    uint32_t* field;
  };
  const NumberField numbers[] = {
      {"wrapper_pid", &status->wrapperProcessId}, {"launcher_pid", &status->launcherProcessId},
      {"run", &status->run},                      {"short_runs", &status->shortRuns},
  };
  for (const NumberField& field : numbers) {
    if (strcmp(key, field.key) != 0) continue;
    if (!ParseUnsigned(value, UINT32_MAX, &number)) return false;
    *field.field = static_cast<uint32_t>(number);
    return true;
  }
  struct TimeField {
    const char* key;
    int64_t* field;
  };
  const TimeField times[] = {{"server_started", &status->serverStartedAt},
                             {"last_hung", &status->lastHungAt},
                             {"next_restart", &status->nextRestartAt},
                             {"updated", &status->updatedAt}};
  for (const TimeField& field : times) {
    if (strcmp(key, field.key) != 0) continue;
    if (!ParseUnsigned(value, INT64_MAX, &number)) return false;
    *field.field = static_cast<int64_t>(number);
    return true;
  }
  if (strcmp(key, "last_exit_code") == 0) {
    // An empty value is how FormatRunStatus says that no launcher has ended; 0 could not say it,
    // being a real exit code.
    if (value[0] == '\0') {
      status->launcherEnded = false;
      return true;
    }
    if (!ParseUnsigned(value, UINT32_MAX, &number)) return false;
    status->launcherEnded = true;
    status->lastExitCode = static_cast<uint32_t>(number);
    return true;
  }
  if (strcmp(key, "phase") == 0) {
    if (!ValueOf(kPhaseWords, value, &word)) return false;
    status->phase = static_cast<RunPhase>(word);
    *sawPhase = true;
    return true;
  }
  if (strcmp(key, "last_action") == 0) {
    if (!ValueOf(kActionWords, value, &word)) return false;
    status->lastAction = static_cast<EndAction>(word);
    return true;
  }
  // "restarts" ends up here too: it is derived from run, so there is no field to read it into.
  return true;  // a key of a newer wrapper
}

}  // namespace

void ApplyWrapperLineToStatus(const WrapperLine& line, int64_t now, RunStatus* status) {
  status->updatedAt = now;
  switch (line.kind) {
    case WrapperLineKind::kLauncherStarted:
      status->launcherProcessId = line.processId;
      status->run = line.count;
      status->serverStartedAt = 0;
      status->nextRestartAt = 0;
      // A stop in progress outranks a start. If the phase went back to kStarting, this launcher's
      // end would be recorded as kRestarted instead of kStopped.
      if (status->phase != RunPhase::kStopping) status->phase = RunPhase::kStarting;
      break;
    case WrapperLineKind::kStartEventSeen:
      status->serverStartedAt = now;
      if (status->phase != RunPhase::kStopping) status->phase = RunPhase::kRunning;
      break;
    case WrapperLineKind::kLauncherEnded:
      status->launcherProcessId = 0;
      status->launcherEnded = true;
      status->lastExitCode = line.code;
      // What follows says otherwise when the wrapper delays, gives up or stops.
      status->lastAction =
          status->phase == RunPhase::kStopping ? EndAction::kStopped : EndAction::kRestarted;
      break;
    case WrapperLineKind::kRestartDelayed:
      status->shortRuns = line.count;
      status->lastAction = EndAction::kRestartDelayed;
      // Rounds up to whole seconds: 4000 ms adds 4, 4001 ms adds 5.
      status->nextRestartAt = now + static_cast<int64_t>((line.ms + 999) / 1000);
      status->phase = RunPhase::kWaitingToRestart;
      break;
    case WrapperLineKind::kGaveUp:
      // The phase is left alone here; a kStateStopped report moves it to kStopped and lets kGaveUp
      // stand.
      status->shortRuns = line.count;
      status->lastAction = EndAction::kGaveUp;
      break;
    case WrapperLineKind::kHungServerStopped:
      status->lastHungAt = now;
      break;
    case WrapperLineKind::kStopAskedFor:
      status->phase = RunPhase::kStopping;
      status->nextRestartAt = 0;
      break;
    default:
      break;
  }
}

void ApplyReportedState(uint32_t state, int64_t now, RunStatus* status) {
  status->updatedAt = now;
  switch (state) {
    case kStateStartPending:
      if (status->phase != RunPhase::kStopping) status->phase = RunPhase::kStarting;
      break;
    case kStateRunning:
      status->phase = RunPhase::kRunning;
      break;
    case kStateContinuePending:
      status->phase = RunPhase::kWaitingToRestart;
      break;
    case kStateStopPending:
      status->phase = RunPhase::kStopping;
      break;
    case kStateStopped:
      // launcherEnded and lastExitCode stay, so the status of a stopped service still shows how
      // its last launcher ended.
      status->phase = RunPhase::kStopped;
      status->launcherProcessId = 0;
      status->nextRestartAt = 0;
      // The service stopped for the launcher's end (its exit code, a start failure).
      if (status->lastAction == EndAction::kRestarted) status->lastAction = EndAction::kStopped;
      break;
    default:
      break;
  }
}

const char* PhaseWord(RunPhase phase) {
  return WordOf(kPhaseWords, static_cast<uint8_t>(phase));
}

const char* ActionWord(EndAction action) {
  return WordOf(kActionWords, static_cast<uint8_t>(action));
}

void FormatUtcTime(int64_t time, char* text, size_t size) {
  // Rounds down for times before 1970 as well: -1 gives day -1 and second 86399, which is 23:59:59
  // on 1969-12-31.
  int64_t days = time >= 0 ? time / 86400 : (time - 86399) / 86400;
  int64_t seconds = time - days * 86400;
  int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilFromDays(days, &year, &month, &day);
  snprintf(text, size, "%04" PRId64 "-%02u-%02uT%02u:%02u:%02uZ", year, month, day,
           static_cast<unsigned>(seconds / 3600), static_cast<unsigned>(seconds / 60 % 60),
           static_cast<unsigned>(seconds % 60));
}

size_t FormatRunStatus(const RunStatus& status, char* text, size_t size) {
  char exitCode[16] = "";
  if (status.launcherEnded) snprintf(exitCode, sizeof exitCode, "%" PRIu32, status.lastExitCode);
  int length = snprintf(
      text, size,
      "wrapper_pid=%" PRIu32 "\nphase=%s\nlauncher_pid=%" PRIu32 "\nserver_started=%" PRId64
      "\nrun=%" PRIu32 "\nrestarts=%" PRIu32 "\nshort_runs=%" PRIu32
      "\nlast_exit_code=%s\nlast_action=%s\nlast_hung=%" PRId64 "\nnext_restart=%" PRId64
      "\nupdated=%" PRId64 "\n",
      status.wrapperProcessId, PhaseWord(status.phase), status.launcherProcessId,
      status.serverStartedAt, status.run, RestartsOf(status), status.shortRuns, exitCode,
      ActionWord(status.lastAction), status.lastHungAt, status.nextRestartAt, status.updatedAt);
  // snprintf returns the length the whole text needs; a length equal to |size| already means that
  // the last character gave way to the terminator.
  if (length < 0 || static_cast<size_t>(length) >= size) return 0;
  return static_cast<size_t>(length);
}

// Fills a local RunStatus and copies it out only at the end, so a refusal leaves |status|
// untouched. Absent keys keep their defaults; phase alone is required.
bool ParseRunStatus(const char* text, RunStatus* status) {
  RunStatus parsed;
  bool sawPhase = false;
  while (*text != '\0') {
    const char* end = strchr(text, '\n');
    size_t length = end != nullptr ? static_cast<size_t>(end - text) : strlen(text);
    char line[128];
    // A line may hold 127 characters, a trailing "\r" included; a longer one refuses the whole
    // text, even under an unknown key.
    if (length >= sizeof line) return false;
    memcpy(line, text, length);
    line[length] = '\0';
    if (length > 0 && line[length - 1] == '\r') line[length - 1] = '\0';
    // Steps over the newline if there was one; a last line without it is read like the others.
    text += length + (end != nullptr ? 1 : 0);
    if (line[0] == '\0') continue;
    char* equals = strchr(line, '=');
    if (equals == nullptr) return false;
    *equals = '\0';
    if (!ParseField(line, equals + 1, &parsed, &sawPhase)) return false;
  }
  if (!sawPhase) return false;
  *status = parsed;
  return true;
}

bool FormatStatusFileName(const char* serviceName, char* name, size_t size) {
  int length = snprintf(name, size, "%s.status", serviceName);
  // A shortened name would point at another file, so truncation counts as failure.
  return length > 0 && static_cast<size_t>(length) < size;
}
