#include "rules/service_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr uint32_t kRegBinary = 3;

// A value stored with |type| and exactly the bytes of |bytes|.
struct Stored {
  bool present;
  uint32_t type;
  std::string bytes;

  StoredBytes View() const {
    StoredBytes stored;
    stored.present = present;
    stored.type = type;
    stored.data = bytes.data();
    stored.size = bytes.size();
    return stored;
  }
};

const Stored kMissing = {false, 0, ""};
Stored Text(const std::string& text) { return {true, kRegSzType, text + '\0'}; }
Stored Dword(uint32_t value) {
  return {true, kRegDwordType, std::string(reinterpret_cast<const char*>(&value), 4)};
}
Stored Binary(const std::string& bytes) { return {true, kRegBinary, bytes}; }
Stored Expand(const std::string& text) { return {true, kRegExpandSzType, text + '\0'}; }

struct NumberCase {
  ServiceValueId id;
  Stored stored;
  uint32_t expected;
};

std::string Shown(const NumberCase& c) {
  return std::string(ServiceValueRow(c.id).name) + " " +
         (c.stored.present ? std::to_string(c.stored.type) + " [" + c.stored.bytes + "]"
                           : "(missing)");
}

// Every number's default, minimum and longest, written out here so that a changed row
// fails.
TEST(ServiceSettingsRulesTest, NumbersAsTheWrapperAppliesThem) {
  using Id = ServiceValueId;
  const std::string tooLong(300, '7');
  const NumberCase cases[] = {
      // Time-outs as text: below 60 s the default, above the longest held.
      {Id::kStartTimeout, kMissing, 240},
      {Id::kStartTimeout, Text(""), 240},
      {Id::kStartTimeout, Text("abc"), 240},
      {Id::kStartTimeout, Text("59"), 240},
      {Id::kStartTimeout, Text("60"), 60},
      {Id::kStartTimeout, Text("61"), 61},
      {Id::kStartTimeout, Text("0"), 240},
      {Id::kStartTimeout, Text("-100"), 240},
      {Id::kStartTimeout, Text("90abc"), 90},
      {Id::kStartTimeout, Text("  300"), 300},
      {Id::kStartTimeout, Text("2147483"), 2147483},
      {Id::kStartTimeout, Text("2147484"), 2147483},
      {Id::kStartTimeout, Text("99999999999"), 2147483},
      {Id::kStartTimeout, Text(tooLong), 240},
      {Id::kStartTimeout, {true, kRegSzType, std::string(255, '9')}, 2147483},
      {Id::kStartTimeout, {true, kRegSzType, "120"}, 120},  // no terminator
      {Id::kStartTimeout,
       {true, kRegSzType,
        std::string("90\0"
                    "5",
                    4)},
       90},
      // Any type's bytes are read as text.
      {Id::kStartTimeout, Dword(0x00303031), 100},
      {Id::kStopTimeout, kMissing, 180},
      {Id::kStopTimeout, Text("59"), 180},
      {Id::kStopTimeout, Text("60"), 60},
      {Id::kStopTimeout, Text("120"), 120},
      // Sizes and counts as text: below the minimum, the minimum.
      {Id::kLogFileSize, kMissing, 200},
      {Id::kLogFileSize, Text("x"), 200},
      {Id::kLogFileSize, Text("199"), 200},
      {Id::kLogFileSize, Text("201"), 201},
      {Id::kLogFileSize, Text("-5"), 200},
      {Id::kLogFileSize, Text("5000kb"), 5000},
      {Id::kLogFileSize, Text("9999999999"), 2147483647},
      {Id::kLogFileRotationLimit, kMissing, 200},
      {Id::kLogFileRotationLimit, Text("199"), 200},
      {Id::kLogFileRotationLimit, Text("300"), 300},
      // DWORDs: at most 4 bytes of any type, a shorter value filled with zeros.
      {Id::kRestartDelayMax, kMissing, 300},
      {Id::kRestartDelayMax, Dword(5), 5},
      {Id::kRestartDelayMax, Binary("\x05"), 5},
      {Id::kRestartDelayMax, Binary(std::string("\x05\x01", 2)), 261},
      {Id::kRestartDelayMax, Binary(""), 0},
      {Id::kRestartDelayMax, Binary("\x01\x02\x03\x04\x05"), 300},
      // The DWORDs added since also take decimal text, as reg add stores it by default:
      // blanks, then digits only; any other text gives the default.
      {Id::kRestartDelayMax, Text("4"), 4},
      {Id::kRestartDelay, Text("60"), 60},
      {Id::kRestartDelay, Expand(" \t60"), 60},
      {Id::kRestartDelay, {true, kRegSzType, "75"}, 75},  // no terminator
      {Id::kRestartDelay, Text("4294967295"), 4294967295u},
      {Id::kRestartDelay, Text("4294967296"), 0},
      {Id::kRestartDelay, Text("60s"), 0},
      {Id::kRestartDelay, Text("60 "), 0},
      {Id::kRestartDelay, Text("+60"), 0},
      {Id::kRestartDelay, Text("-60"), 0},
      {Id::kRestartDelay, Text("0x3c"), 0},
      {Id::kRestartDelay, Text(""), 0},
      {Id::kRestartDelay, Text(tooLong), 0},
      {Id::kRestartDelayMax, Text("sixty"), 300},
      {Id::kRestartResetTime, Expand("900"), 900},
      {Id::kHealthCheckStartPeriod, Text("600"), 600},
      {Id::kHealthCheckTimeout, Text("0"), 1},
      {Id::kHealthCheckFailures, Text("two"), 3},
      {Id::kLogCompressRotated, Text("1"), 1},
      {Id::kLogRetentionDays, Expand("14"), 14},
      // Another type's bytes stay a DWORD's: REG_MULTI_SZ "60" is 0x3036.
      {Id::kRestartDelay, {true, 7, std::string("60\0\0", 4)}, 0x3036},
      {Id::kRestartDelay, kMissing, 0},
      {Id::kRestartDelay, Dword(4000000000u), 4000000000u},
      {Id::kRestartResetTime, kMissing, 600},
      {Id::kRestartResetTime, Dword(0), 0},
      {Id::kRestartLimit, kMissing, 0},
      {Id::kRestartLimit, Binary("\x03"), 3},
      {Id::kKillProcessTree, kMissing, 1},
      {Id::kKillProcessTree, Binary(std::string(1, '\0')), 0},
      {Id::kKillProcessTree, Dword(0), 0},
      {Id::kHealthCheckInterval, kMissing, 0},
      {Id::kHealthCheckInterval, Dword(30), 30},
      {Id::kHealthCheckTimeout, kMissing, 5},
      {Id::kHealthCheckTimeout, Dword(0), 1},
      {Id::kHealthCheckTimeout, Binary("\x02"), 2},
      {Id::kHealthCheckFailures, kMissing, 3},
      {Id::kHealthCheckFailures, Dword(0), 1},
      {Id::kHealthCheckFailures, Binary("\x01\x02\x03\x04\x05\x06\x07\x08"), 3},
      {Id::kNoRestart, kMissing, 0},
      // NoRestart and CurrentOverwriteLog keep the four-byte reading of any type.
      {Id::kNoRestart, Text("1"), 0x31},
      {Id::kNoRestart, Expand("0"), 0x30},
      {Id::kCurrentOverwriteLog, Text("7"), 0x37},
      {Id::kNoRestart, Binary("\x01\x02\x03\x04\x05\x06"), 0},
      {Id::kCurrentOverwriteLog, kMissing, 1},
      {Id::kCurrentOverwriteLog, Dword(0), 0},
      {Id::kCurrentOverwriteLog, Dword(42), 42},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(c.expected, NumberFromStored(ServiceValueRow(c.id), c.stored.View())) << Shown(c);
  }
}

