// The output capture linked into the test: the pipes, the copy threads, the logs and
// their rotation, driven directly. The test plays the service wrapper (the context's
// modulePath and serviceName, and the service's registry key, are its own) and writes into
// the pipes itself or through a child that inherits them. Its events are read from the Wine trace
// of this very process (run_with_own_trace.sh).
#include "service/runtime/capture/output_capture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "service/common/event_ids.h"
#include "service/common/event_reporting.h"
#include "service/runtime/capture/log_rotation.h"
#include "tests/service_capture/capture_test_support.h"
#include "tests/service_capture/log_lines_support.h"
#include "tests/service_runtime/runtime_test_support.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/patience.h"
#include "testsupport/fixtures/process.h"
#include "testsupport/fixtures/temp_tree.h"
#include "testsupport/fixtures/text_difference.h"

namespace {

constexpr unsigned kWaitMs = kPatienceMs;

// The copy thread closes the log a moment after its size has grown: a program that wants
// the log to itself tries again, as any other would.
bool Retried(const std::function<bool()>& attempt) { return WaitUntil(attempt, kPatienceMs, 5); }

HANDLE OpenUnshared(const std::string& path) {
  HANDLE held = INVALID_HANDLE_VALUE;
  Retried([&] {
    held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    return held != INVALID_HANDLE_VALUE;
  });
  return held;
}

// The stamps' clock: 2026-12-21T14:03:07 in UTC+01:00 and the milliseconds a test sets.
std::atomic<uint16_t> testMillisecond{0};
StampTime TestClock() { return StampTime{2026, 12, 21, 14, 3, 7, testMillisecond.load(), 60}; }
std::string TestStamp(uint16_t millisecond) {
  char stamp[kLineStampSize];
  FormatLineStamp(StampTime{2026, 12, 21, 14, 3, 7, millisecond, 60}, stamp);
  return std::string(stamp, kLineStampSize);
}

class OutputCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = UniqueServiceName("Cap");
    ASSERT_TRUE(CreateRegistryKey(KeyPath()));
    strcpy(context_.serviceName, name_.c_str());
    context_.events = &events_;
    strcpy(context_.launcherBaseName, "zandrel");
    tree_.MakeDirs("D/bin");
    SetModulePath(tree_.Path("D/bin/zandrelsvc.exe"));
    logs_ = tree_.Path("D/logs");
  }

  void TearDown() override {
    if (started_) capture_.Stop();
    DeleteRegistryKey(KeyPath());
  }

  std::string KeyPath() const { return ServiceKeyPath(name_); }
  void SetModulePath(const std::string& path) {
    ASSERT_LT(path.size(), sizeof context_.modulePath);
    strcpy(context_.modulePath, path.c_str());
  }
  void SetSetting(const char* valueName, const std::string& text) {
    ASSERT_TRUE(WriteRegistryString(KeyPath(), valueName, text));
  }
  void Start() {
    capture_.Start(context_);
    started_ = true;
  }
  void Stop() {
    capture_.Stop();
    started_ = false;
  }
  std::string OutLog() const { return logs_ + "\\zandrel-out.log"; }
  std::string ErrLog() const { return logs_ + "\\zandrel-err.log"; }
  std::string OutStem() const { return logs_ + "\\zandrel-out"; }
  std::string ErrStem() const { return logs_ + "\\zandrel-err"; }

  // Writes |data| into the standard-output pipe and waits until the log has |logSize|.
  void WriteOut(const std::string& data, long long logSize) {
    ASSERT_TRUE(WriteAllTo(capture_.OutputWriteHandle(), data));
    ASSERT_TRUE(WaitForFileSize(OutLog(), logSize, kWaitMs)) << FileSizeOf(OutLog());
  }

  std::vector<TracedEvent> Events(const EventTrace& trace, uint32_t id) const {
    return WithId(trace.EventsOf(name_), id);
  }

  std::string name_;
  TempTree tree_;
  std::string logs_;
  bool started_ = false;
  ServiceContext context_;
  EventLogSink events_{context_.serviceName, false};
  // Destroyed first: its threads end before the tree goes.
  OutputCapture capture_{TestClock};
};

TEST_F(OutputCaptureTest, LogsAreBesideTheWrappersDirectoryAndNamedAfterTheLauncher) {
  Start();
  EXPECT_EQ(OutLog(), capture_.OutLogPath());
  EXPECT_EQ(ErrLog(), capture_.ErrLogPath());
  EXPECT_FALSE(FileExists(logs_));  // made with the first chunk
  ASSERT_NE(INVALID_HANDLE_VALUE, capture_.OutputWriteHandle());
  ASSERT_NE(INVALID_HANDLE_VALUE, capture_.ErrorWriteHandle());
  // Only the write ends reach a child.
  DWORD flags = 0;
  ASSERT_TRUE(GetHandleInformation(capture_.OutputWriteHandle(), &flags));
  EXPECT_NE(0u, flags & HANDLE_FLAG_INHERIT);
}

TEST_F(OutputCaptureTest, ChildsStreamsLandInTheirLogsInOrder) {
  Start();
  ASSERT_EQ(
      0u, RunIntoCapture({BinaryPath("zandrel_capture_pattern_writer"), "150000", "70000", "1000"},
                         capture_.OutputWriteHandle(), capture_.ErrorWriteHandle(), kPatienceMs));
  Stop();
  EXPECT_EQ("", FirstDifference(ReadWholeFile(OutLog()), OutputPattern(150000, 1000)));
  EXPECT_EQ("", FirstDifference(ReadWholeFile(ErrLog()), OutputPattern(70000, 1000)));
  EXPECT_FALSE(FileExists(OutStem() + "1.log"));
}

TEST_F(OutputCaptureTest, RotationFollowsTheAppendThatPassedTheLimit) {
  SetSetting("LogFileSize", "200");
  Start();
  ASSERT_EQ(0u, RunIntoCapture({BinaryPath("zandrel_capture_pattern_writer"), "307200", "307200"},
                               capture_.OutputWriteHandle(), capture_.ErrorWriteHandle(), kPatienceMs));
  Stop();
  for (const std::string& stem : {OutStem(), ErrStem()}) {
    LogSeries series = ReadLogSeries(stem);
    ASSERT_EQ(2u, series.sizes.size()) << stem;
    EXPECT_GT(series.sizes[0], 200 * 1024) << stem;
    EXPECT_LE(series.sizes[0], 200 * 1024 + 4096) << stem;
    EXPECT_EQ(307200 - series.sizes[0], series.sizes[1]) << stem;
    EXPECT_EQ("", FirstDifference(series.text, OutputPattern(307200, 4096))) << stem;
  }
}

TEST_F(OutputCaptureTest, LaunchersBlanksAreKeptAndTheStopsWakeUpIsNot) {
  Start();
  WriteOut(" ", 1);
  WriteOut("  ", 3);
  WriteOut("x", 4);
  Stop();
  EXPECT_EQ("   x", ReadWholeFile(OutLog()));
  EXPECT_FALSE(FileExists(ErrLog()));
}

TEST_F(OutputCaptureTest, LaunchersLastBlankRightBeforeTheStopIsKept) {
  Start();
  WriteOut("end", 3);
  ASSERT_TRUE(WriteAllTo(capture_.OutputWriteHandle(), " "));
  ASSERT_TRUE(WriteAllTo(capture_.ErrorWriteHandle(), " "));
  Stop();
  EXPECT_EQ("end ", ReadWholeFile(OutLog()));
  EXPECT_EQ(" ", ReadWholeFile(ErrLog()));
}

