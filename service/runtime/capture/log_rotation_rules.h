// The decisions of rotation by time, retention by age and the ring's state file: when a
// write must first rotate its log, which rotated files are old enough to go, the state
// file's name and text, and what a run knows of the rotated numbers that are taken. Pure; no system headers, so the native build tests them with the
// sanitizers too.
#ifndef ZANDREL_SERVICE_RUNTIME_CAPTURE_LOG_ROTATION_RULES_H_
#define ZANDREL_SERVICE_RUNTIME_CAPTURE_LOG_ROTATION_RULES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rules/output_capture_rules.h"
#include "service/runtime/capture/local_clock_time.h"


// The stretch of local time between two boundaries of rotation by time: its local day and
// the minute of that day it begins at.
struct RotationPeriod {
  uint32_t day = 0;  // year, month and day as yyyymmdd
  uint32_t startMinute = 0;
};

inline bool operator==(const RotationPeriod& a, const RotationPeriod& b) {
  return a.day == b.day && a.startMinute == b.startMinute;
}

// The period |time| falls in when the boundaries are local midnight plus whole multiples
// of |minutes| (at least 1) within that day: a |minutes| that does not divide 1440 gives a
// shorter last period, and one of 1440 or more makes the day one period.
RotationPeriod RotationPeriodOf(const LocalClockTime& time, uint32_t minutes);

// Whether a write at |now| must first rotate a log last written at |lastWrite|: when
// |minutes| is not 0 and the two times lie in different periods. The wall clock alone
// decides, so a clock set forward past a boundary, or back out of the period, rotates too.
bool TimeRotationDue(const LocalClockTime& lastWrite, const LocalClockTime& now, uint32_t minutes);

// File times count 100 ns ticks.
constexpr uint64_t kFileTimeTicksPerDay = 864000000000ull;

// Whether a rotated file last written at |lastWrite| is older than |days| days at |now|
// (both file times, UTC): never for 0 days, nor for a time in the future.
bool RetentionExpired(uint64_t lastWrite, uint64_t now, uint32_t days);

// The ring's state file: "CurrentOverwriteLog.txt" in the directory of |logPath|, which
// both logs share. False when it would not fit |size|.
bool FormatRingStatePath(const char* logPath, char* path, size_t size);

// Where the state file is written before it replaces the old one: the stem of |logPath|
// and ".ring.tmp", one for each log, so that two rotations at once never share one. False
// when it would not fit |size|.
bool FormatRingTempPath(const char* logPath, char* path, size_t size);

// The state file's text for |slot|: the number in decimal and CR LF. False when it would
// not fit |size|.
bool FormatRingState(uint32_t slot, char* text, size_t size, size_t* length);

// The slot the |length| bytes of a state file hold: a decimal number of at most 10 digits
// within 32 bits, blanks and line ends after it. False for anything else.
bool ParseRingState(const char* text, size_t length, uint32_t* slot);

// What a service run knows of the rotated numbers of one log: those taken, from a listing
// of its directory and from what the run itself moved there since, and those the
// compressor owns, once for each rotated file it was given and has not finished. An owned
// number counts as taken whatever a listing finds, for its names change while the
// compressor works: the rotated file and its .gz are there one after the other.
struct KnownNumbers {
  bool listed = false;  // |taken| holds a listing; false: the next rotation lists
  TakenSlots taken;
  TakenSlots compressed;  // the taken numbers whose .gz is there
  TakenSlots owned;       // a number given twice is there twice
};

// What a listing found: the numbers with either name, and those with a .gz.
struct RotatedListing {
  std::vector<uint32_t> taken;
  std::vector<uint32_t> compressed;
};

// A listing's numbers, and every owned one, become what is taken.
void TakeListing(KnownNumbers* known, RotatedListing listing);

// What the run knows once a notification told it that the name of |entry| (a rotated log
// or a compressed one) with |number| appeared, or went while, as a look found, the rotated
// log is |logThere| and the compressed one |compressedThere|.
void NameAppeared(KnownNumbers* known, RotatedEntry entry, uint32_t number);
void NameGone(KnownNumbers* known, uint32_t number, bool logThere, bool compressedThere);

// The compressor owns |number| (it is taken) until ReleaseNumber gives it back once.
void OwnNumber(KnownNumbers* known, uint32_t number);
void ReleaseNumber(KnownNumbers* known, uint32_t number);
bool NumberOwned(const KnownNumbers& known, uint32_t number);

#endif  // ZANDREL_SERVICE_RUNTIME_CAPTURE_LOG_ROTATION_RULES_H_