struct AppliesCase {
  ServiceValueId id;
  Stored stored;
  bool applies;
};

// Whether the stored number is the one applied, as the setting commands ask before they
// replace a value: never when the reader puts its default or minimum in its place.
TEST(ServiceSettingsRulesTest, WhetherTheStoredNumberApplies) {
  using Id = ServiceValueId;
  const AppliesCase cases[] = {
      {Id::kStartTimeout, kMissing, false},
      {Id::kStartTimeout, Text(""), false},
      {Id::kStartTimeout, Text("0"), false},
      {Id::kStartTimeout, Text("abc"), false},
      {Id::kStartTimeout, Text("59"), false},
      {Id::kStartTimeout, Text("-300"), false},
      {Id::kStartTimeout, Text("60"), true},
      {Id::kStartTimeout, Text("90abc"), true},
      {Id::kStartTimeout, Text("99999999999"), true},  // held at the longest
      {Id::kStartTimeout, Text(std::string(300, '7')), false},
      {Id::kStopTimeout, Text("300"), true},
      {Id::kStopTimeout, Dword(300), false},  // its bytes read as text: ","
      {Id::kLogFileSize, Text("199"), false},
      {Id::kLogFileSize, Text("200"), true},
      {Id::kLogFileRotationLimit, Text("199"), false},
      {Id::kLogFileRotationLimit, Text("300"), true},  // below the command's 1000
      {Id::kHealthCheckFailures, Dword(0), false},
      {Id::kHealthCheckFailures, Dword(2), true},
      {Id::kRestartDelay, Dword(0), true},
      {Id::kRestartDelay, Binary("\x01\x02\x03\x04\x05"), false},
      {Id::kParameters, Text("300"), false},
      {Id::kRestartDelay, Text("60"), true},
      {Id::kRestartDelay, Text("60s"), false},
      {Id::kHealthCheckTimeout, Text("0"), false},
      {Id::kHealthCheckTimeout, Text(" 2"), true},
  };
  for (const AppliesCase& c : cases) {
    EXPECT_EQ(c.applies, StoredNumberApplies(ServiceValueRow(c.id), c.stored.View()))
        << Shown({c.id, c.stored, 0});
  }
}