TEST_F(OutputCaptureTest, StopCopiesEverythingTheLauncherLeftInThePipes) {
  SetSetting("LogFileSize", "100000");
  Start();
  // The writer ends long before the copy threads have caught up with it.
  ASSERT_EQ(0u, RunIntoCapture(
                    {BinaryPath("zandrel_capture_pattern_writer"), "3000000", "3000000", "999"},
                    capture_.OutputWriteHandle(), capture_.ErrorWriteHandle(), kPatienceMs));
  DWORD started = GetTickCount();
  Stop();
  EXPECT_LT(GetTickCount() - started, 15500u);
  EXPECT_EQ("", FirstDifference(ReadWholeFile(OutLog()), OutputPattern(3000000, 999)));
  EXPECT_EQ("", FirstDifference(ReadWholeFile(ErrLog()), OutputPattern(3000000, 999)));
}

TEST_F(OutputCaptureTest, DeletedLogAndLogsDirectoryAreCreatedAgain) {
  EventTrace trace;
  Start();
  WriteOut("first\n", 6);
  ASSERT_TRUE(Retried([&] { return DeleteFileA(OutLog().c_str()) != FALSE; }));
  WriteOut("second\n", 7);
  EXPECT_EQ("second\n", ReadWholeFile(OutLog()));
  ASSERT_TRUE(Retried([&] {
    tree_.Remove("D/logs");
    return !FileExists(logs_);
  }));
  WriteOut("third\n", 6);
  EXPECT_EQ("third\n", ReadWholeFile(OutLog()));
  Stop();
  EXPECT_TRUE(trace.EventsOf(name_).empty()) << Describe(trace.EventsOf(name_));
}

TEST_F(OutputCaptureTest, LogHeldWithoutSharingLosesOnlyTheChunksThatEachReport) {
  EventTrace trace;
  ASSERT_TRUE(trace.available());
  Start();
  WriteOut("kept 1\n", 7);
  HANDLE held = OpenUnshared(OutLog());
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(WriteAllTo(capture_.OutputWriteHandle(), "lost\n"));
    ASSERT_TRUE(WaitUntil([&] { return Events(trace, kEventOutLogFailed).size() >= static_cast<size_t>(i); }))
        << "chunk " << i << " was not reported";
  }
  CloseHandle(held);
  WriteOut("kept 2\n", 14);
  Stop();
  EXPECT_EQ("kept 1\nkept 2\n", ReadWholeFile(OutLog()));
  std::vector<TracedEvent> lost = Events(trace, kEventOutLogFailed);
  ASSERT_EQ(3u, lost.size()) << Describe(trace.EventsOf(name_));
  EXPECT_EQ(static_cast<unsigned>(EVENTLOG_INFORMATION_TYPE), lost[0].type);
  EXPECT_EQ((std::vector<std::string>{name_, OutLog()}), lost[0].strings);
  EXPECT_TRUE(Events(trace, kEventErrLogFailed).empty());
}

TEST_F(OutputCaptureTest, StandardErrorLogHasItsOwnEvent) {
  EventTrace trace;
  Start();
  ASSERT_TRUE(WriteAllTo(capture_.ErrorWriteHandle(), "e1\n"));
  ASSERT_TRUE(WaitForFileSize(ErrLog(), 3, kWaitMs));
  HANDLE held = OpenUnshared(ErrLog());
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  ASSERT_TRUE(WriteAllTo(capture_.ErrorWriteHandle(), "lost\n"));
  EXPECT_TRUE(trace.WaitForEvent(name_, kEventErrLogFailed, kWaitMs));
  CloseHandle(held);
  Stop();
  std::vector<TracedEvent> lost = Events(trace, kEventErrLogFailed);
  ASSERT_EQ(1u, lost.size());
  EXPECT_EQ((std::vector<std::string>{name_, ErrLog()}), lost[0].strings);
}

TEST_F(OutputCaptureTest, DirectoryThatCannotBeCreatedReportsEveryChunk) {
  ASSERT_TRUE(tree_.WriteFile("plain", "a file, not a directory"));
  SetModulePath(tree_.Path("plain/bin/zandrelsvc.exe"));
  EventTrace trace;
  Start();
  for (int i = 1; i <= 2; ++i) {
    ASSERT_TRUE(WriteAllTo(capture_.OutputWriteHandle(), "lost\n"));
    ASSERT_TRUE(WaitUntil([&] { return Events(trace, kEventLogDirectoryFailed).size() >= static_cast<size_t>(i); }))
        << "chunk " << i << " was not reported";
  }
  Stop();
  std::vector<TracedEvent> failed = Events(trace, kEventLogDirectoryFailed);
  ASSERT_EQ(2u, failed.size()) << Describe(trace.EventsOf(name_));
  EXPECT_EQ(static_cast<unsigned>(EVENTLOG_WARNING_TYPE), failed[0].type);
  std::string logPath = tree_.Path("plain/logs/zandrel-out.log");
  EXPECT_EQ((std::vector<std::string>{tree_.Path("plain/logs"), logPath}), failed[0].strings);
}

TEST_F(OutputCaptureTest, LogPathPast259CharactersIsNeverWrittenAndEachChunkReported) {
  // The log path is two characters longer than the wrapper's own path.
  std::string root = tree_.root();
  std::string deep = root + "\\" + std::string(259 - root.size() - 1 - 19, 'd');
  std::string wrapper = deep + "\\bin\\zandrelsvc.exe";
  ASSERT_EQ(259u, wrapper.size());
  SetModulePath(wrapper);
  EventTrace trace;
  Start();
  EXPECT_EQ(259u, strlen(capture_.OutLogPath()));  // cut for the report
  ASSERT_TRUE(WriteAllTo(capture_.OutputWriteHandle(), "lost\n"));
  EXPECT_TRUE(trace.WaitForEvent(name_, kEventOutLogFailed, kWaitMs));
  Stop();
  std::vector<TracedEvent> lost = Events(trace, kEventOutLogFailed);
  ASSERT_EQ(1u, lost.size());
  EXPECT_EQ(std::string(capture_.OutLogPath()), lost[0].strings[1]);
  EXPECT_FALSE(FileExists(deep));
}

TEST_F(OutputCaptureTest, ConsoleModeWritesNoLogAndStopAwaitsNothing) {
  context_.consoleMode = true;
  Start();
  ASSERT_NE(INVALID_HANDLE_VALUE, capture_.OutputWriteHandle());
  ASSERT_TRUE(WriteAllTo(capture_.OutputWriteHandle(), "nobody reads this\n"));
  DWORD started = GetTickCount();
  Stop();
  // Far short of the 15 s a stop may give copy threads, however loaded the machine.
  EXPECT_LT(GetTickCount() - started, 5000u);
  Sleep(200);
  EXPECT_FALSE(FileExists(logs_));
  EXPECT_EQ(INVALID_HANDLE_VALUE, capture_.OutputWriteHandle());
  EXPECT_EQ(INVALID_HANDLE_VALUE, capture_.ErrorWriteHandle());
}

