/*
 * Exercises the pure decisions of the output capture with tables of inputs and expected results,
 * from the place and name of a log through the numbering and reuse of rotated files to how reads
 * are batched and appended. The tests share no state and touch no files or pipes, so they run in
 * any order. Many rows sit on both sides of a boundary: a 260-byte path buffer, a 200 KB limit, a
 * 4096-byte chunk or the largest 32-bit number. A failed EXPECT lets the remaining rows run and
 * names its row, while a failed ASSERT ends that test.
 */
#include "rules/output_capture_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(OutputCaptureRulesTest, LogRootIsTheParentOfTheWrappersDirectory) {
  struct Case {
    const char* modulePath;
    const char* root;
  };
  // A root comes back without a trailing backslash because FormatLogPath adds its own: "D:"
  // becomes "D:\logs\...". Paths with no directory, or with just one level, still succeed with an
  // empty root, so true means that the result fitted, not that a parent was found.
  const Case cases[] = {
      {"C:\\app\\bin\\zandrelsvc.exe", "C:\\app"},
      {"D:\\bin\\zandrelsvc.exe", "D:"},
      {"C:\\zandrelsvc.exe", ""},
      {"Z:\\work\\build\\D\\bin\\zandrelsvc.exe", "Z:\\work\\build\\D"},
      {"\\\\server\\share\\bin\\zandrelsvc.exe", "\\\\server\\share"},
      {"C:\\a.b\\c.d\\x", "C:\\a.b"},
      {"zandrelsvc.exe", ""},
      {"bin\\zandrelsvc.exe", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    // The buffer starts with other text so that a call which returned true without writing would
    // not pass the rows that expect an empty root.
    char root[260] = "junk";
    ASSERT_TRUE(LogRootFromModulePath(c.modulePath, root, sizeof root)) << c.modulePath;
    EXPECT_STREQ(c.root, root) << c.modulePath;
  }
}

// The logs, the ring's state file and the status file go to one directory.
TEST(OutputCaptureRulesTest, ServiceLogDirectoryIsAnAbsoluteLogDirectoryElseLogsBesideBin) {
  // "D:\" keeps its backslash, the exception to dropping a trailing one, because "D:" alone means
  // the current directory of that drive. "D:logs" is relative in the same way and falls back to
  // the logs directory below the root, as the plain relative "logs2" does.
  const std::pair<const char*, const char*> cases[] = {
      {"", "C:\\Zandrel\\logs"},
      {"D:\\logs", "D:\\logs"},
      {"D:\\logs\\", "D:\\logs"},
      {"D:\\", "D:\\"},
      {"\\\\server\\share\\logs\\", "\\\\server\\share\\logs"},
      {"logs2", "C:\\Zandrel\\logs"},
      {"D:logs", "C:\\Zandrel\\logs"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.second, ServiceLogDirectory(c.first, "C:\\Zandrel")) << c.first;
  }
}

TEST(OutputCaptureRulesTest, LogRootThatDoesNotFitIsRefused) {
  // The root would be "C:\longer", 9 characters and a terminator, which 8 bytes cannot hold. The
  // buffer must end up empty rather than cut, since a cut root would name a different directory.
  char root[8] = "junk";
  EXPECT_FALSE(LogRootFromModulePath("C:\\longer\\bin\\zandrelsvc.exe", root, sizeof root));
  EXPECT_STREQ("", root);
}

TEST(OutputCaptureRulesTest, LogPathsFollowTheLaunchersName) {
  char path[260];
  ASSERT_TRUE(FormatLogPath("C:\\app", "zandrel", CaptureStream::kOutput, path, sizeof path));
  EXPECT_STREQ("C:\\app\\logs\\zandrel-out.log", path);
  ASSERT_TRUE(FormatLogPath("C:\\app", "zandrel", CaptureStream::kError, path, sizeof path));
  EXPECT_STREQ("C:\\app\\logs\\zandrel-err.log", path);
  // An empty root is valid input, the result for a wrapper directly below the drive, and gives a
  // path from the root of the current drive.
  ASSERT_TRUE(FormatLogPath("", "x", CaptureStream::kOutput, path, sizeof path));
  EXPECT_STREQ("\\logs\\x-out.log", path);
}