struct FormCase {
  ServiceValueId id;
  Stored stored;
  NumberForm form;
  int64_t read;
};

// How each value was taken, for the programs that show it: zandrelcheck names the type it
// found and what it read.
TEST(ServiceSettingsRulesTest, TheFormOfEachStoredNumber) {
  using Id = ServiceValueId;
  const FormCase cases[] = {
      {Id::kRestartDelay, kMissing, NumberForm::kMissing, 0},
      {Id::kRestartDelay, Text("60"), NumberForm::kDecimalText, 60},
      {Id::kRestartDelay, Expand("60"), NumberForm::kDecimalText, 60},
      {Id::kRestartDelay, Text("60 s"), NumberForm::kNotDecimal, 0},
      {Id::kRestartDelay, Dword(60), NumberForm::kDword, 60},
      {Id::kRestartDelay, Binary("\x3c"), NumberForm::kDword, 60},
      {Id::kRestartDelay, Binary(std::string(5, '\1')), NumberForm::kUnreadable, 0},
      {Id::kRestartDelay, Text(std::string(300, '6')), NumberForm::kUnreadable, 0},
      {Id::kStopOnPreshutdown, Text("1"), NumberForm::kDecimalText, 1},
      {Id::kNoRestart, Text("1"), NumberForm::kDword, 0x31},
      {Id::kNoRestart, Text("1000"), NumberForm::kUnreadable, 0},  // 5 bytes
      {Id::kCurrentOverwriteLog, Dword(3), NumberForm::kDword, 3},
      {Id::kStartTimeout, Text("-5"), NumberForm::kText, -5},
      {Id::kStartTimeout, Dword(0x3039), NumberForm::kText, 90},
      {Id::kParameters, Text("1"), NumberForm::kMissing, 0},  // no number
  };
  for (const FormCase& c : cases) {
    StoredNumber number = ReadStoredNumber(ServiceValueRow(c.id), c.stored.View());
    EXPECT_EQ(c.form, number.form) << Shown({c.id, c.stored, 0});
    EXPECT_EQ(c.read, number.read) << Shown({c.id, c.stored, 0});
    EXPECT_EQ(NumberFromStored(ServiceValueRow(c.id), c.stored.View()), number.applied);
  }
}

// Which rows take decimal text: every DWORD number and flag but the two the wrapper has
// always read as four bytes.
TEST(ServiceSettingsRulesTest, TheDwordsAddedSinceTakeDecimalText) {
  for (const ServiceValue& row : kServiceValues) {
    bool expected = row.type == ValueType::kDword && row.id != ServiceValueId::kNoRestart &&
                    row.id != ServiceValueId::kCurrentOverwriteLog;
    EXPECT_EQ(expected, TakesDecimalText(row)) << row.name;
    EXPECT_EQ(row.type == ValueType::kText ? row.textSize : (expected ? kSettingTextSize : 4u),
              ReadCapacity(row))
        << row.name;
  }
}

// The one DWORD reader fills a short value with zeros, whatever the value it replaces.
TEST(ServiceSettingsRulesTest, AShortDwordIsNotLaidOverTheOldValue) {
  uint32_t value = 300;
  ASSERT_TRUE(DwordFromStored(Binary("\x05").View(), &value));
  EXPECT_EQ(5u, value);
  value = 77;
  EXPECT_FALSE(DwordFromStored(kMissing.View(), &value));
  EXPECT_FALSE(DwordFromStored(Binary("\x01\x02\x03\x04\x05").View(), &value));
  EXPECT_EQ(77u, value);
}