// RotateLogFile and the ring, called directly on prepared logs.
class RotationTest : public OutputCaptureTest {
 protected:
  void SetUp() override {
    OutputCaptureTest::SetUp();
    tree_.MakeDirs("D/logs");
    SetSetting("LogFileRotationLimit", "200");
  }
  std::string Numbered(const std::string& stem, unsigned n) const {
    return stem + std::to_string(n) + ".log";
  }
  void FillSlots(const std::string& stem, unsigned from, unsigned to) {
    for (unsigned n = from; n <= to; ++n) {
      ASSERT_TRUE(WriteAllToFile(Numbered(stem, n), "old " + std::to_string(n)));
    }
  }
  static bool WriteAllToFile(const std::string& path, const std::string& text) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool written = WriteAllTo(file, text);
    CloseHandle(file);
    return written;
  }
  // Starts the rotations of a run over a full ring of the standard-output log whose
  // pointer is |ring|.
  void StartFullRing(LogRotation* rotation, DWORD ring) {
    FillSlots(OutStem(), 1, 200);
    ASSERT_TRUE(WriteRegistryDword(KeyPath(), "CurrentOverwriteLog", ring));
    outLog_ = OutLog();
    errLog_ = ErrLog();
    rotation->Start(context_, outLog_.c_str(), errLog_.c_str());
  }
  bool Ring(DWORD* value) const { return ReadRegistryDwordValue("CurrentOverwriteLog", value); }
  bool ReadRegistryDwordValue(const char* valueName, DWORD* value) const {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyPath().c_str(), 0, KEY_QUERY_VALUE, &key) != 0) {
      return false;
    }
    DWORD size = sizeof *value;
    bool read = RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(value),
                                 &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return read;
  }
  std::string outLog_;  // the paths a run's rotations were started with
  std::string errLog_;
};

TEST_F(RotationTest, LowestFreeNumberIsTakenFirst) {
  FillSlots(OutStem(), 1, 2);
  FillSlots(OutStem(), 4, 4);
  ASSERT_TRUE(WriteAllToFile(OutLog(), "current"));
  EXPECT_TRUE(RotateLogFile(name_.c_str(), OutLog().c_str()));
  EXPECT_EQ("current", ReadWholeFile(Numbered(OutStem(), 3)));
  EXPECT_FALSE(FileExists(OutLog()));
  EXPECT_EQ("old 4", ReadWholeFile(Numbered(OutStem(), 4)));
  DWORD ring = 0;
  EXPECT_FALSE(Ring(&ring));  // the ring is not touched while names are free
}

TEST_F(RotationTest, RingCasesAndOneRingForBothLogs) {
  struct Case {
    const char* what;
    bool stored;
    DWORD value;
    unsigned overwritten;
    DWORD next;
  };
  const Case cases[] = {
      {"missing", false, 0, 1, 2},
      {"at the limit", true, 200, 200, 1},
      {"in the middle", true, 57, 57, 58},
      {"zero, used once", true, 0, 0, 1},
      {"beyond the limit", true, 500, 500, 1},
  };
  FillSlots(OutStem(), 1, 200);
  for (const Case& c : cases) {
    if (c.stored) {
      ASSERT_TRUE(WriteRegistryDword(KeyPath(), "CurrentOverwriteLog", c.value));
    } else {
      RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, KeyPath().c_str(), "CurrentOverwriteLog");
    }
    ASSERT_TRUE(WriteAllToFile(OutLog(), std::string("log for ") + c.what));
    EXPECT_TRUE(RotateLogFile(name_.c_str(), OutLog().c_str())) << c.what;
    EXPECT_EQ(std::string("log for ") + c.what, ReadWholeFile(Numbered(OutStem(), c.overwritten)))
        << c.what;
    EXPECT_FALSE(FileExists(OutLog())) << c.what;
    DWORD ring = 0;
    ASSERT_TRUE(Ring(&ring)) << c.what;
    EXPECT_EQ(c.next, ring) << c.what;
  }
  // Untouched slots keep their files.
  EXPECT_EQ("old 2", ReadWholeFile(Numbered(OutStem(), 2)));
  EXPECT_EQ("old 199", ReadWholeFile(Numbered(OutStem(), 199)));

  // The standard-error log goes on from where the standard-output log left the ring.
  FillSlots(ErrStem(), 1, 200);
  ASSERT_TRUE(WriteRegistryDword(KeyPath(), "CurrentOverwriteLog", 7));
  ASSERT_TRUE(WriteAllToFile(OutLog(), "out"));
  ASSERT_TRUE(RotateLogFile(name_.c_str(), OutLog().c_str()));
  ASSERT_TRUE(WriteAllToFile(ErrLog(), "err"));
  ASSERT_TRUE(RotateLogFile(name_.c_str(), ErrLog().c_str()));
  EXPECT_EQ("out", ReadWholeFile(Numbered(OutStem(), 7)));
  EXPECT_EQ("err", ReadWholeFile(Numbered(ErrStem(), 8)));
  EXPECT_EQ("old 7", ReadWholeFile(Numbered(ErrStem(), 7)));
  DWORD ring = 0;
  ASSERT_TRUE(Ring(&ring));
  EXPECT_EQ(9u, ring);
}

// A compressed rotated file takes its number as the rotated file does; overwriting a
// number deletes both names, and the slot a rotation took is told.
TEST_F(RotationTest, EitherNameTakesANumberAndOverwritingDeletesBoth) {
  ASSERT_TRUE(WriteAllToFile(Numbered(OutStem(), 1) + ".gz", "old 1 compressed"));
  ASSERT_TRUE(WriteAllToFile(Numbered(OutStem(), 2) + ".gz.tmp", "unfinished 2"));
  ASSERT_TRUE(WriteAllToFile(OutLog(), "first"));
  DWORD slot = 0;
  ASSERT_TRUE(RotateLogFile(name_.c_str(), OutLog().c_str(), &slot));
  EXPECT_EQ(2u, slot);  // an unfinished file takes no number
  EXPECT_EQ("first", ReadWholeFile(Numbered(OutStem(), 2)));
  EXPECT_EQ("old 1 compressed", ReadWholeFile(Numbered(OutStem(), 1) + ".gz"));

  FillSlots(OutStem(), 3, 200);
  ASSERT_TRUE(WriteAllToFile(Numbered(OutStem(), 3) + ".gz", "old 3 compressed"));
  for (DWORD overwritten : {1u, 2u, 3u}) {
    ASSERT_TRUE(WriteRegistryDword(KeyPath(), "CurrentOverwriteLog", overwritten));
    ASSERT_TRUE(WriteAllToFile(OutLog(), "log " + std::to_string(overwritten)));
    slot = 0;
    ASSERT_TRUE(RotateLogFile(name_.c_str(), OutLog().c_str(), &slot)) << overwritten;
    EXPECT_EQ(overwritten, slot);
    EXPECT_EQ("log " + std::to_string(overwritten), ReadWholeFile(Numbered(OutStem(), slot)));
    EXPECT_FALSE(FileExists(Numbered(OutStem(), slot) + ".gz")) << overwritten;
  }
  EXPECT_EQ("old 4", ReadWholeFile(Numbered(OutStem(), 4)));
}

