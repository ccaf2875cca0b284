// The compressor of rotated logs linked into the test and driven directly: the queue,
// the stop's wait, and a stop whose time has run out. Its events go to a recording sink.
#include "service/runtime/capture/log_compression.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "service/common/event_ids.h"
#include "tests/service_capture/capture_test_support.h"
#include "testsupport/fixtures/patience.h"
#include "testsupport/fixtures/recording_event_sink.h"
#include "testsupport/fixtures/temp_tree.h"

namespace {

class LogCompressorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.events = &events_;
    tree_.MakeDirs("logs");
  }

  std::string Rotated(int number) const {
    return tree_.Path("logs/zandrel-out" + std::to_string(number) + ".log");
  }

  // The decompressed text of a rotated file's .gz; "" with a failure when it is not whole.
  std::string Decompressed(int number) const {
    std::string text;
    EXPECT_TRUE(Gunzip(ReadWholeFile(Rotated(number) + ".gz"), &text)) << number;
    return text;
  }

  TempTree tree_;
  RecordingEventSink events_;
  ServiceContext context_;
  // Destroyed first: its thread ends before the tree goes.
  LogCompressor compressor_;
};

TEST_F(LogCompressorTest, AStopCompressesWhatIsQueuedWithinItsTime) {
  const std::string texts[] = {"", "one line\r\n", LogLikeText(300 * 1024)};
  for (int n = 1; n <= 3; ++n) {
    ASSERT_TRUE(tree_.WriteFile("logs/zandrel-out" + std::to_string(n) + ".log", texts[n - 1]));
  }
  compressor_.Start(context_, "", "");
  for (int n = 1; n <= 3; ++n) compressor_.Enqueue(Rotated(n).c_str());
  compressor_.Enqueue(Rotated(4).c_str());  // gone since it was queued: no failure
  EXPECT_TRUE(compressor_.Stop(kPatienceMs)) << "did not finish";
  for (int n = 1; n <= 3; ++n) {
    EXPECT_FALSE(FileExists(Rotated(n))) << n;
    EXPECT_FALSE(FileExists(Rotated(n) + ".gz.tmp")) << n;
    EXPECT_TRUE(Decompressed(n) == texts[n - 1]) << n;
  }
  EXPECT_TRUE(events_.Events().empty());
}

// With no time left the compression under way ends at its next read: the unfinished file
// goes, the rotated file stays as it was, and nothing is reported.
TEST_F(LogCompressorTest, AStopWithoutTimeCutsTheCompressionShortAndKeepsTheRotatedFile) {
  const std::string text = LogLikeText(96ll << 20);
  ASSERT_TRUE(tree_.WriteFile("logs/zandrel-out1.log", text));
  compressor_.Start(context_, "", "");
  compressor_.Enqueue(Rotated(1).c_str());
  ASSERT_TRUE(WaitUntil(
      [&] { return FileSizeOf(Rotated(1) + ".gz.tmp") > 0 || FileExists(Rotated(1) + ".gz"); },
      kPatienceMs, 1))
      << "did not finish";
  bool ended = compressor_.Stop(0);
  EXPECT_FALSE(FileExists(Rotated(1) + ".gz.tmp"));
  if (FileExists(Rotated(1) + ".gz")) {
    // A machine fast enough to finish before the stop: the .gz is whole.
    printf("the compression finished before the stop\n");
    EXPECT_TRUE(Decompressed(1) == text);
    EXPECT_FALSE(FileExists(Rotated(1)));
  } else {
    EXPECT_FALSE(ended);
    EXPECT_TRUE(ReadWholeFile(Rotated(1)) == text) << "the rotated file changed";
  }
  EXPECT_TRUE(events_.Events().empty());
}

TEST_F(LogCompressorTest, AStartDeletesUnfinishedFilesAndCompressesRotatedLogs) {
  ASSERT_TRUE(tree_.WriteFile("logs/zandrel-out1.log", "rotated 1\n"));
  ASSERT_TRUE(tree_.WriteFile("logs/zandrel-out1.log.gz.tmp", "unfinished 1"));
  // Ended between the rename and the deletion: compressed anew over the old .gz.
  ASSERT_TRUE(tree_.WriteFile("logs/zandrel-out2.log", "rotated 2\n"));
  ASSERT_TRUE(tree_.WriteFile("logs/zandrel-out2.log.gz", "an older .gz"));
  ASSERT_TRUE(tree_.WriteFile("logs/zandrel-out3.log.gz.tmp", "unfinished 3"));
  ASSERT_TRUE(tree_.WriteFile("logs/zandrel-out.log", "live\n"));
  ASSERT_TRUE(tree_.WriteFile("logs/zandrel-err7.log", "rotated err 7\n"));
  ASSERT_TRUE(tree_.WriteFile("logs/other.log", "not ours\n"));
  compressor_.Start(context_, tree_.Path("logs/zandrel-out.log").c_str(),
                    tree_.Path("logs/zandrel-err.log").c_str());
  ASSERT_TRUE(WaitUntil([&] {
    return !FileExists(Rotated(1)) && !FileExists(Rotated(2)) &&
           !tree_.Exists("logs/zandrel-err7.log");
  })) << "did not finish";
  EXPECT_TRUE(compressor_.Stop(kPatienceMs));
  EXPECT_EQ("rotated 1\n", Decompressed(1));
  EXPECT_EQ("rotated 2\n", Decompressed(2));
  std::string err;
  EXPECT_TRUE(Gunzip(tree_.ReadFile("logs/zandrel-err7.log.gz"), &err));
  EXPECT_EQ("rotated err 7\n", err);
  EXPECT_FALSE(FileExists(Rotated(1) + ".gz.tmp"));
  EXPECT_FALSE(FileExists(Rotated(3) + ".gz.tmp"));
  EXPECT_EQ("live\n", tree_.ReadFile("logs/zandrel-out.log"));
  EXPECT_EQ("not ours\n", tree_.ReadFile("logs/other.log"));
  EXPECT_TRUE(events_.Events().empty());
}