TEST(OutputCaptureRulesTest, LogPathOfAtMost259CharactersFits) {
  const std::string suffix = "\\logs\\zandrel-out.log";  // 21 characters
  // The root gets 259 - 21 = 238 characters, so path and terminator fill the 260 bytes exactly.
  // One more character must be refused, but the cut text stays in the buffer, unlike a root that
  // does not fit.
  std::string root(259 - suffix.size(), 'r');
  char path[260];
  ASSERT_TRUE(FormatLogPath(root.c_str(), "zandrel", CaptureStream::kOutput, path, sizeof path));
  EXPECT_EQ(259u, std::string(path).size());
  root += 'r';
  EXPECT_FALSE(FormatLogPath(root.c_str(), "zandrel", CaptureStream::kOutput, path, sizeof path));
  EXPECT_EQ(259u, std::string(path).size());  // cut, terminated, for the report
}

TEST(OutputCaptureRulesTest, RotatedNamesReplaceTheLastDotOfTheFileName) {
  struct Case {
    const char* logPath;
    uint32_t number;
    const char* name;
  };
  // The dot in "my.app" belongs to a directory and must not end the stem, so "x-out" without an
  // extension gets its number at the very end. In "a.b.log" only the last dot counts, which gives
  // "a.b2.log". The largest number checks that it is printed as unsigned.
  const Case cases[] = {
      {"C:\\app\\logs\\zandrel-out.log", 1, "C:\\app\\logs\\zandrel-out1.log"},
      {"C:\\app\\logs\\zandrel-err.log", 200, "C:\\app\\logs\\zandrel-err200.log"},
      {"C:\\app\\logs\\zandrel-out.log", 0, "C:\\app\\logs\\zandrel-out0.log"},
      {"C:\\app\\logs\\zandrel-out.log", 4294967295u, "C:\\app\\logs\\zandrel-out4294967295.log"},
      {"C:\\my.app\\logs\\x-out", 3, "C:\\my.app\\logs\\x-out3.log"},
      {"C:\\app\\logs\\a.b.log", 2, "C:\\app\\logs\\a.b2.log"},
      {"noslash.log", 7, "noslash7.log"},
  };
  for (const Case& c : cases) {
    char name[260];
    ASSERT_TRUE(FormatRotatedName(c.logPath, c.number, name, sizeof name)) << c.logPath;
    EXPECT_STREQ(c.name, name) << c.logPath << " " << c.number;
  }
}

TEST(OutputCaptureRulesTest, RotatedNameLongerThan259CharactersIsRefused) {
  // 258 characters: numbers 0 to 9 give 259, 10 and above would need 260.
  std::string logPath = "C:\\" + std::string(258 - 3 - 8, 'd') + "\\out.log";
  // Guards the arithmetic above: the stem is 254 characters, so one digit and ".log" make 259, and
  // a second digit makes 260, which leaves no room for the terminator.
  ASSERT_EQ(258u, logPath.size());
  char name[260];
  EXPECT_TRUE(FormatRotatedName(logPath.c_str(), 9, name, sizeof name));
  EXPECT_EQ(259u, std::string(name).size());
  EXPECT_FALSE(FormatRotatedName(logPath.c_str(), 10, name, sizeof name));
}