// Each rotation sees the numbered names as they are at its start: names deleted by hand
// since the last one are free again, the lowest first, and a full ring with a gap fills
// the gap before it uses the ring.
TEST_F(RotationTest, NamesDeletedByHandBetweenRotationsAreTakenLowestFirst) {
  struct Step {
    std::vector<unsigned> deletedByHand;
    unsigned taken;
  };
  const Step steps[] = {
      {{}, 151}, {{80, 40}, 40}, {{}, 80}, {{}, 152}, {{151}, 151}, {{}, 153}, {{2, 1}, 1},
  };
  FillSlots(OutStem(), 1, 150);
  ASSERT_TRUE(WriteRegistryDword(KeyPath(), "CurrentOverwriteLog", 5));
  int round = 0;
  for (const Step& step : steps) {
    ++round;
    for (unsigned n : step.deletedByHand) {
      ASSERT_TRUE(DeleteFileA(Numbered(OutStem(), n).c_str())) << n;
    }
    std::string text = "log of round " + std::to_string(round);
    ASSERT_TRUE(WriteAllToFile(OutLog(), text));
    EXPECT_TRUE(RotateLogFile(name_.c_str(), OutLog().c_str())) << round;
    EXPECT_EQ(text, ReadWholeFile(Numbered(OutStem(), step.taken))) << round;
  }
  // Slot 2 is free still: the full ring comes only after it.
  FillSlots(OutStem(), 154, 200);
  ASSERT_TRUE(DeleteFileA(Numbered(OutStem(), 170).c_str()));
  for (unsigned expected : {2u, 170u}) {
    ASSERT_TRUE(WriteAllToFile(OutLog(), "gap " + std::to_string(expected)));
    EXPECT_TRUE(RotateLogFile(name_.c_str(), OutLog().c_str()));
    EXPECT_EQ("gap " + std::to_string(expected), ReadWholeFile(Numbered(OutStem(), expected)));
  }
  DWORD ring = 0;
  ASSERT_TRUE(Ring(&ring));
  EXPECT_EQ(5u, ring);  // untouched while a gap was left
  ASSERT_TRUE(WriteAllToFile(OutLog(), "ring"));
  EXPECT_TRUE(RotateLogFile(name_.c_str(), OutLog().c_str()));
  EXPECT_EQ("ring", ReadWholeFile(Numbered(OutStem(), 5)));
  ASSERT_TRUE(Ring(&ring));
  EXPECT_EQ(6u, ring);
  EXPECT_EQ("old 6", ReadWholeFile(Numbered(OutStem(), 6)));
}

// The rotations of one run list the directory once and then go by what they know and what
// the notifications of the directory tell: a number deleted by hand is taken lowest first
// once the run has seen it go, a full ring overwrites in turn, and a number deleted and
// made again by hand is taken again.
TEST_F(RotationTest, ARunsRotationsTakeNumbersDeletedByHandLowestFirst) {
  struct Step {
    std::vector<unsigned> deletedByHand;
    std::vector<unsigned> createdByHand;
    unsigned taken;
  };
  const Step steps[] = {
      {{}, {}, 5},  {{80}, {}, 80}, {{}, {}, 6},       {{3, 2}, {}, 2},
      {{}, {}, 3},  {{}, {}, 7},    {{9}, {9}, 8},     {{}, {}, 9},
  };
  LogRotation rotation;
  ASSERT_NO_FATAL_FAILURE(StartFullRing(&rotation, 5));
  int round = 0;
  for (const Step& step : steps) {
    ++round;
    uint64_t seen = rotation.RotatedNamesGoneSeen();
    for (unsigned n : step.deletedByHand) {
      ASSERT_TRUE(DeleteFileA(Numbered(OutStem(), n).c_str())) << n;
    }
    ASSERT_TRUE(WaitUntil([&] {
      return rotation.RotatedNamesGoneSeen() >= seen + step.deletedByHand.size();
    })) << "did not finish: the run did not see the deletions of round " << round;
    for (unsigned n : step.createdByHand) FillSlots(OutStem(), n, n);
    std::string text = "log of round " + std::to_string(round);
    ASSERT_TRUE(WriteAllToFile(OutLog(), text));
    DWORD slot = 0;
    ASSERT_TRUE(rotation.Rotate(OutLog().c_str(), &slot)) << round;
    EXPECT_EQ(step.taken, slot) << round;
    EXPECT_EQ(text, ReadWholeFile(Numbered(OutStem(), step.taken))) << round;
  }
  DWORD ring = 0;
  ASSERT_TRUE(Ring(&ring));
  EXPECT_EQ(10u, ring);
  EXPECT_EQ("old 4", ReadWholeFile(Numbered(OutStem(), 4)));
  EXPECT_EQ("old 10", ReadWholeFile(Numbered(OutStem(), 10)));
}

// A full ring whose next slot the compressor still reads: that file stays whole, the ring
// moves past it, and the next rotation overwrites the slot after it; a slot the compressor
// has queued but not opened is overwritten as any other.
TEST_F(RotationTest, ARingSlotTheCompressorReadsIsPassedOver) {
  LogRotation rotation;
  ASSERT_NO_FATAL_FAILURE(StartFullRing(&rotation, 5));
  const std::string read = Numbered(OutStem(), 5);
  const std::string queued = Numbered(OutStem(), 7);
  rotation.CompressionQueued(read.c_str());
  rotation.CompressionQueued(queued.c_str());
  // As the compressor reads it: no delete sharing.
  HANDLE reading = CreateFileA(read.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, reading);
  ASSERT_TRUE(WriteAllToFile(OutLog(), "first"));
  EXPECT_FALSE(rotation.Rotate(OutLog().c_str()));
  DWORD slot = 0;
  ASSERT_TRUE(rotation.Rotate(OutLog().c_str(), &slot));
  EXPECT_EQ(6u, slot);
  CloseHandle(reading);
  ASSERT_TRUE(WriteAllToFile(OutLog(), "second"));
  ASSERT_TRUE(rotation.Rotate(OutLog().c_str(), &slot));
  EXPECT_EQ(7u, slot);
  rotation.CompressionEnded(read.c_str(), false);
  rotation.CompressionEnded(queued.c_str(), false);
  EXPECT_EQ("old 5", ReadWholeFile(read));
  EXPECT_EQ("first", ReadWholeFile(Numbered(OutStem(), 6)));
  EXPECT_EQ("second", ReadWholeFile(queued));
  DWORD ring = 0;
  ASSERT_TRUE(Ring(&ring));
  EXPECT_EQ(8u, ring);
}

TEST_F(RotationTest, MissingLogEndsTheRotationAtOnce) {
  FillSlots(OutStem(), 1, 200);
  EXPECT_FALSE(RotateLogFile(name_.c_str(), OutLog().c_str()));
  EXPECT_EQ("old 1", ReadWholeFile(Numbered(OutStem(), 1)));
  DWORD ring = 0;
  EXPECT_FALSE(Ring(&ring));
}

