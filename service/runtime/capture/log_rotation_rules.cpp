/*
 * Turns clock times, file times, paths and state-file text into answers through plain calculation,
 * touching no file or clock itself. Rotation by time rests on RotationPeriodOf, whose results
 * TimeRotationDue compares. The formatters and the parser report failure through their return
 * value. The last functions edit one KnownNumbers passed in by the caller: TakeListing replaces
 * what is taken, the notification functions adjust it name by name, and the owned numbers override
 * both.
 */
#include "service/runtime/capture/log_rotation_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "rules/output_capture_rules.h"

namespace {

constexpr uint32_t kMinutesPerDay = 1440;

// snprintf's result as "it all fitted".
bool Fitted(int length, size_t size) { return length >= 0 && static_cast<size_t>(length) < size; }

bool IsTrailingBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

RotationPeriod RotationPeriodOf(const LocalClockTime& time, uint32_t minutes) {
  RotationPeriod period;
  period.day = static_cast<uint32_t>(time.year) * 10000u + time.month * 100u + time.day;
  uint32_t minuteOfDay = time.hour * 60u + time.minute;
  // A length of 0 counts as a whole day, which keeps the division below defined; TimeRotationDue
  // has already returned for 0.
  uint32_t length = minutes == 0 ? kMinutesPerDay : minutes;
  // Integer division drops the part of the period already gone: 23:59 is minute 1439, 1439 / 420
  // is 3, and the period starts at 1260, which is 21:00.
  period.startMinute = minuteOfDay / length * length;
  return period;
}

bool TimeRotationDue(const LocalClockTime& lastWrite, const LocalClockTime& now, uint32_t minutes) {
  if (minutes == 0) return false;
  return !(RotationPeriodOf(lastWrite, minutes) == RotationPeriodOf(now, minutes));
}

bool RetentionExpired(uint64_t lastWrite, uint64_t now, uint32_t days) {
  // The subtraction below is unsigned, so a last write at or after now must leave here or its age
  // would wrap to a huge one.
  if (days == 0 || now <= lastWrite) return false;
  // Older than |days| days: at least one tick more than that many whole days.
  return (now - lastWrite - 1) / kFileTimeTicksPerDay >= days;
}

bool FormatRingStatePath(const char* logPath, char* path, size_t size) {
  const char* lastBackslash = strrchr(logPath, '\\');
  // The backslash itself is kept; a path without one gives length 0 and so a bare file name.
  int directoryLength =
      lastBackslash == nullptr ? 0 : static_cast<int>(lastBackslash - logPath + 1);
  int length = snprintf(path, size, "%.*sCurrentOverwriteLog.txt", directoryLength, logPath);
  return Fitted(length, size);
}

bool FormatRingTempPath(const char* logPath, char* path, size_t size) {
  int length =
      snprintf(path, size, "%.*s.ring.tmp", static_cast<int>(LogStemLength(logPath)), logPath);
  return Fitted(length, size);
}

bool FormatRingState(uint32_t slot, char* text, size_t size, size_t* length) {
  int written = snprintf(text, size, "%lu\r\n", static_cast<unsigned long>(slot));
  if (!Fitted(written, size)) return false;
  *length = static_cast<size_t>(written);
  return true;
}

bool ParseRingState(const char* text, size_t length, uint32_t* slot) {
  size_t at = 0;
  uint64_t value = 0;
  for (; at < length && text[at] >= '0' && text[at] <= '9'; ++at) {
    // An eleventh digit is refused before it is added, so the value stays below 10^10 and cannot
    // overflow 64 bits. Leading zeros count as digits.
    if (at >= 10) return false;
    value = value * 10 + static_cast<uint64_t>(text[at] - '0');
  }
  if (at == 0 || value > UINT32_MAX) return false;
  for (; at < length; ++at) {
    if (!IsTrailingBlank(text[at])) return false;
  }
  *slot = static_cast<uint32_t>(value);
  return true;
}

void TakeListing(KnownNumbers* known, RotatedListing listing) {
  std::vector<uint32_t>& taken = listing.taken;
  // Owned numbers join only the taken list; the compressed one holds just what the listing saw.
  taken.insert(taken.end(), known->owned.numbers.begin(), known->owned.numbers.end());
  known->taken = TakenSlotsOf(std::move(taken));
  known->compressed = TakenSlotsOf(std::move(listing.compressed));
  known->listed = true;
}

void NameAppeared(KnownNumbers* known, RotatedEntry entry, uint32_t number) {
  AddTakenSlot(&known->taken, number);
  if (entry == RotatedEntry::kCompressed) AddTakenSlot(&known->compressed, number);
}

void NameGone(KnownNumbers* known, uint32_t number, bool logThere, bool compressedThere) {
  if (compressedThere) {
    AddTakenSlot(&known->compressed, number);
  } else {
    RemoveTakenSlot(&known->compressed, number);
  }
  // The compressor's number stays taken: its names change under it.
  if (!logThere && !compressedThere && !NumberOwned(*known, number)) {
    RemoveTakenSlot(&known->taken, number);
  }
}

void OwnNumber(KnownNumbers* known, uint32_t number) {
  std::vector<uint32_t>& owned = known->owned.numbers;
  // Inserting at the upper bound keeps the list sorted and keeps duplicates, which serve as the
  // count of files still owned.
  owned.insert(std::upper_bound(owned.begin(), owned.end(), number), number);
  AddTakenSlot(&known->taken, number);
}

void ReleaseNumber(KnownNumbers* known, uint32_t number) {
  // The number stays in the taken list, since its files may still be there; a later listing or
  // NameGone frees it.
  RemoveTakenSlot(&known->owned, number);  // one of them
}

bool NumberOwned(const KnownNumbers& known, uint32_t number) {
  return SlotTaken(known.owned, number);
}