TEST(OutputCaptureRulesTest, ListedNamesGiveTheirNumberOnlyWhenTheyAreRotatedNames) {
  struct Case {
    const char* fileName;
    bool rotated;
    uint32_t number;
  };
  // A compressed file still occupies its number, so that a new rotated log does not take the same
  // one. An unfinished compression does not, although RotatedEntryOf recognises it. "01" is
  // refused because FormatRotatedName would write slot 1 as "1", and accepting both would give one
  // number two names.
  const Case cases[] = {
      {"zandrel-out1.log", true, 1},           {"zandrel-out200.log", true, 200},
      {"ZANDREL-OUT7.LOG", true, 7},  // the file system ignores case
      {"zandrel-out0.log", true, 0},           {"zandrel-out4294967295.log", true, 4294967295u},
      {"zandrel-out4294967296.log", false, 0},  // no 32-bit number
      {"zandrel-out01.log", false, 0},          // not the name of slot 1
      {"zandrel-out.log", false, 0},           {"zandrel-out1.log.gz", true, 1},
      {"ZANDREL-OUT8.LOG.GZ", true, 8},        {"zandrel-out1.log.gz.tmp", false, 0},
      {"zandrel-out1.gz", false, 0},           {"zandrel-out1.log.gzip", false, 0},
      {"zandrel-out1.txt", false, 0},          {"zandrel-out-1.log", false, 0},
      {"zandrel-out1x.log", false, 0},         {"zandrel-err1.log", false, 0},
      {"zandrel-ou1.log", false, 0},
  };
  for (const Case& c : cases) {
    // A value that no row expects shows that a refused name leaves the caller's number untouched.
    uint32_t number = 12345;
    EXPECT_EQ(c.rotated,
              RotatedNumberOfEntry("C:\\app\\logs\\zandrel-out.log", c.fileName, &number))
        << c.fileName;
    EXPECT_EQ(c.rotated ? c.number : 12345u, number) << c.fileName;
  }
  uint32_t number = 0;
  // The stem is cut at the file name's last dot, as FormatRotatedName cuts it.
  EXPECT_TRUE(RotatedNumberOfEntry("C:\\my.app\\logs\\a.b.log", "a.b3.log", &number));
  EXPECT_EQ(3u, number);
  EXPECT_TRUE(RotatedNumberOfEntry("C:\\my.app\\logs\\x-out", "x-out4.log", &number));
  EXPECT_EQ(4u, number);
  EXPECT_TRUE(RotatedNumberOfEntry("noslash.log", "noslash5.log", &number));
  EXPECT_EQ(5u, number);
}

TEST(OutputCaptureRulesTest, ListedNamesAreToldApartByWhatFollowsTheNumber) {
  struct Case {
    const char* fileName;
    RotatedEntry entry;
  };
  // The whole ending has to match: ".log.tmp", ".log.g" and anything after ".gz.tmp" are foreign
  // files. The accepted rows use number 3, so the check below can tell a number that was set from
  // one left alone.
  const Case cases[] = {
      {"zandrel-out3.log", RotatedEntry::kLog},
      {"zandrel-out3.log.gz", RotatedEntry::kCompressed},
      {"Zandrel-Out3.Log.Gz", RotatedEntry::kCompressed},
      {"zandrel-out3.log.gz.tmp", RotatedEntry::kUnfinished},
      {"zandrel-out3.log.GZ.TMP", RotatedEntry::kUnfinished},
      {"zandrel-out3.log.tmp", RotatedEntry::kNone},
      {"zandrel-out3.log.gz.tmp.x", RotatedEntry::kNone},
      {"zandrel-out3.log.g", RotatedEntry::kNone},
      {"zandrel-out.log.gz", RotatedEntry::kNone},
      {"zandrel-out03.log.gz", RotatedEntry::kNone},
  };
  for (const Case& c : cases) {
    uint32_t number = 12345;
    EXPECT_EQ(c.entry, RotatedEntryOf("C:\\app\\logs\\zandrel-out.log", c.fileName, &number))
        << c.fileName;
    EXPECT_EQ(c.entry == RotatedEntry::kNone ? 12345u : 3u, number) << c.fileName;
  }
}