TEST_F(RotationTest, LogThatCannotBeMovedStaysAndNoRotatedFileIsDeleted) {
  FillSlots(OutStem(), 1, 200);
  ASSERT_TRUE(WriteAllToFile(OutLog(), "held"));
  // Held open without delete sharing, so every move of it fails.
  HANDLE held = CreateFileA(OutLog().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  ASSERT_TRUE(WriteRegistryDword(KeyPath(), "CurrentOverwriteLog", 5));
  DWORD started = GetTickCount();
  // Every chunk appended to the held log tries again.
  for (int attempt = 0; attempt < 3; ++attempt) EXPECT_FALSE(RotateLogFile(name_.c_str(), OutLog().c_str()));
  EXPECT_LT(GetTickCount() - started, 5000u);
  CloseHandle(held);
  EXPECT_EQ("held", ReadWholeFile(OutLog()));
  int deleted = 0;
  for (unsigned n = 1; n <= 200; ++n) deleted += FileExists(Numbered(OutStem(), n)) ? 0 : 1;
  EXPECT_EQ(0, deleted);
  DWORD ring = 0;
  ASSERT_TRUE(Ring(&ring));
  EXPECT_EQ(5u, ring);
  EXPECT_EQ("old 4", ReadWholeFile(Numbered(OutStem(), 4)));
  EXPECT_EQ("old 6", ReadWholeFile(Numbered(OutStem(), 6)));
}

TEST_F(RotationTest, NumberedNamesPast259CharactersNarrowTheRing) {
  // A log path of 258 characters leaves room for the numbers 1 to 9 only.
  std::string root = tree_.root();
  std::string deep = root + "\\" + std::string(258 - root.size() - 1 - 21, 'd');
  std::string wrapper = deep + "\\bin\\zandrelsvc.exe";
  SetModulePath(wrapper);
  Start();
  std::string logPath = capture_.OutLogPath();
  ASSERT_EQ(258u, logPath.size());
  std::string stem = logPath.substr(0, logPath.size() - 4);
  ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((deep + "\\logs").c_str(), nullptr));
  FillSlots(stem, 1, 9);
  ASSERT_TRUE(WriteRegistryDword(KeyPath(), "CurrentOverwriteLog", 150));  // no such name
  ASSERT_TRUE(WriteAllToFile(logPath, "long"));
  EXPECT_TRUE(RotateLogFile(name_.c_str(), logPath.c_str()));
  EXPECT_EQ("long", ReadWholeFile(Numbered(stem, 1)));
  DWORD ring = 0;
  ASSERT_TRUE(Ring(&ring));
  EXPECT_EQ(2u, ring);
}

// Sets an environment variable of this process that the rotation seams read, for one test.
class ScopedSeam {
 public:
  ScopedSeam(const char* name, const std::string& value) : name_(name) {
    SetEnvironmentVariableA(name, value.c_str());
  }
  ~ScopedSeam() { SetEnvironmentVariableA(name_, nullptr); }
  void Set(const std::string& value) { SetEnvironmentVariableA(name_, value.c_str()); }
  void Clear() { SetEnvironmentVariableA(name_, nullptr); }
  ScopedSeam(const ScopedSeam&) = delete;
  ScopedSeam& operator=(const ScopedSeam&) = delete;

 private:
  const char* name_;
};

// A key that refuses the ring's value: the state file in the logs directory takes over,
// seeded from the value, shared by both logs, and stays the pointer once it is there.
TEST_F(RotationTest, RefusedRingValueMovesTheRingIntoTheStateFile) {
  std::string state = logs_ + "\\CurrentOverwriteLog.txt";
  FillSlots(OutStem(), 1, 200);
  FillSlots(ErrStem(), 1, 200);
  ASSERT_TRUE(WriteRegistryDword(KeyPath(), "CurrentOverwriteLog", 57));
  // While the key may be written, nothing else is.
  ASSERT_TRUE(WriteAllToFile(OutLog(), "writable"));
  ASSERT_TRUE(RotateLogFile(name_.c_str(), OutLog().c_str()));
  EXPECT_EQ("writable", ReadWholeFile(Numbered(OutStem(), 57)));
  EXPECT_FALSE(FileExists(state));
  ScopedSeam refused("ZANDREL_TEST_REFUSE_RING_WRITE", "1");
  struct Step {
    bool out;
    bool keyRefuses;
    unsigned overwritten;
    const char* state;
  };
  const Step steps[] = {
      {true, true, 58, "59\r\n"},   // seeded from the value
      {false, true, 59, "60\r\n"},  // shared by the standard-error log
      {true, false, 60, "61\r\n"},  // the key may be written again: the file stays the pointer
  };
  for (const Step& step : steps) {
    if (!step.keyRefuses) refused.Clear();
    std::string log = step.out ? OutLog() : ErrLog();
    std::string text = "log for " + std::to_string(step.overwritten);
    ASSERT_TRUE(WriteAllToFile(log, text));
    EXPECT_TRUE(RotateLogFile(name_.c_str(), log.c_str())) << step.overwritten;
    EXPECT_EQ(text, ReadWholeFile(Numbered(step.out ? OutStem() : ErrStem(), step.overwritten)));
    EXPECT_EQ(step.state, ReadWholeFile(state)) << step.overwritten;
  }
  DWORD ring = 0;
  ASSERT_TRUE(Ring(&ring));
  EXPECT_EQ(58u, ring);  // as the last writable rotation left it
  EXPECT_FALSE(FileExists(logs_ + "\\zandrel-out.ring.tmp"));
  EXPECT_FALSE(FileExists(logs_ + "\\zandrel-err.ring.tmp"));
  // Every other rotated file is as it was.
  for (unsigned n : {1u, 56u, 59u, 61u, 200u}) {
    EXPECT_EQ("old " + std::to_string(n), ReadWholeFile(Numbered(OutStem(), n))) << n;
  }
  for (unsigned n : {1u, 58u, 60u, 200u}) {
    EXPECT_EQ("old " + std::to_string(n), ReadWholeFile(Numbered(ErrStem(), n))) << n;
  }
}

// A state file that cannot be replaced (a directory of its name): the ring moves on in the
// run all the same, each rotation overwrites the next slot and keeps every line, and the
// failed store is reported once.
TEST_F(RotationTest, UnreplaceableStateFileStillMovesTheRingOn) {
  constexpr long long kBytes = 700000;  // three rotations and the live log
  std::string state = logs_ + "\\CurrentOverwriteLog.txt";
  tree_.MakeDirs("D/logs/CurrentOverwriteLog.txt");
  FillSlots(OutStem(), 1, 200);
  ASSERT_TRUE(WriteRegistryDword(KeyPath(), "CurrentOverwriteLog", 57));
  SetSetting("LogFileSize", "200");
  EventTrace trace;
  ASSERT_TRUE(trace.available());
  Start();
  ASSERT_EQ(0u, RunIntoCapture({BinaryPath("zandrel_capture_pattern_writer"),
                                std::to_string(kBytes), "0", "1000"},
                               capture_.OutputWriteHandle(), capture_.ErrorWriteHandle(),
                               kPatienceMs))
      << "the writer did not finish or its writes failed";
  Stop();
  std::string text;
  for (unsigned n : {57u, 58u, 59u}) {
    std::string rotated = ReadWholeFile(Numbered(OutStem(), n));
    EXPECT_GT(static_cast<long long>(rotated.size()), 200 * 1024) << n;
    text += rotated;
  }
  text += ReadWholeFile(OutLog());
  PatternLines lines = CountPatternLines(text, 1000, kBytes);
  printf("%llu of 700 lines in slots 57 to 59 and the live log, %llu missing, %llu out of order\n",
         static_cast<unsigned long long>(lines.found),
         static_cast<unsigned long long>(lines.missing),
         static_cast<unsigned long long>(lines.disorder));
  EXPECT_EQ(700u, lines.found);
  EXPECT_EQ(0u, lines.disorder);
  for (unsigned n : {1u, 56u, 60u, 200u}) {
    EXPECT_EQ("old " + std::to_string(n), ReadWholeFile(Numbered(OutStem(), n))) << n;
  }
  std::vector<TracedEvent> failed = Events(trace, kEventRingPointerNotStored);
  ASSERT_EQ(1u, failed.size()) << Describe(trace.EventsOf(name_));
  EXPECT_EQ(static_cast<unsigned>(EVENTLOG_WARNING_TYPE), failed[0].type);
  ASSERT_EQ(2u, failed[0].strings.size());
  EXPECT_EQ(state, failed[0].strings[0]);
  EXPECT_NE("0", failed[0].strings[1]);
}

