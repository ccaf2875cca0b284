/*
 * Checks the rotation rules with fixed times, paths and numbers, so no real clock or directory
 * takes part. The time, retention and parsing tests run tables of cases and print the row's text
 * or values when one fails. The tests of known numbers instead carry one KnownNumbers through a
 * sequence of calls, where each step builds on the state the earlier ones left, so their order
 * matters.
 */
#include "service/runtime/capture/log_rotation_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a local time from its parts; the seconds default to 0 because the periods are counted in
// whole minutes and only a few rows set them.
LocalClockTime At(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                  uint16_t second = 0) {
  LocalClockTime time;
  time.year = year;
  time.month = month;
  time.day = day;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  return time;
}

TEST(LogRotationRulesTest, AWriteInAnotherPeriodThanTheLastRotatesFirst) {
  struct Case {
    const char* what;
    uint32_t minutes;
    LocalClockTime last;
    LocalClockTime now;
    bool due;
  };
  // Rows come mostly in pairs on either side of a boundary. For 15 minutes, 14:44 is minute 884
  // and falls in the period from 870, while 14:45 is minute 885 and starts the next. The hourly
  // row a day apart has the same start minute, 600, on both sides, so only the day tells them
  // apart.
  const Case cases[] = {
      {"off", 0, At(2026, 12, 21, 10, 0), At(2026, 12, 25, 10, 0), false},
      {"daily, same day", 1440, At(2026, 12, 21, 0, 0), At(2026, 12, 21, 23, 59, 59), false},
      {"daily, past midnight", 1440, At(2026, 12, 21, 23, 59, 59), At(2026, 12, 22, 0, 0), true},
      {"daily, past a month's end", 1440, At(2026, 11, 30, 12, 0), At(2026, 12, 1, 0, 1), true},
      {"daily, past a year's end", 1440, At(2026, 12, 31, 23, 0), At(2027, 1, 1, 0, 0), true},
      {"hourly, same hour", 60, At(2026, 12, 21, 10, 0), At(2026, 12, 21, 10, 59, 59), false},
      {"hourly, on the hour", 60, At(2026, 12, 21, 10, 59, 59), At(2026, 12, 21, 11, 0), true},
      {"hourly, the same hour a day later", 60, At(2026, 12, 21, 10, 5), At(2026, 12, 22, 10, 6),
       true},
      {"every 15 min, 14:44 to 14:45", 15, At(2026, 12, 21, 14, 44), At(2026, 12, 21, 14, 45),
       true},
      {"every 15 min, 14:45 to 14:59", 15, At(2026, 12, 21, 14, 45), At(2026, 12, 21, 14, 59),
       false},
      // 1440 = 3 x 420 + 180: boundaries at 0:00, 7:00, 14:00, 21:00, the last period 3 h.
      {"every 420 min, 20:59 to 21:00", 420, At(2026, 12, 21, 20, 59), At(2026, 12, 21, 21, 0),
       true},
      {"every 420 min, 21:00 to 23:59", 420, At(2026, 12, 21, 21, 0), At(2026, 12, 21, 23, 59),
       false},
      {"every 420 min, restarts at midnight", 420, At(2026, 12, 21, 23, 59), At(2026, 12, 22, 0, 0),
       true},
      {"every 420 min, no boundary at 4:00", 420, At(2026, 12, 22, 0, 0), At(2026, 12, 22, 4, 0),
       false},
      {"more than a day is daily", 5000, At(2026, 12, 21, 0, 0), At(2026, 12, 21, 23, 59), false},
      {"more than a day, past midnight", 5000, At(2026, 12, 21, 23, 59), At(2026, 12, 22, 0, 0),
       true},
      {"every minute", 1, At(2026, 12, 21, 10, 0, 0), At(2026, 12, 21, 10, 0, 59), false},
      {"every minute, the next", 1, At(2026, 12, 21, 10, 0, 59), At(2026, 12, 21, 10, 1, 0), true},
      {"clock set forward past a boundary", 60, At(2026, 12, 21, 10, 10), At(2026, 12, 21, 13, 10),
       true},
      {"clock set back within the period", 60, At(2026, 12, 21, 10, 50), At(2026, 12, 21, 10, 10),
       false},
      {"clock set back out of the period", 60, At(2026, 12, 21, 10, 10), At(2026, 12, 21, 9, 50),
       true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.due, TimeRotationDue(c.last, c.now, c.minutes)) << c.what;
  }
}