TEST(OutputCaptureRulesTest, RotatedPathsGiveTheirNumberOnlyBesideTheirLog) {
  struct Case {
    const char* path;
    bool rotated;
  };
  // Directory and stem are compared as text without regard to case. A bare file name is therefore
  // refused and not resolved against the current directory, and the compressed name is refused
  // here although RotatedNumberOfEntry accepts it.
  const Case cases[] = {
      {"C:\\app\\logs\\zandrel-out7.log", true},
      {"c:\\APP\\Logs\\Zandrel-Out7.LOG", true},
      {"C:\\app\\logs\\zandrel-out7.log.gz", false},
      {"C:\\app\\logs\\zandrel-err7.log", false},
      {"C:\\app\\other\\zandrel-out7.log", false},
      {"C:\\app\\logs\\x\\zandrel-out7.log", false},
      {"zandrel-out7.log", false},
  };
  for (const Case& c : cases) {
    uint32_t number = 0;
    EXPECT_EQ(c.rotated, RotatedNumberOfPath("C:\\app\\logs\\zandrel-out.log", c.path, &number))
        << c.path;
    EXPECT_EQ(c.rotated ? 7u : 0u, number) << c.path;
  }
}

TEST(OutputCaptureRulesTest, TakenSlotsAreAddedAndRemovedOnce) {
  // The list becomes {2, 5}, then {2, 3, 5} after the first add; the second add changes nothing.
  // Removing 5 leaves {2, 3}, and removing 9, which was never taken, must do no harm.
  TakenSlots taken = TakenSlotsOf({5, 2, 5});
  AddTakenSlot(&taken, 3);
  AddTakenSlot(&taken, 3);
  RemoveTakenSlot(&taken, 5);
  RemoveTakenSlot(&taken, 9);
  EXPECT_EQ((std::vector<uint32_t>{2, 3}), taken.numbers);
}

TEST(OutputCaptureRulesTest, LowestFreeSlotIsTheFirstGapWithinTheLimit) {
  struct Case {
    std::vector<uint32_t> listed;
    uint32_t from;
    uint32_t limit;
    uint32_t free;
  };
  // Both ends of the range are included, so {1, 2} with limit 3 still gives 3. A result of 0 means
  // that no slot is free, which is why 0 can never be offered as one. In the last row the only
  // candidate is the largest 32-bit number and it is taken; the number after it would wrap to 0,
  // so the search has to end there.
  const Case cases[] = {
      {{}, 1, 200, 1},
      {{1, 2, 4}, 1, 200, 3},
      {{4, 2, 1, 2, 4}, 1, 200, 3},  // listed in any order, repeated
      {{2, 3}, 1, 200, 1},
      {{0, 1, 2}, 1, 200, 3},  // slot 0 is the ring's alone
      {{1, 2, 3}, 1, 3, 0},    // full
      {{1, 2}, 1, 3, 3},
      {{1, 2, 3, 4}, 1, 3, 0},  // numbers past the limit change nothing
      {{}, 201, 200, 0},        // past the limit
      {{5, 6}, 5, 200, 7},      // the search after the ring's slot
      {{}, 0, 200, 0},          // a counter that wrapped around
      {{4294967295u}, 4294967295u, 4294967295u, 0},
  };
  for (const Case& c : cases) {
    TakenSlots taken = TakenSlotsOf(c.listed);
    EXPECT_EQ(c.free, LowestFreeSlot(taken, c.from, c.limit)) << c.from << " to " << c.limit;
  }
  TakenSlots taken = TakenSlotsOf({1, 2});
  AddTakenSlot(&taken, 3);  // a move found it taken after the listing
  AddTakenSlot(&taken, 3);
  EXPECT_TRUE(SlotTaken(taken, 3));
  EXPECT_FALSE(SlotTaken(taken, 4));
  EXPECT_EQ(4u, LowestFreeSlot(taken, 1, 200));
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), taken.numbers);
}

TEST(OutputCaptureRulesTest, RingAdvancesAndWrapsToOne) {
  struct Case {
    uint32_t slot;
    uint32_t limit;
    uint32_t next;
  };
  // A stored pointer may hold anything, for example 500 after the limit was lowered to 200, and
  // then the ring restarts at 1. Adding one to 4294967295 would wrap to 0, which is not a ring
  // slot. With a limit of 1 the same slot is reused every time.
  const Case cases[] = {
      {1, 200, 2},   {199, 200, 200},       {200, 200, 1}, {0, 200, 1},
      {500, 200, 1}, {4294967295u, 200, 1}, {1, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.next, NextOverwriteSlot(c.slot, c.limit)) << c.slot << " of " << c.limit;
  }
}