TEST_F(RotationTest, UnreadableStateFileIsSeededAgainFromTheValue) {
  std::string state = logs_ + "\\CurrentOverwriteLog.txt";
  FillSlots(OutStem(), 1, 200);
  ASSERT_TRUE(WriteRegistryDword(KeyPath(), "CurrentOverwriteLog", 9));
  ASSERT_TRUE(WriteAllToFile(state, "not a number"));
  ASSERT_TRUE(WriteAllToFile(OutLog(), "current"));
  ASSERT_TRUE(RotateLogFile(name_.c_str(), OutLog().c_str()));
  EXPECT_EQ("current", ReadWholeFile(Numbered(OutStem(), 9)));
  EXPECT_EQ("10\r\n", ReadWholeFile(state));
}

// The capture with a steered clock: each write after a boundary first rotates the log.
TEST_F(OutputCaptureTest, WriteAfterEachBoundaryStartsANewLog) {
  ScopedSeam clock("ZANDREL_TEST_LOG_CLOCK", "2026-12-21 10:59:30");
  ASSERT_TRUE(WriteRegistryDword(KeyPath(), "LogRotationMinutes", 60));
  Start();
  WriteOut("before eleven\n", 14);
  clock.Set("2026-12-21 11:00:00");
  ASSERT_TRUE(WriteAllTo(capture_.OutputWriteHandle(), "at eleven\n"));
  // Sizes only: a reader that opens the log could keep its move from happening.
  ASSERT_TRUE(WaitUntil([&] {
    return FileSizeOf(OutStem() + "1.log") == 14 && FileSizeOf(OutLog()) == 10;
  })) << "did not finish: " << FileSizeOf(OutLog());
  WriteOut("later\n", 16);
  clock.Set("2026-12-21 11:59:59");
  WriteOut("still eleven\n", 29);
  clock.Set("2026-12-21 12:00:01");
  ASSERT_TRUE(WriteAllTo(capture_.OutputWriteHandle(), "noon\n"));
  ASSERT_TRUE(WaitUntil([&] {
    return FileSizeOf(OutStem() + "2.log") == 29 && FileSizeOf(OutLog()) == 5;
  })) << "did not finish: " << FileSizeOf(OutLog());
  // The idle standard-error log is not rotated until it is written again.
  ASSERT_TRUE(WriteAllTo(capture_.ErrorWriteHandle(), "err at noon\n"));
  ASSERT_TRUE(WaitForFileSize(ErrLog(), 12, kWaitMs));
  Stop();
  EXPECT_EQ("before eleven\n", ReadWholeFile(OutStem() + "1.log"));
  EXPECT_EQ("at eleven\nlater\nstill eleven\n", ReadWholeFile(OutStem() + "2.log"));
  EXPECT_FALSE(FileExists(OutStem() + "3.log"));
  EXPECT_EQ("err at noon\n", ReadWholeFile(ErrLog()));
  EXPECT_FALSE(FileExists(ErrStem() + "1.log"));
}

// A log left from an earlier run is judged by its own last write: the first write of a
// new day rotates yesterday's log, while a log of today goes on.
TEST_F(OutputCaptureTest, FirstWriteOfARunJudgesTheLogByItsLastWrite) {
  ASSERT_TRUE(WriteRegistryDword(KeyPath(), "LogRotationMinutes", 1440));
  tree_.MakeDirs("D/logs");
  ASSERT_TRUE(tree_.WriteFile("D/logs/zandrel-out.log", "two days ago\n"));
  ASSERT_TRUE(SetDaysOld(OutLog(), 2));
  ASSERT_TRUE(tree_.WriteFile("D/logs/zandrel-err.log", "today\n"));
  Start();
  ASSERT_TRUE(WriteAllTo(capture_.OutputWriteHandle(), "now\n"));
  ASSERT_TRUE(WriteAllTo(capture_.ErrorWriteHandle(), "now\n"));
  ASSERT_TRUE(WaitUntil([&] {
    return FileSizeOf(OutStem() + "1.log") == 13 && FileSizeOf(OutLog()) == 4;
  })) << "did not finish: " << FileSizeOf(OutLog());
  ASSERT_TRUE(WaitForFileSize(ErrLog(), 10, kWaitMs));
  Stop();
  EXPECT_EQ("two days ago\n", ReadWholeFile(OutStem() + "1.log"));
  // Unless the test ran across midnight, today's log went on.
  if (!FileExists(ErrStem() + "1.log")) {
    EXPECT_EQ("today\nnow\n", ReadWholeFile(ErrLog()));
  }
}