// Looks at the period itself, which the table above sees only through a yes or no. 10:59 is minute
// 659, and 659 / 60 * 60 is 600; with a length of 1440 the last minute of the day still gives 0,
// and with a length of 1 it gives itself, 1439.
TEST(LogRotationRulesTest, PeriodsStartAtMidnightPlusWholeMultiples) {
  EXPECT_EQ(600u, RotationPeriodOf(At(2026, 12, 21, 10, 59), 60).startMinute);
  EXPECT_EQ(20261221u, RotationPeriodOf(At(2026, 12, 21, 10, 59), 60).day);
  EXPECT_EQ(1260u, RotationPeriodOf(At(2026, 12, 21, 23, 59), 420).startMinute);
  EXPECT_EQ(0u, RotationPeriodOf(At(2026, 12, 21, 23, 59), 1440).startMinute);
  EXPECT_EQ(1439u, RotationPeriodOf(At(2026, 12, 21, 23, 59), 1).startMinute);
}

TEST(LogRotationRulesTest, RotatedFilesOlderThanTheDaysAreExpired) {
  constexpr uint64_t kDay = kFileTimeTicksPerDay;
  constexpr uint64_t kNow = 134000000000000000ull;  // a file time in 2025
  struct Case {
    uint64_t lastWrite;
    uint32_t days;
    bool expired;
  };
  // Exactly seven days old gives (7 * kDay - 1) / kDay = 6, which is below 7, so the file stays;
  // one tick more gives 7 and it goes. A last write of 0 is about 155092 days before kNow: past a
  // limit of 1 day, yet far below the largest 32-bit count.
  const Case cases[] = {
      {kNow - 100 * kDay, 0, false},   // off
      {kNow - 7 * kDay, 7, false},     // exactly seven days old
      {kNow - 7 * kDay - 1, 7, true},  // one tick more
      {kNow - 6 * kDay, 7, false},
      {kNow - 30 * kDay, 7, true},
      {kNow, 1, false},
      {kNow + kDay, 1, false},  // written in the future
      {0, 1, true},
      {0, 0xFFFFFFFFu, false},  // more days than file times hold
      {kNow - 2 * kDay, 1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expired, RetentionExpired(c.lastWrite, kNow, c.days))
        << (kNow - c.lastWrite) << " ticks old, " << c.days << " days";
  }
}

TEST(LogRotationRulesTest, TheStateFileIsBesideTheLogsAndEachLogHasItsOwnTemporaryFile) {
  char path[64];
  // Only the directory part of the log's path is used, so the error log's path would give this
  // same state file.
  ASSERT_TRUE(FormatRingStatePath("C:\\app\\logs\\zandrel-out.log", path, sizeof path));
  EXPECT_STREQ("C:\\app\\logs\\CurrentOverwriteLog.txt", path);
  ASSERT_TRUE(FormatRingTempPath("C:\\app\\logs\\zandrel-err.log", path, sizeof path));
  EXPECT_STREQ("C:\\app\\logs\\zandrel-err.ring.tmp", path);
  // Too small for both names below: the directory takes 12 characters and the state file's name
  // 23, so 35 and the terminating null do not fit in 30.
  char small[30];
  EXPECT_FALSE(FormatRingStatePath("C:\\app\\logs\\zandrel-out.log", small, sizeof small));
  EXPECT_FALSE(FormatRingTempPath("C:\\app\\logs\\zandrel-out-longer.log", small, sizeof small));
}

TEST(LogRotationRulesTest, TheStateFileHoldsOneNumber) {
  char text[16];
  size_t length = 0;
  // The largest slot needs the most room: ten digits, CR LF and snprintf's null make 13 bytes of
  // the 16.
  ASSERT_TRUE(FormatRingState(4294967295u, text, sizeof text, &length));
  EXPECT_EQ("4294967295\r\n", std::string(text, length));
  // The text is four characters long, but the null needs a fifth byte, so a size equal to the
  // length is refused.
  EXPECT_FALSE(FormatRingState(57, text, 4, &length));
  struct Case {
    // A std::string rather than a char pointer, so that the row with a null byte after the 5 keeps
    // its length of 2.
    std::string text;
    bool read;
    uint32_t slot;
  };
  // 4294967296 has ten digits and passes the digit limit, then fails as one above 32 bits;
  // 00000000057 has a small value but fails for its eleven digits.
  const Case cases[] = {
      {"57\r\n", true, 57},     {"57", true, 57},
      {"0\n", true, 0},         {"4294967295", true, 4294967295u},
      {"4294967296", false, 0}, {"00000000057", false, 0},
      {"", false, 0},           {"\r\n", false, 0},
      {"-5", false, 0},         {"5x", false, 0},
      {"5 6", false, 0},        {std::string("5\0", 2), false, 0},
  };
  for (const Case& c : cases) {
    // A value no row expects, which shows that a refused text leaves the caller's slot as it was.
    uint32_t slot = 12345;
    EXPECT_EQ(c.read, ParseRingState(c.text.data(), c.text.size(), &slot)) << c.text;
    EXPECT_EQ(c.read ? c.slot : 12345u, slot) << c.text;
  }
}