// A value larger than the reader asked for keeps its size and counts as unreadable, however
// its first bytes read.
TEST(ServiceSettingsRulesTest, AValueLargerThanTheReadIsUnreadable) {
  for (const ServiceValue& row : kServiceValues) {
    if (row.use != ValueUse::kNumber) continue;
    StoredBytes stored;
    stored.present = true;
    stored.type = row.type == ValueType::kText ? kRegSzType : kRegDwordType;
    std::string bytes(ReadCapacity(row) + 1, '\x09');
    stored.data = bytes.data();
    stored.size = bytes.size();
    EXPECT_EQ(row.defaultValue, NumberFromStored(row, stored)) << row.name;
  }
}

struct PathCase {
  Stored stored;
  const char* expected;
  bool used;  // false: a stored value was ignored
};

TEST(ServiceSettingsRulesTest, ProbePath) {
  const std::string longest = "/" + std::string(kHealthCheckPathSize - 2, 'a');
  const std::string tooLong = longest + "a";
  const PathCase cases[] = {
      {kMissing, "/", true},
      {Text("/health"), "/health", true},
      {{true, kRegSzType, "/bare"}, "/bare", true},
      {Text(longest), longest.c_str(), true},
      {Text(tooLong), "/", false},
      {{true, kRegSzType, tooLong}, "/", false},
      {Dword(1), "/", false},
      {{true, 2, std::string("/expand\0", 8)}, "/", false},
      {{true, 7, std::string("/multi\0\0", 8)}, "/", false},
      // Not judged here: the probe says whether it can go on a request line.
      {Text("a b"), "a b", true},
  };
  for (const PathCase& c : cases) {
    char path[kHealthCheckPathSize];
    std::memset(path, 'x', sizeof path);
    EXPECT_EQ(c.used, ProbePathFromStored(c.stored.View(), path)) << c.stored.bytes.substr(0, 20);
    EXPECT_STREQ(c.expected, path) << c.stored.bytes.substr(0, 20);
  }
}

TEST(ServiceSettingsRulesTest, DefaultsFillEveryRow) {
  ServiceSettings settings = DefaultServiceSettings();
  EXPECT_EQ(240u, settings.Number(ServiceValueId::kStartTimeout));
  EXPECT_EQ(180u, settings.Number(ServiceValueId::kStopTimeout));
  EXPECT_EQ(300u, settings.Number(ServiceValueId::kRestartDelayMax));
  EXPECT_EQ(1u, settings.Number(ServiceValueId::kKillProcessTree));
  EXPECT_STREQ("/", settings.healthCheckPath);
  for (const ServiceValue& row : kServiceValues) {
    EXPECT_EQ(row.defaultValue, settings.Number(row.id)) << row.name;
  }

  ApplyStoredValue(ServiceValueRow(ServiceValueId::kRestartDelayMax), Binary("\x05").View(),
                   &settings);
  ApplyStoredValue(ServiceValueRow(ServiceValueId::kHealthCheckPath), Text("/up").View(),
                   &settings);
  EXPECT_EQ(5u, settings.Number(ServiceValueId::kRestartDelayMax));
  EXPECT_STREQ("/up", settings.healthCheckPath);
  EXPECT_FALSE(settings.healthCheckPathIgnored);
  ApplyStoredValue(ServiceValueRow(ServiceValueId::kHealthCheckPath), Dword(1).View(), &settings);
  EXPECT_STREQ("/", settings.healthCheckPath);
  EXPECT_TRUE(settings.healthCheckPathIgnored);
}

// The rows' own rules, which the reader and zandrelcheck rely on.
TEST(ServiceSettingsRulesTest, RowsAreConsistent) {
  for (const ServiceValue& row : kServiceValues) {
    SCOPED_TRACE(row.name);
    if (row.use == ValueUse::kNumber) {
      EXPECT_TRUE(row.belowMinimum == BelowMinimum::kNoMinimum || row.minimum > 0);
      EXPECT_TRUE(row.longest == 0 || row.longest >= row.defaultValue);
      if (row.belowMinimum == BelowMinimum::kMinimum) {
        EXPECT_GE(row.defaultValue, row.minimum);
      }
    }
    if (row.type == ValueType::kText && row.use == ValueUse::kNumber) {
      EXPECT_EQ(kSettingTextSize, row.textSize);
    }
    if (row.command != nullptr) {
      EXPECT_EQ(ValueType::kText, row.type);
      EXPECT_EQ(ValueUse::kNumber, row.use);
    }
    EXPECT_EQ(row.use == ValueUse::kProbePath, row.defaultText != nullptr);
  }
}

}  // namespace