// At each rotation the numbered files of both logs older than LogRetentionDays go; the
// current logs, the state file, young files and other names stay; a file that cannot be
// deleted is reported once; and the lowest free number is taken again.
TEST_F(RotationTest, RotationDeletesRotatedLogsOlderThanTheRetention) {
  EventTrace trace;
  ASSERT_TRUE(trace.available());
  ASSERT_TRUE(WriteRegistryDword(KeyPath(), "LogRetentionDays", 3));
  FillSlots(OutStem(), 1, 4);
  FillSlots(ErrStem(), 1, 2);
  const std::vector<std::string> old = {
      Numbered(OutStem(), 1), Numbered(OutStem(), 2), Numbered(OutStem(), 4),
      Numbered(ErrStem(), 2), Numbered(ErrStem(), 1)};
  const std::vector<std::string> kept = {
      ErrLog(), logs_ + "\\CurrentOverwriteLog.txt", logs_ + "\\zandrel-out1.log.old",
      logs_ + "\\other-out1.log", logs_ + "\\zandrel-out01.log"};
  for (size_t i = 1; i < kept.size(); ++i) ASSERT_TRUE(WriteAllToFile(kept[i], "keep"));
  ASSERT_TRUE(WriteAllToFile(ErrLog(), "current err"));
  for (const std::string& path : old) ASSERT_TRUE(SetDaysOld(path, 3.5)) << path;
  for (const std::string& path : kept) ASSERT_TRUE(SetDaysOld(path, 30)) << path;
  ASSERT_TRUE(SetDaysOld(Numbered(OutStem(), 3), 2.5));
  // Held without delete sharing: it cannot go.
  HANDLE held = CreateFileA(Numbered(ErrStem(), 1).c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  // The rotations of one capture, with the values read at its start.
  const std::string outLog = OutLog();
  const std::string errLog = ErrLog();
  LogRotation rotation;
  rotation.Start(context_, outLog.c_str(), errLog.c_str());
  ASSERT_TRUE(WriteAllToFile(OutLog(), "first"));
  ASSERT_TRUE(rotation.Rotate(OutLog().c_str()));
  ASSERT_TRUE(WriteAllToFile(OutLog(), "second"));
  ASSERT_TRUE(rotation.Rotate(OutLog().c_str()));
  CloseHandle(held);
  EXPECT_EQ("first", ReadWholeFile(Numbered(OutStem(), 5)));  // before the deletions
  EXPECT_EQ("second", ReadWholeFile(Numbered(OutStem(), 1)));
  EXPECT_FALSE(FileExists(Numbered(OutStem(), 2)));
  EXPECT_EQ("old 3", ReadWholeFile(Numbered(OutStem(), 3)));
  EXPECT_FALSE(FileExists(Numbered(OutStem(), 4)));
  EXPECT_FALSE(FileExists(Numbered(ErrStem(), 2)));
  EXPECT_EQ("old 1", ReadWholeFile(Numbered(ErrStem(), 1)));
  EXPECT_EQ("current err", ReadWholeFile(ErrLog()));
  for (size_t i = 1; i < kept.size(); ++i) EXPECT_EQ("keep", ReadWholeFile(kept[i])) << kept[i];
  std::vector<TracedEvent> refused = Events(trace, kEventRotatedLogNotDeleted);
  ASSERT_EQ(1u, refused.size()) << Describe(trace.EventsOf(name_));
  EXPECT_EQ(static_cast<unsigned>(EVENTLOG_WARNING_TYPE), refused[0].type);
  ASSERT_EQ(3u, refused[0].strings.size());
  EXPECT_EQ(name_, refused[0].strings[0]);
  EXPECT_EQ(Numbered(ErrStem(), 1), refused[0].strings[1]);
}

// A writer that pauses between its writes: each reaches the log on its own, none waits for
// more output to come, whether it is one byte, one chunk that fills the copy thread's
// buffer, or a chunk and a little more.
TEST_F(OutputCaptureTest, SlowWritersWritesEachReachTheLogBeforeTheNext) {
  const size_t sizes[] = {1, 4096, 1, 4096, 4096, 1, 4097, 1, 8192, 1};
  Start();
  std::string expected;
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
      std::string data(sizes[i], static_cast<char>('a' + i + 10 * round));
      expected += data;
      ASSERT_TRUE(WriteAllTo(capture_.OutputWriteHandle(), data));
      ASSERT_TRUE(WaitForFileSize(OutLog(), static_cast<long long>(expected.size()), kWaitMs))
          << "did not finish: write " << i << " of round " << round << " (" << sizes[i]
          << " bytes) not in the log after " << kWaitMs << " ms; it holds " << FileSizeOf(OutLog());
      ASSERT_TRUE(ReadWholeFile(OutLog()) == expected)
          << "after write " << i << " of round " << round << ": " << FileSizeOf(OutLog());
      Sleep(3);
    }
  }
  Stop();
  EXPECT_TRUE(ReadWholeFile(OutLog()) == expected);
}

// At full speed the copy threads gather what the pipe holds into one append, yet rotate
// after the same chunk as when each chunk had an append of its own.
TEST_F(OutputCaptureTest, AtFullSpeedEveryRotatedLogIsPastTheLimitByAtMostOneChunk) {
  constexpr long long kOut = 8 << 20;
  constexpr long long kErr = 2 << 20;
  constexpr long long kLimit = 200 * 1024;
  SetSetting("LogFileSize", "200");
  SetSetting("LogFileRotationLimit", "1000");
  Start();
  uint32_t code = RunIntoCapture(
      {BinaryPath("zandrel_capture_pattern_writer"), std::to_string(kOut), std::to_string(kErr)},
      capture_.OutputWriteHandle(), capture_.ErrorWriteHandle(), 120000);
  ASSERT_NE(0xFFFFFFFFu, code) << "did not finish: the writer did not start or end in 120 s";
  ASSERT_EQ(0u, code) << "the writer's writes failed";
  Stop();
  for (const auto& stream : {std::make_pair(OutStem(), kOut), std::make_pair(ErrStem(), kErr)}) {
    LogSeries series = ReadLogSeries(stream.first);
    EXPECT_GE(series.sizes.size(), static_cast<size_t>(stream.second / (kLimit + 4096)))
        << stream.first;
    for (size_t i = 0; i + 1 < series.sizes.size(); ++i) {
      EXPECT_GT(series.sizes[i], kLimit) << stream.first << i + 1;
      EXPECT_LE(series.sizes[i], kLimit + 4096) << stream.first << i + 1;
    }
    EXPECT_LE(series.sizes.back(), kLimit) << stream.first;
    EXPECT_TRUE(series.text == OutputPattern(stream.second, 4096))
        << stream.first << ": bytes lost or out of order";
  }
}

// Bursts at full speed through the smallest logs with every rotated log compressed: the
// .gz files and the live log hold every line written, in order; once the ring has wrapped,
// every line from the oldest log it kept on.
TEST_F(OutputCaptureTest, CompressedBurstsKeepEveryLineInOrder) {
  constexpr uint64_t kLine = 1000;
  constexpr int kOtherFiles = 20000;
  struct Burst {
    const char* what;
    long long out;
    long long err;
    unsigned limit;
  };
  const Burst bursts[] = {
      {"30 MB and 10 MB", 30ll << 20, 10ll << 20, 1000},
      {"65 MB through a ring of 200", 65ll << 20, 0, 200},
  };
  for (const Burst& burst : bursts) {
    SCOPED_TRACE(burst.what);
    // The server's own files beside the logs, made once (from the Linux side, where that
    // is quick): a listing of the directory takes a while.
    if (!FileExists(logs_)) {
      tree_.MakeDirs("D/logs");
      std::string unixLogs = UnixPath(logs_);
      ASSERT_FALSE(unixLogs.empty());
      ProcessResult made = RunProcess({"Z:\\bin\\sh", "-c",
                                       "cd '" + unixLogs + "' && seq -f 'server-%g.txt' 1 " +
                                           std::to_string(kOtherFiles) + " | xargs touch"});
      ASSERT_EQ(0u, made.exitCode) << made.out << made.err;
      // Wine may hand the Linux program over and return before it has ended.
      ASSERT_TRUE(WaitUntil([&] {
        return FileExists(logs_ + "\\server-" + std::to_string(kOtherFiles) + ".txt");
      })) << "did not finish: the other files were not made";
    }
    for (const char* stem : {"zandrel-out", "zandrel-err"}) {
      WIN32_FIND_DATAA entry;
      HANDLE search = FindFirstFileA((logs_ + "\\" + stem + "*").c_str(), &entry);
      if (search == INVALID_HANDLE_VALUE) continue;
      do {
        DeleteFileA((logs_ + "\\" + entry.cFileName).c_str());
      } while (FindNextFileA(search, &entry));
      FindClose(search);
    }
    RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, KeyPath().c_str(), "CurrentOverwriteLog");
    SetSetting("LogFileSize", "200");
    SetSetting("LogFileRotationLimit", std::to_string(burst.limit));
    ASSERT_TRUE(WriteRegistryDword(KeyPath(), "LogCompressRotated", 1));
    DWORD started = GetTickCount();
    Start();
    uint32_t code = RunIntoCapture({BinaryPath("zandrel_capture_pattern_writer"),
                                    std::to_string(burst.out), std::to_string(burst.err),
                                    std::to_string(kLine)},
                                   capture_.OutputWriteHandle(), capture_.ErrorWriteHandle(),
                                   kPatienceMs);
    ASSERT_NE(0xFFFFFFFFu, code) << "did not finish: the writer did not start or end in time";
    ASSERT_EQ(0u, code) << "the writer's writes failed";
    Stop();
    printf("%s written and stopped in %lu ms\n", burst.what,
           static_cast<unsigned long>(GetTickCount() - started));
    bool wrapped = burst.out / (200 * 1024 + 4096) > burst.limit;
    // A ring that wrapped has stored where it stands; the check starts there.
    DWORD oldest = 1;
    if (wrapped) ASSERT_TRUE(ReadRegistryDword(KeyPath(), "CurrentOverwriteLog", &oldest));
    for (const auto& stream : {std::make_pair(OutStem(), burst.out),
                               std::make_pair(ErrStem(), burst.err)}) {
      if (stream.second == 0) continue;
      CompressedSeries series = ReadCompressedRing(stream.first, wrapped ? oldest : 1, burst.limit);
      EXPECT_EQ(0u, series.broken) << stream.first;
      PatternLines lines =
          CountPatternLines(series.text, kLine, static_cast<uint64_t>(stream.second));
      uint64_t written = (static_cast<uint64_t>(stream.second) + kLine - 1) / kLine;
      printf("%s, %s: %lld MB written, %llu lines, %llu found (%llu to %llu), %llu missing, "
             "%llu out of order, %zu .gz\n",
             burst.what, stream.first.c_str(), stream.second >> 20,
             static_cast<unsigned long long>(written), static_cast<unsigned long long>(lines.found),
             static_cast<unsigned long long>(lines.first),
             static_cast<unsigned long long>(lines.last),
             static_cast<unsigned long long>(lines.missing),
             static_cast<unsigned long long>(lines.disorder), series.compressed.size());
      EXPECT_EQ(0u, lines.missing) << stream.first;
      EXPECT_EQ(0u, lines.disorder) << stream.first;
      EXPECT_EQ(written - 1, lines.last) << stream.first;
      if (!wrapped) {
        EXPECT_EQ(written, lines.found) << stream.first;
      } else {
        // A wrapped ring keeps its limit of rotated logs and the live one.
        EXPECT_GT(lines.found, burst.limit * 200u) << stream.first;
      }
    }
  }
}

