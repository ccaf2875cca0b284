// The settings one service run uses, and the one reader's rules that turn a registry
// value's stored bytes into what the wrapper applies. Pure: registry_settings.h does the
// reading on Windows, zandrelcheck judges the same bytes with the same rules.
//
// Use: ReadServiceSettings (registry_settings.h) once per service run gives a
// ServiceSettings with every value read at each service start (ReadTiming::kAtServiceStart);
// take a number with settings.Number(ServiceValueId::kRestartDelay), the probe's path from
// settings.healthCheckPath. A value read at each use (or at the first launcher start) is
// read at its time with ReadServiceValue<ServiceValueId::kStopTimeout>(serviceName). Numbers
// are in their row's unit (seconds, kilobytes, a count) with the row's default and minimum
// applied.
#ifndef ZANDREL_RULES_SERVICE_SETTINGS_H_
#define ZANDREL_RULES_SERVICE_SETTINGS_H_

#include <cstddef>
#include <cstdint>

#include "rules/service_values.h"

// One registry value as read: whether it exists, its registry type, its whole size in
// bytes, and its first min(size, capacity) bytes at |data| (capacity: what the reader
// asked for, ReadCapacity). A value larger than that capacity counts as unreadable.
struct StoredBytes {
  bool present = false;
  uint32_t type = 0;
  const char* data = nullptr;
  size_t size = 0;
};

// REG_EXPAND_SZ as the registry numbers it: a text like REG_SZ, read unexpanded.
constexpr uint32_t kRegExpandSzType = 2;

// Whether |row| also takes its number as decimal text (REG_SZ or REG_EXPAND_SZ), the way
// an operator types it with reg add: every DWORD number and flag added since the first
// release. NoRestart and CurrentOverwriteLog keep the four-byte reading of any type.
constexpr bool TakesDecimalText(const ServiceValue& row) {
  return row.type == ValueType::kDword && row.use != ValueUse::kSlot &&
         row.id != ServiceValueId::kNoRestart;
}

// How many bytes the reader of |row| asks for: 4 for a DWORD, the room of a number's text
// for a DWORD that also takes text, the row's text size for a text.
constexpr size_t ReadCapacity(const ServiceValue& row) {
  return row.type == ValueType::kText ? row.textSize
                                      : (TakesDecimalText(row) ? kSettingTextSize : 4);
}

// At most 4 bytes of any type, a shorter value filled with zeros (little-endian). False,
// with |value| untouched, when the value is missing or longer than 4 bytes.
bool DwordFromStored(const StoredBytes& stored, uint32_t* value);

// How the one reader took a number's stored value.
enum class NumberForm {
  kMissing,      // not stored: the default
  kUnreadable,   // larger than the reader takes: the default
  kText,         // a text row: its text read as the C library's strtol reads it
  kDword,        // at most 4 bytes of any type (a text only where the row takes none)
  kDecimalText,  // a REG_SZ or REG_EXPAND_SZ that TakesDecimalText: blanks, then digits
  kNotDecimal,   // such a text that is anything else: the default
};

// A number's stored value as the wrapper reads and applies it.
struct StoredNumber {
  NumberForm form = NumberForm::kMissing;
  // The number stored, before the minimum and the longest are applied; 0 when it was not
  // read (missing, unreadable, not decimal).
  int64_t read = 0;
  // What the wrapper applies: the default when not read; below the minimum, the default
  // or the minimum as the row says; above the row's longest, the longest.
  uint32_t applied = 0;
};

// The reading rule of every number, slot and flag |row|, for the wrapper, zandrelcheck
// and any other program that shows or stores a setting: a text row's text as strtol reads
// it; a row that TakesDecimalText reads a REG_SZ or REG_EXPAND_SZ with ParseDecimalText
// (setting_rules.h) and any other type as a DWORD; the rest at most 4 bytes of any type.
StoredNumber ReadStoredNumber(const ServiceValue& row, const StoredBytes& stored);

// ReadStoredNumber(row, stored).applied.
uint32_t NumberFromStored(const ServiceValue& row, const StoredBytes& stored);

// The number a row's text gives before the minimum and the longest are applied, or false
// when the row reads no text or the value cannot be read as one.
bool TextNumberFromStored(const ServiceValue& row, const StoredBytes& stored, int32_t* number);

// True when the reader of |row| (a number, slot or flag) applies the number |stored| holds
// (held at the row's longest when larger), false when it puts the default or the minimum
// in its place: the value is missing, unreadable, negative or below the minimum.
bool StoredNumberApplies(const ServiceValue& row, const StoredBytes& stored);

constexpr size_t kHealthCheckPathSize = ServiceValueRow(ServiceValueId::kHealthCheckPath).textSize;

// The probe path |stored| gives into |destination| (kHealthCheckPathSize bytes): a REG_SZ
// whose text (without its terminator) fits in fewer than kHealthCheckPathSize characters;
// otherwise the row's default. False when a stored value was not used (another type, too
// long): the probe then warns instead of probing the default.
bool ProbePathFromStored(const StoredBytes& stored, char (&destination)[kHealthCheckPathSize]);

struct ServiceSettings {
  // Indexed by ServiceValueId; rows that are no number, or that are read at another time,
  // hold their defaults.
  uint32_t numbers[kServiceValueCount] = {};
  char healthCheckPath[kHealthCheckPathSize] = {};
  // A HealthCheckPath was stored but could not be used; healthCheckPath holds the default.
  bool healthCheckPathIgnored = false;

  uint32_t Number(ServiceValueId id) const { return numbers[static_cast<size_t>(id)]; }
};

// Every number at its default, the path at its default.
ServiceSettings DefaultServiceSettings();

// Fills the field of |row| from |stored|.
void ApplyStoredValue(const ServiceValue& row, const StoredBytes& stored,
                      ServiceSettings* settings);

#endif  // ZANDREL_RULES_SERVICE_SETTINGS_H_