TEST(OutputCaptureRulesTest, RotationFollowsTheAppendThatPassedTheLimit) {
  struct Case {
    bool remembered;
    uint64_t size;
    uint32_t limitKb;
    bool rotate;
  };
  // The limit itself is allowed: 200 KB is 204800 bytes, and rotation starts at 204801. A size
  // that is not remembered never rotates, however large. In 32 bits the largest limit would wrap
  // to 4294966272 bytes and call for a rotation far too early.
  const Case cases[] = {
      {false, 10u << 20, 200, false},
      {true, 200 * 1024, 200, false},
      {true, 200 * 1024 + 1, 200, true},
      {true, 0, 200, false},
      // No 32-bit overflow of the limit in bytes.
      {true, 4294967295ull * 1024, 4294967295u, false},
      {true, 4294967295ull * 1024 + 1, 4294967295u, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.rotate, LogNeedsRotation(c.remembered, c.size, c.limitKb))
        << c.size << " against " << c.limitKb << " KB";
  }
}

TEST(OutputCaptureRulesTest, SettingIsLookedAtOnlyPastTheSmallestLimit) {
  EXPECT_FALSE(LogMayNeedRotation(false, 1u << 30));
  // This quick check has to agree with LogNeedsRotation at the smallest limit: were it false for
  // 204801 bytes, a log due for rotation would be passed over.
  EXPECT_FALSE(LogMayNeedRotation(true, 200 * 1024));
  EXPECT_TRUE(LogMayNeedRotation(true, 200 * 1024 + 1));
}

TEST(OutputCaptureRulesTest, ChunksAreWrittenUnlessEmptyOrTheStopsWakeUp) {
  struct Case {
    bool ok;
    const char* data;
    bool stopping;
    ChunkAction action;
  };
  // Failure and emptiness are decided before the blank is looked at, so a failed read holding a
  // blank during a stop is still nothing. Two blanks, or a blank after other text, are output even
  // then, as the wake-up is a single byte.
  const Case cases[] = {
      {false, "abc", false, ChunkAction::kNothing}, {true, "", false, ChunkAction::kNothing},
      {true, "", true, ChunkAction::kNothing},      {true, "x", false, ChunkAction::kWrite},
      {true, " ", false, ChunkAction::kWrite},  // the launcher's own blank is kept
      {true, " ", true, ChunkAction::kMaybeWakeUp}, {true, "  ", true, ChunkAction::kWrite},
      {true, "  ", false, ChunkAction::kWrite},     {true, "x ", true, ChunkAction::kWrite},
      {false, " ", true, ChunkAction::kNothing},
  };
  for (const Case& c : cases) {
    std::string data = c.data;
    EXPECT_EQ(c.action, ClassifyChunk(c.ok, data.size(), data.data(), c.stopping))
        << "'" << data << "' ok=" << c.ok << " stopping=" << c.stopping;
  }
}