TEST_F(OutputCaptureTest, StampsStartEveryLineOfBothStreamsAndLeaveTheBytesAsTheyWere) {
  ASSERT_TRUE(WriteRegistryDword(KeyPath(), "LogTimestamps", 1));
  Start();
  ASSERT_EQ(
      0u, RunIntoCapture({BinaryPath("zandrel_capture_pattern_writer"), "150000", "70000", "1000"},
                         capture_.OutputWriteHandle(), capture_.ErrorWriteHandle(), kPatienceMs));
  Stop();
  for (const auto& stream : {std::make_pair(OutLog(), 150000), std::make_pair(ErrLog(), 70000)}) {
    LogLines lines;
    std::string problem;
    ASSERT_TRUE(SplitLogLines(ReadWholeFile(stream.first), true, &lines, &problem)) << problem;
    EXPECT_EQ(static_cast<size_t>(stream.second / 1000), lines.stamps) << stream.first;
    EXPECT_EQ("", FirstDifference(lines.server, OutputPattern(stream.second, 1000)));
    EXPECT_TRUE(lines.wrapper.empty());
  }
}

// Each line alone, with a line end first when the log ends inside a line (an old log's
// too), and the launchers' line after it stamped anew.
TEST_F(OutputCaptureTest, WrapperLinesStandOnLinesOfTheirOwnInBothLogs) {
  for (bool stamped : {false, true}) {
    SCOPED_TRACE(stamped ? "with stamps" : "without stamps");
    ASSERT_TRUE(WriteRegistryDword(KeyPath(), "LogWrapperLines", 1));
    ASSERT_TRUE(WriteRegistryDword(KeyPath(), "LogTimestamps", stamped ? 1 : 0));
    ASSERT_TRUE(tree_.WriteFile("D/logs/zandrel-out.log", "...."));
    ASSERT_TRUE(tree_.WriteFile("D/logs/zandrel-err.log", "old\n"));
    auto stamp = [&](uint16_t millisecond) { return stamped ? TestStamp(millisecond) : ""; };
    const std::string started = "[zandrelsvc] launcher started: process id 7, run 1\r\n";
    const std::string ended = "[zandrelsvc] launcher ended: process id 7, exit code 0, ran 1.500 s\r\n";
    testMillisecond = 1;
    Start();
    capture_.WriteWrapperLine({WrapperLineKind::kLauncherStarted, 7, 0, 1});
    std::string out = "....\r\n" + stamp(1) + started;
    EXPECT_EQ(out, ReadWholeFile(OutLog()));
    testMillisecond = 2;
    out += stamp(2) + "abc";
    WriteOut("abc", static_cast<long long>(out.size()));
    testMillisecond = 3;
    capture_.WriteWrapperLine({WrapperLineKind::kLauncherEnded, 7, 0, 0, 1500});
    testMillisecond = 4;
    out += "\r\n" + stamp(3) + ended + stamp(4) + "def\n";
    WriteOut("def\n", static_cast<long long>(out.size()));
    Stop();
    EXPECT_EQ(out, ReadWholeFile(OutLog()));
    EXPECT_EQ("old\n" + stamp(1) + started + stamp(3) + ended, ReadWholeFile(ErrLog()));
  }
}

// However fast the launcher writes, a wrapper line goes in between two appends, on a line
// of its own, and no byte of the launcher's is lost or moved.
TEST_F(OutputCaptureTest, WrapperLinesDuringFullSpeedOutputNeverSplitItsBytes) {
  constexpr long long kOut = 4 << 20;
  constexpr long long kErr = 1 << 20;
  // At least this many, and more for as long as the writer runs.
  constexpr uint32_t kLeastLines = 40;
  ASSERT_TRUE(WriteRegistryDword(KeyPath(), "LogWrapperLines", 1));
  ASSERT_TRUE(WriteRegistryDword(KeyPath(), "LogTimestamps", 1));
  SetSetting("LogFileSize", "100000");
  Start();
  uint32_t code = 0xFFFFFFFF;
  std::atomic<bool> written{false};
  std::thread writer([&] {
    code = RunIntoCapture({BinaryPath("zandrel_capture_pattern_writer"), std::to_string(kOut),
                           std::to_string(kErr), "1000"},
                          capture_.OutputWriteHandle(), capture_.ErrorWriteHandle(), 120000);
    written = true;
  });
  uint32_t posted = 0;
  while (posted < kLeastLines || !written) {
    capture_.WriteWrapperLine({WrapperLineKind::kLauncherStarted, 7, 0, ++posted});
    Sleep(2);
  }
  writer.join();
  ASSERT_EQ(0u, code) << "the writer did not finish in 120 s or its writes failed";
  Stop();
  for (const auto& stream : {std::make_pair(OutLog(), kOut), std::make_pair(ErrLog(), kErr)}) {
    LogLines lines;
    std::string problem;
    ASSERT_TRUE(SplitLogLines(ReadWholeFile(stream.first), true, &lines, &problem)) << problem;
    ASSERT_EQ(posted, lines.wrapper.size()) << stream.first;
    for (uint32_t run = 1; run <= posted; ++run) {
      EXPECT_EQ("launcher started: process id 7, run " + std::to_string(run),
                lines.wrapper[run - 1]);
    }
    EXPECT_TRUE(WithoutCrLf(lines.server) == OutputPattern(stream.second, 1000))
        << stream.first << ": bytes lost, moved or split";
  }
}

}  // namespace