// A reader that does not share deletion: the .gz is written, the rotated file stays while
// it is held, and the next start compresses it anew and deletes it.
TEST_F(LogCompressorTest, ARotatedFileAReaderHoldsIsDeletedAtTheNextStart) {
  ASSERT_TRUE(tree_.WriteFile("logs/zandrel-out1.log", "rotated 1\n"));
  HANDLE reader = CreateFileA(Rotated(1).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, reader);
  compressor_.Start(context_, "", "");
  compressor_.Enqueue(Rotated(1).c_str());
  EXPECT_TRUE(compressor_.Stop(kPatienceMs));
  EXPECT_EQ("rotated 1\n", Decompressed(1));
  EXPECT_EQ("rotated 1\n", ReadWholeFile(Rotated(1)));
  CloseHandle(reader);
  compressor_.Start(context_, tree_.Path("logs/zandrel-out.log").c_str(), "");
  ASSERT_TRUE(WaitUntil([&] { return !FileExists(Rotated(1)); })) << "did not finish";
  EXPECT_TRUE(compressor_.Stop(kPatienceMs));
  EXPECT_EQ("rotated 1\n", Decompressed(1));
  EXPECT_TRUE(events_.Events().empty());
}

TEST_F(LogCompressorTest, ARotatedFileThatCannotBeCompressedIsReportedAndKept) {
  ASSERT_TRUE(tree_.WriteFile("logs/zandrel-out1.log", "rotated 1\n"));
  // A directory where the unfinished file would go: it cannot be created.
  tree_.MakeDirs("logs/zandrel-out1.log.gz.tmp");
  compressor_.Start(context_, "", "");
  compressor_.Enqueue(Rotated(1).c_str());
  EXPECT_TRUE(compressor_.Stop(kPatienceMs));
  EXPECT_EQ("rotated 1\n", ReadWholeFile(Rotated(1)));
  EXPECT_FALSE(FileExists(Rotated(1) + ".gz"));
  std::vector<RecordedEvent> failed = events_.WithId(kEventLogCompressionFailed);
  ASSERT_EQ(1u, failed.size());
  EXPECT_EQ(2u, failed[0].type);
  ASSERT_EQ(2u, failed[0].strings.size());
  EXPECT_EQ(Rotated(1), failed[0].strings[0]);
}

uint64_t LastWriteTicks(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
         data.ftLastWriteTime.dwLowDateTime;
}

// A rotated log nine days old, compressed at a start: the .gz keeps its last-write time,
// and its gzip header that time (in seconds) and the file's name.
TEST_F(LogCompressorTest, ACompressedLogKeepsItsTimeAndName) {
  ASSERT_TRUE(tree_.WriteFile("logs/zandrel-err1.log", "nine days old\n"));
  const std::string rotated = tree_.Path("logs/zandrel-err1.log");
  ASSERT_TRUE(SetDaysOld(rotated, 9));
  uint64_t written = LastWriteTicks(rotated);
  ASSERT_NE(0u, written);
  compressor_.Start(context_, tree_.Path("logs/zandrel-out.log").c_str(),
                    tree_.Path("logs/zandrel-err.log").c_str());
  ASSERT_TRUE(WaitUntil([&] { return !FileExists(rotated); })) << "did not finish";
  EXPECT_TRUE(compressor_.Stop(kPatienceMs));
  EXPECT_EQ(written, LastWriteTicks(rotated + ".gz"));
  const std::string gz = ReadWholeFile(rotated + ".gz");
  ASSERT_GT(gz.size(), 10u);
  EXPECT_EQ(0x08, gz[3] & 0x08) << "no name in the header";
  uint32_t modified = 0;
  for (int i = 3; i >= 0; --i) modified = modified << 8 | static_cast<unsigned char>(gz[4 + i]);
  EXPECT_EQ((written - 116444736000000000ull) / 10000000ull, modified);
  EXPECT_EQ("zandrel-err1.log", std::string(gz.c_str() + 10));
  std::string text;
  EXPECT_TRUE(Gunzip(gz, &text));
  EXPECT_EQ("nine days old\n", text);
  EXPECT_TRUE(events_.Events().empty());
}

}  // namespace
