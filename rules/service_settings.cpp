/*
 * Turns the raw bytes of a registry value into the number or probe path that a service run
 * applies. ReadStoredNumber picks the reading by the row and the stored type, then Bounded applies
 * the row's limits; NumberFromStored and StoredNumberApplies both build on it, so they cannot
 * disagree about a value. ApplyStoredValue sends a row to the number or the path reader and stores
 * the result. The functions keep no state, and bad input ends in a default, not an error.
 */
#include "rules/service_settings.h"

#include <cstring>

#include "rules/setting_rules.h"

namespace {

// A size above the capacity means |data| holds just the beginning of the value, so it is refused
// whole. A null pointer is accepted for an empty value alone.
bool Readable(const ServiceValue& row, const StoredBytes& stored) {
  return stored.present && stored.size <= ReadCapacity(row) &&
         (stored.data != nullptr || stored.size == 0);
}

bool IsNumber(const ServiceValue& row) {
  return row.use == ValueUse::kNumber || row.use == ValueUse::kSlot || row.use == ValueUse::kFlag;
}

bool IsText(uint32_t type) { return type == kRegSzType || type == kRegExpandSzType; }

// The stored bytes up to the first zero, or all of them, as a terminated text in |room|;
// the caller has checked that they fit.
const char* TextOf(const StoredBytes& stored, char (&room)[kSettingTextSize + 1]) {
  size_t length = stored.size < kSettingTextSize ? stored.size : kSettingTextSize;
  // An empty value may come with a null pointer, which memcpy must not be given.
  if (length > 0) memcpy(room, stored.data, length);
  room[length] = '\0';
  return room;
}

// |number| with the row's minimum and longest applied.
uint32_t Bounded(const ServiceValue& row, int64_t number) {
  // The minimum comes before the longest and the cast: with a minimum of 60 and a default of 240,
  // 59 gives 240 under kDefault and would give 60 under kMinimum.
  if (row.belowMinimum != BelowMinimum::kNoMinimum && number < row.minimum) {
    return row.belowMinimum == BelowMinimum::kDefault ? row.defaultValue : row.minimum;
  }
  // Reached by a negative number in a row without a minimum; the cast below would wrap it to a
  // huge value.
  if (number < 0) return row.defaultValue;
  if (row.longest != 0 && number > row.longest) return row.longest;
  return static_cast<uint32_t>(number);
}

}  // namespace

bool DwordFromStored(const StoredBytes& stored, uint32_t* value) {
  if (!stored.present || stored.size > 4 || (stored.data == nullptr && stored.size != 0)) {
    return false;
  }
  // Zeroed first, so the bytes 05 01 give 5 + 1 * 256 = 261.
  unsigned char bytes[4] = {};
  if (stored.size > 0) memcpy(bytes, stored.data, stored.size);
  *value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return true;
}

bool TextNumberFromStored(const ServiceValue& row, const StoredBytes& stored, int32_t* number) {
  if (row.type != ValueType::kText || !IsNumber(row) || !Readable(row, stored)) return false;
  char text[kSettingTextSize + 1];
  *number = ParseDecimal(TextOf(stored, text));
  return true;
}

StoredNumber ReadStoredNumber(const ServiceValue& row, const StoredBytes& stored) {
  StoredNumber result;
  // Set before any return, so every early exit applies the default.
  result.applied = row.defaultValue;
  if (!IsNumber(row)) return result;
  if (!stored.present) return result;
  result.form = NumberForm::kUnreadable;
  if (!Readable(row, stored)) return result;
  if (row.type == ValueType::kText) {
    int32_t number = 0;
    // The result can be ignored: the row's kind and the size were checked above.
    TextNumberFromStored(row, stored, &number);
    result.form = NumberForm::kText;
    result.read = number;
  } else if (TakesDecimalText(row) && IsText(stored.type)) {
    char text[kSettingTextSize + 1];
    uint32_t number = 0;
    if (!ParseDecimalText(TextOf(stored, text), &number)) {
      result.form = NumberForm::kNotDecimal;
      return result;
    }
    result.form = NumberForm::kDecimalText;
    result.read = number;
  } else {
    uint32_t number = 0;
    // A row that takes decimal text has a larger capacity, so a binary value of 5 bytes passes
    // Readable and is refused here, still kUnreadable.
    if (!DwordFromStored(stored, &number)) return result;
    result.form = NumberForm::kDword;
    result.read = number;
  }
  result.applied = Bounded(row, result.read);
  return result;
}

uint32_t NumberFromStored(const ServiceValue& row, const StoredBytes& stored) {
  return ReadStoredNumber(row, stored).applied;
}

bool StoredNumberApplies(const ServiceValue& row, const StoredBytes& stored) {
  StoredNumber number = ReadStoredNumber(row, stored);
  bool read = number.form == NumberForm::kText || number.form == NumberForm::kDword ||
              number.form == NumberForm::kDecimalText;
  // The longest is not tested, as a number held there still counts as applied.
  if (!read || number.read < 0) return false;
  return row.belowMinimum == BelowMinimum::kNoMinimum || number.read >= row.minimum;
}

bool ProbePathFromStored(const StoredBytes& stored, char (&destination)[kHealthCheckPathSize]) {
  const ServiceValue& row = ServiceValueRow(ServiceValueId::kHealthCheckPath);
  size_t length = stored.size;
  bool usable = Readable(row, stored) && stored.type == kRegSzType;
  // The stored text may or may not carry its terminator.
  if (usable && length > 0 && stored.data[length - 1] == '\0') --length;
  // A length equal to the array size is refused as well, to leave room for the terminator.
  if (!usable || length >= kHealthCheckPathSize) {
    strncpy(destination, row.defaultText, kHealthCheckPathSize - 1);
    destination[kHealthCheckPathSize - 1] = '\0';
    // A missing value is no fault, so the default then counts as used.
    return !stored.present;
  }
  if (length > 0) memcpy(destination, stored.data, length);
  destination[length] = '\0';
  return true;
}

ServiceSettings DefaultServiceSettings() {
  ServiceSettings settings;
  // An empty StoredBytes is not present, so each row takes its default by the same path as a real
  // value.
  for (const ServiceValue& row : kServiceValues) ApplyStoredValue(row, StoredBytes(), &settings);
  return settings;
}

void ApplyStoredValue(const ServiceValue& row, const StoredBytes& stored,
                      ServiceSettings* settings) {
  if (IsNumber(row)) {
    settings->numbers[static_cast<size_t>(row.id)] = NumberFromStored(row, stored);
  } else if (row.use == ValueUse::kProbePath) {
    settings->healthCheckPathIgnored = !ProbePathFromStored(stored, settings->healthCheckPath);
  } else {
    settings->numbers[static_cast<size_t>(row.id)] = row.defaultValue;
  }
}