// What the compressor owns stays taken whatever a listing found, once for each time it
// was given, until it has given it back as often.
TEST(LogRotationRulesTest, OwnedNumbersStayTakenAcrossListings) {
  KnownNumbers known;
  EXPECT_FALSE(known.listed);
  // The numbers are given out of order on purpose: the taken list is expected sorted below.
  TakeListing(&known, {{4, 1}, {4}});
  EXPECT_TRUE(known.listed);
  // Owned twice, as for two rotated files with the same number: the taken list shows 7 once, but
  // it takes two releases to give it up.
  OwnNumber(&known, 7);
  OwnNumber(&known, 7);
  EXPECT_EQ((std::vector<uint32_t>{1, 4, 7}), known.taken.numbers);
  // A listing taken while the compressor renamed 7's names found neither.
  TakeListing(&known, {{1}, {}});
  // The new listing replaces the old one, so 4 is gone, while 7 is put back from the owned
  // numbers.
  EXPECT_EQ((std::vector<uint32_t>{1, 7}), known.taken.numbers);
  ReleaseNumber(&known, 7);
  EXPECT_TRUE(NumberOwned(known, 7));
  ReleaseNumber(&known, 7);
  // One release more than was owned; it finds nothing to remove and changes nothing.
  ReleaseNumber(&known, 7);
  EXPECT_FALSE(NumberOwned(known, 7));
  // Given back, it stays taken until a listing finds it gone.
  EXPECT_EQ((std::vector<uint32_t>{1, 7}), known.taken.numbers);
  TakeListing(&known, {{1}, {}});
  EXPECT_EQ((std::vector<uint32_t>{1}), known.taken.numbers);
}

// What notifications tell: a name that appeared takes its number; one that went frees it
// only when a look finds neither name there and the compressor does not own it.
TEST(LogRotationRulesTest, NotifiedNamesTakeAndFreeNumbers) {
  KnownNumbers known;
  TakeListing(&known, {{1, 2, 3}, {2}});
  NameAppeared(&known, RotatedEntry::kLog, 5);
  NameAppeared(&known, RotatedEntry::kCompressed, 6);
  // Both names take their number, but only 6 appeared as a compressed file and so joins the second
  // list.
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 5, 6}), known.taken.numbers);
  EXPECT_EQ((std::vector<uint32_t>{2, 6}), known.compressed.numbers);
  struct Case {
    const char* what;
    uint32_t number;
    bool logThere;
    bool compressedThere;
    bool owned;
    bool taken;
    bool compressed;
  };
  // The rows share one KnownNumbers and run in order, each on a number of its own, so none
  // disturbs another. Number 3 gains its compressed mark here, 2 loses the one its listing gave
  // it, and 5 stays taken with neither name there.
  const Case cases[] = {
      {"deleted by hand", 1, false, false, false, false, false},
      {"compressed: the rotated log went", 3, false, true, false, true, true},
      {"overwritten: the .gz went", 2, true, false, false, true, false},
      {"the compressor's", 5, false, false, true, true, false},
  };
  for (const Case& c : cases) {
    // Ownership has to be set first, because NameGone asks for it when it decides whether to free
    // the number.
    if (c.owned) OwnNumber(&known, c.number);
    NameGone(&known, c.number, c.logThere, c.compressedThere);
    EXPECT_EQ(c.taken, SlotTaken(known.taken, c.number)) << c.what;
    EXPECT_EQ(c.compressed, SlotTaken(known.compressed, c.number)) << c.what;
  }
}

}  // namespace