TEST(OutputCaptureRulesTest, BatchGathersWholeChunksOfWhatAFullReadLeftInThePipe) {
  struct Case {
    const char* what;
    size_t gathered;
    uint64_t available;
    bool stopping;
    size_t read;
  };
  // With 3 * 4096 + 5 bytes waiting, 12288 are taken first; the batch then holds 16384, still on a
  // boundary, so the next call takes the 5 and the one after that gets 0. With 1 MB waiting, the
  // room left decides: 65536 - 4096 = 61440, or 15 chunks.
  const Case cases[] = {
      {"full read, pipe empty", 4096, 0, false, 0},
      {"full read, a byte there", 4096, 1, false, 1},
      {"full read, less than a chunk there", 4096, 4095, false, 4095},
      {"full read, a chunk there", 4096, 4096, false, 4096},
      {"whole chunks of what is there", 4096, 3 * 4096 + 5, false, 3 * 4096},
      {"no more than the batch holds", 4096, 1 << 20, false, 15 * 4096},
      {"short first read is written at once", 4095, 4096, false, 0},
      {"one byte read", 1, 100, false, 0},
      {"a shorter piece ends the batch", 2 * 4096 + 7, 4096, false, 0},
      {"batch full", 16 * 4096, 4096, false, 0},
      {"room for one chunk", 15 * 4096, 2 * 4096, false, 4096},
      {"stopping: a lone byte may be the wake-up", 3 * 4096, 1, true, 0},
      {"stopping: more than a byte is output", 3 * 4096, 2, true, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.read, NextBatchRead(c.gathered, c.available, c.stopping)) << c.what;
  }
  EXPECT_EQ(65536u, kCaptureBatchSize);
  EXPECT_EQ(65536u, kCapturePipeSize);
}

TEST(OutputCaptureRulesTest, BatchPassesTheLimitByNoMoreThanOneChunk) {
  constexpr uint64_t kLimit = 200 * 1024;
  constexpr uint64_t kHuge = 4294967295ull * 1024;
  struct Case {
    const char* what;
    uint64_t logSize;
    size_t batchBytes;
    uint32_t limitKb;
    size_t taken;
  };
  // For "second chunk passes" the log holds 200704 bytes: one chunk brings it to exactly 204800,
  // which is not past the limit, so the second is taken too and the third is left for the next
  // append. A log already past its limit still takes one chunk, so output goes on when the log
  // cannot be moved. Only an empty batch gives 0.
  const Case cases[] = {
      {"far below", 0, 3 * 4096, 200, 3 * 4096},
      {"ends exactly at the limit", kLimit - 3 * 4096, 3 * 4096, 200, 3 * 4096},
      {"last chunk passes", kLimit - 3 * 4096 + 1, 3 * 4096, 200, 3 * 4096},
      {"second chunk passes", kLimit - 4096, 3 * 4096, 200, 2 * 4096},
      {"first chunk passes", kLimit - 1, 3 * 4096, 200, 4096},
      {"at the limit, the next byte passes", kLimit, 2 * 4096, 200, 4096},
      {"already past (a log that could not be moved)", kLimit + 50000, 2 * 4096, 200, 4096},
      {"shorter last chunk passes", kLimit - 4096 - 50, 4096 + 100, 200, 4096 + 100},
      {"full chunk passes before a shorter last", kLimit - 4000, 4096 + 100, 200, 4096},
      {"larger limit", kLimit, 2 * 4096, 1024, 2 * 4096},
      {"a lone short chunk", kLimit - 1, 100, 200, 100},
      {"nothing", 0, 0, 200, 0},
      {"no 32-bit overflow", kHuge - 4096, 4096, 4294967295u, 4096},
      {"no 32-bit overflow, passing", kHuge - 4095, 2 * 4096, 4294967295u, 4096},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.taken, BytesForOneAppend(c.logSize, c.batchBytes, c.limitKb)) << c.what;
  }
}

TEST(OutputCaptureRulesTest, DirectoriesAreCreatedBelowTheDriveOrShare) {
  struct Case {
    const char* path;
    size_t offset;
  };
  // The UNC offset counts 2 + 6 + 1 + 5 + 1 = 15 characters for "\\server\share\". In the "\\?\"
  // row "?" stands where the server would and "C:" where the share would, so the same rule ends
  // just after the drive. Paths that stop before a creatable part give their own length, which
  // leaves nothing to create.
  const Case cases[] = {
      {"C:\\app\\logs\\x.log", 3},
      {"C:\\x.log", 3},
      {"C:", 2},
      {"\\\\server\\share\\logs\\x.log", 15},
      {"\\\\server\\share", 14},
      {"\\\\server", 8},
      {"\\\\?\\C:\\logs\\x.log", 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.offset, FirstCreatableDirectoryOffset(c.path)) << c.path;
  }
}

}  // namespace
