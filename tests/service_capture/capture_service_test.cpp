// The output capture under Wine's service manager: zandrelsvc runs the launcher (the real
// one with the test Java runtime writing its marked pattern, or the paced stand-in where
// a fault must fall between two pieces), and the test reads the logs in D\logs beside the
// installation's bin directory, the registry's ring value and the events the service
// wrote (from the trace that run_in_service_prefix.sh collects).
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "service/common/event_ids.h"
#include "tests/service_capture/capture_test_support.h"
#include "tests/service_capture/log_lines_support.h"
#include "tests/service_runtime/runtime_test_support.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/patience.h"
#include "testsupport/fixtures/process.h"
#include "testsupport/fixtures/text_difference.h"

namespace {

constexpr long long kLimitBytes = 200 * 1024;

// The launcher's own words share the service's standard output with the server: its
// start lines come before what the server wrote there, and its stop command's
// ("Stopping the Zandrel ...") after it. "" when |text| is made so around |pattern|;
// otherwise where it is not.
std::string ServerOutputProblem(const std::string& text, const std::string& pattern) {
  size_t begin = text.find("#00000000 ");
  if (begin == std::string::npos)
    return "no output of the server in " + std::to_string(text.size()) + " bytes";
  std::string server = text.substr(begin, pattern.size());
  if (server != pattern) {
    return "the server's output from offset " + std::to_string(begin) +
           " on: " + FirstDifference(server, pattern);
  }
  std::string rest = text.substr(begin + pattern.size());
  if (rest.empty() || rest.compare(0, 20, "Stopping the Zandrel") == 0) return "";
  return "after the server's output: " + FirstDifference(rest, "Stopping the Zandrel");
}

// gzip's own test of a file: true when `gzip -t` accepts it.
bool GzipAccepts(const std::string& windowsPath) {
  std::string unixPath = UnixPath(windowsPath);
  return !unixPath.empty() && RunProcess({"Z:\\bin\\gzip", "-t", unixPath}).exitCode == 0;
}

DWORD ServiceStateOf(const std::string& name) {
  SERVICE_STATUS status;
  return QueryStatus(name, &status) ? status.dwCurrentState : 0;
}

class CaptureServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!trace.available()) GTEST_SKIP() << "run through run_in_service_prefix.sh";
    ASSERT_TRUE(installation.ready());
    logs = installation.tree().Path("logs");
  }

  std::string OutStem() const { return logs + "\\zandrel-out"; }
  std::string ErrStem() const { return logs + "\\zandrel-err"; }

  // Starts the service and waits until it runs.
  void StartAndWaitRunning(const ScopedService& service) {
    ASSERT_TRUE(StartServiceSerialised(service.name()));
    ASSERT_TRUE(WaitForServiceState(service.name(), SERVICE_RUNNING, kPatienceMs))
        << "did not finish starting\n"
        << Describe(trace.EventsOf(service.name()));
  }

  // Stops the service; false when it did not reach STOPPED within |timeoutMs|.
  bool StopWithin(const ScopedService& service, unsigned timeoutMs = kPatienceMs) {
    return SendStopControl(service.name(), kPatienceMs) &&
           WaitForServiceState(service.name(), SERVICE_STOPPED, timeoutMs);
  }

  // The file the test runtime's output thread makes once it has written everything.
  std::string Marker() { return installation.tree().Path("output-written.txt"); }
  std::string MarkerOption() { return " -Dzandrel.test.writtenMarker=" + Marker(); }

  // Waits until the server has written all of its output and |arrived| holds (the logs
  // have it): a stop after that cannot cut into it, however slow the machine.
  void AwaitWholeOutput(const std::function<bool()>& arrived) {
    // Readable, not only there: the move that puts the marker in place still holds it for an
    // instant after it appeared.
    std::string marker;
    ASSERT_TRUE(WaitUntil([&] { return !(marker = ReadWholeFile(Marker())).empty(); }))
        << "the server did not finish writing";
    EXPECT_EQ("output-written\n", marker) << "the server's writes failed";
    ASSERT_TRUE(WaitUntil(arrived)) << "the logs did not receive everything the server wrote";
  }
  void AwaitWholeSeries(long long outBytes, long long errBytes) {
    AwaitWholeOutput([&] {
      return LogSeriesSize(OutStem()) >= outBytes && LogSeriesSize(ErrStem()) >= errBytes;
    });
  }

  DWORD Ring(const ScopedService& service) {
    HKEY key = nullptr;
    DWORD value = 0xFFFFFFFF;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, service.KeyPath().c_str(), 0, KEY_QUERY_VALUE, &key) ==
        ERROR_SUCCESS) {
      DWORD size = sizeof value;
      RegQueryValueExA(key, "CurrentOverwriteLog", nullptr, nullptr,
                       reinterpret_cast<BYTE*>(&value), &size);
      RegCloseKey(key);
    }
    return value;
  }

  EventTrace trace;
  Installation installation;
  std::string logs;
};

TEST_F(CaptureServiceTest, ThreeHundredKilobytesRotateOnceJustPast200Kilobytes) {
  installation.SetJavaArgs("-Xmx64m -Dzandrel.test.writeOut=307200 -Dzandrel.test.writeErr=307200" +
                           MarkerOption());
  ScopedService service(installation, "Cap300");
  ASSERT_TRUE(service.installed());
  ASSERT_TRUE(WriteRegistryString(service.KeyPath(), "LogFileSize", "200"));
  StartAndWaitRunning(service);
  AwaitWholeSeries(307200, 307200);
  ASSERT_TRUE(StopWithin(service));
  const std::string pattern = OutputPattern(307200, 4096);
  for (const std::string& stem : {OutStem(), ErrStem()}) {
    LogSeries series = ReadLogSeries(stem);
    ASSERT_EQ(2u, series.sizes.size()) << stem;
    EXPECT_GT(series.sizes[0], kLimitBytes) << stem;
    EXPECT_LE(series.sizes[0], kLimitBytes + 4096) << stem;
    EXPECT_LE(307200 - series.sizes[0], series.sizes[1]) << stem;
    EXPECT_EQ("", ServerOutputProblem(series.text, pattern)) << stem;
  }
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  EXPECT_TRUE(WithId(events, kEventOutLogFailed).empty()) << Describe(events);
  EXPECT_TRUE(WithId(events, kEventErrLogFailed).empty()) << Describe(events);
}

TEST_F(CaptureServiceTest, FullRingOverwritesTheSlotTheSharedRingValueNames) {
  for (unsigned n = 1; n <= 200; ++n) {
    ASSERT_TRUE(installation.tree().WriteFile("logs/zandrel-out" + std::to_string(n) + ".log",
                                              "old out " + std::to_string(n)));
    ASSERT_TRUE(installation.tree().WriteFile("logs/zandrel-err" + std::to_string(n) + ".log",
                                              "old err " + std::to_string(n)));
  }
  ScopedService service(installation, "CapRing");
  ASSERT_TRUE(service.installed());
  struct Run {
    bool out;      // the run writes to standard output, else to standard error
    bool setRing;  // CurrentOverwriteLog is set before the run
    DWORD ring;
    unsigned overwritten;
    DWORD next;
  };
  const Run runs[] = {
      {true, false, 0, 1, 2},     // missing: slot 1, then 2
      {false, false, 0, 2, 3},    // the standard-error log goes on from the same value
      {true, true, 200, 200, 1},  // at the limit: the highest number, then 1
      {false, true, 57, 57, 58},  // in the middle
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(std::string(run.out ? "out" : "err") + " ring " + std::to_string(run.ring));
    if (run.setRing) {
      ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "CurrentOverwriteLog", run.ring));
    }
    installation.SetJavaArgs(std::string("-Xmx64m -Dzandrel.test.") +
                             (run.out ? "writeOut" : "writeErr") + "=307200" + MarkerOption());
    DeleteFileA(Marker().c_str());
    StartAndWaitRunning(service);
    std::string stem = run.out ? OutStem() : ErrStem();
    std::string slot = stem + std::to_string(run.overwritten) + ".log";
    // The rotated slot holds just over 200 KB and the live log the rest.
    AwaitWholeOutput([&] { return FileSizeOf(slot) + FileSizeOf(stem + ".log") >= 307200; });
    ASSERT_TRUE(StopWithin(service));
    std::string rotated = ReadWholeFile(slot);
    std::string live = ReadWholeFile(stem + ".log");
    EXPECT_GT(static_cast<long long>(rotated.size()), kLimitBytes);
    EXPECT_EQ("", ServerOutputProblem(rotated + live, OutputPattern(307200, 4096)));
    EXPECT_EQ(run.next, Ring(service));
    // The next run starts with a fresh live log.
    ASSERT_TRUE(DeleteFileA((stem + ".log").c_str()));
  }
  // Every other slot keeps its old file.
  EXPECT_EQ("old out 2", ReadWholeFile(OutStem() + "2.log"));
  EXPECT_EQ("old out 57", ReadWholeFile(OutStem() + "57.log"));
  EXPECT_EQ("old err 1", ReadWholeFile(ErrStem() + "1.log"));
  EXPECT_EQ("old err 200", ReadWholeFile(ErrStem() + "200.log"));
}

TEST_F(CaptureServiceTest, RestartedLaunchersWriteOnIntoTheSameLogs) {
  installation.SetJavaArgs(
      "-Xmx64m -Dzandrel.test.writeOut=10000 -Dzandrel.test.writeErr=3000"
      " -Dzandrel.test.exitAfterStartMs=1500 -Dzandrel.test.exitCode=0");
  ScopedService service(installation, "CapRestart");
  ASSERT_TRUE(service.installed());
  StartAndWaitRunning(service);
  const std::string pattern = OutputPattern(10000, 4096);
  auto runs = [&](const std::string& text) {
    size_t count = 0;
    for (size_t at = text.find(pattern); at != std::string::npos;
         at = text.find(pattern, at + pattern.size())) {
      ++count;
    }
    return count;
  };
  ASSERT_TRUE(WaitUntil([&] { return runs(ReadWholeFile(OutStem() + ".log")) >= 3; }))
      << "did not finish three runs";
  ASSERT_TRUE(StopWithin(service));
  std::string out = ReadWholeFile(OutStem() + ".log");
  std::string err = ReadWholeFile(ErrStem() + ".log");
  const std::string errPattern = OutputPattern(3000, 4096);
  auto starts = [](const std::string& text) {
    size_t count = 0;
    for (size_t at = text.find("#00000000 "); at != std::string::npos;
         at = text.find("#00000000 ", at + 1)) {
      ++count;
    }
    return count;
  };
  size_t errRuns = 0;
  for (size_t at = err.find(errPattern); at != std::string::npos;
       at = err.find(errPattern, at + errPattern.size())) {
    ++errRuns;
  }
  // Each launcher's output is whole and in order; only the last one may have been cut
  // short by the stop. Between them stand the launchers' own words.
  EXPECT_GE(runs(out), 3u);
  EXPECT_LE(starts(out) - runs(out), 1u);
  EXPECT_GE(errRuns, 3u);
  EXPECT_LE(starts(err) - errRuns, 1u);
  EXPECT_GE(WithId(trace.EventsOf(service.name()), kEventLauncherRestarted).size(), 2u);
}

size_t Occurrences(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos;
       at = text.find(piece, at + piece.size())) {
    ++count;
  }
  return count;
}

// Each run of the launcher between its wrapper lines: started (with its number), then its
// start event and the server's whole output (which the server writes while it starts),
// then its end; the stop after the last.
void ExpectRunBoundaries(const LogLines& lines, const std::string& pattern, const char* log) {
  SCOPED_TRACE(log);
  size_t serverAt = lines.server.find(pattern);
  unsigned run = 0;
  for (size_t i = 0; i < lines.wrapper.size(); ++i) {
    unsigned long processId = 0;
    unsigned number = 0;
    if (sscanf(lines.wrapper[i].c_str(), "launcher started: process id %lu, run %u", &processId,
               &number) != 2) {
      continue;
    }
    EXPECT_EQ(++run, number) << lines.wrapper[i];
    std::string id = "process id " + std::to_string(processId);
    ASSERT_LT(i + 1, lines.wrapper.size());
    EXPECT_EQ("start event seen: " + id + ", the service runs", lines.wrapper[i + 1]);
    if (run > 2) break;  // the stop may cut any later run short
    // The run's output, whole, then its end.
    ASSERT_LT(i + 2, lines.wrapper.size());
    EXPECT_EQ(0u, lines.wrapper[i + 2].find("launcher ended: " + id + ", exit code 0, ran "))
        << lines.wrapper[i + 2];
    ASSERT_NE(std::string::npos, serverAt) << "run " << run << ": no whole output";
    EXPECT_LE(lines.wrapperAt[i], serverAt) << "run " << run;
    EXPECT_LE(serverAt + pattern.size(), lines.wrapperAt[i + 2]) << "run " << run;
    serverAt = lines.server.find(pattern, serverAt + pattern.size());
  }
  EXPECT_EQ(3u, run) << "runs told";
  bool stopTold = false;
  for (const std::string& words : lines.wrapper) stopTold |= words.find("stop asked for: ") == 0;
  EXPECT_TRUE(stopTold);
}

// LogTimestamps and LogWrapperLines as |stamps| and |wrapperLines| say, over three runs of
// the real launcher and a stop.
class LogLinesServiceTest : public CaptureServiceTest {
 protected:
  void RunThreeTimesAndStop(bool stamps, bool wrapperLines, const std::string& tag) {
    installation.SetJavaArgs(
        "-Xmx64m -Dzandrel.test.writeOut=10000 -Dzandrel.test.writeErr=3000"
        " -Dzandrel.test.exitAfterStartMs=1500 -Dzandrel.test.exitCode=0");
    ScopedService service(installation, tag);
    ASSERT_TRUE(service.installed());
    ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "LogTimestamps", stamps ? 1 : 0));
    ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "LogWrapperLines", wrapperLines ? 1 : 0));
    StartAndWaitRunning(service);
    const std::string outPattern = OutputPattern(10000, 4096);
    const std::string errPattern = OutputPattern(3000, 4096);
    std::string problem;
    auto runsOut = [&] {
      LogLines lines;
      return SplitLogLines(ReadWholeFile(OutStem() + ".log"), stamps, &lines, &problem)
                 ? Occurrences(lines.server, outPattern)
                 : 0;
    };
    ASSERT_TRUE(WaitUntil([&] { return runsOut() >= 4; })) << "did not finish four runs";
    ASSERT_TRUE(StopWithin(service));
    LogLines out, err;
    ASSERT_TRUE(SplitLogLines(ReadWholeFile(OutStem() + ".log"), stamps, &out, &problem))
        << problem;
    ASSERT_TRUE(SplitLogLines(ReadWholeFile(ErrStem() + ".log"), stamps, &err, &problem))
        << problem;
    EXPECT_GE(Occurrences(out.server, outPattern), 4u);
    EXPECT_GE(Occurrences(err.server, errPattern), 4u);
    if (stamps) {
      EXPECT_GE(out.stamps, 4u);
    }
    if (!wrapperLines) {
      EXPECT_TRUE(out.wrapper.empty());
      EXPECT_TRUE(err.wrapper.empty());
      return;
    }
    EXPECT_EQ(out.wrapper, err.wrapper) << "both logs get every line";
    ExpectRunBoundaries(out, outPattern, "out");
    ExpectRunBoundaries(err, errPattern, "err");
  }
};

TEST_F(LogLinesServiceTest, TimestampsAloneStampEveryLineInOrder) {
  RunThreeTimesAndStop(true, false, "CapStamps");
}

TEST_F(LogLinesServiceTest, WrapperLinesAloneMarkEveryRunBoundary) {
  RunThreeTimesAndStop(false, true, "CapWrapper");
}

TEST_F(LogLinesServiceTest, BothTogetherStampTheWrapperLinesToo) {
  RunThreeTimesAndStop(true, true, "CapBoth");
}

// The wrapper's private bytes, 0 when they cannot be read.
SIZE_T PrivateBytes(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
  if (process == nullptr) return 0;
  PROCESS_MEMORY_COUNTERS counters = {};
  SIZE_T bytes =
      GetProcessMemoryInfo(process, &counters, sizeof counters) ? counters.PagefileUsage : 0;
  CloseHandle(process);
  return bytes;
}

TEST_F(CaptureServiceTest, TwoHundredMegabytesAtFullSpeedArriveWhole) {
  constexpr long long kOut = 150ll << 20;
  constexpr long long kErr = 50ll << 20;
  // The whole run must fit in CTest's 600 s for the test, start and stop included.
  constexpr DWORD kWritePatienceMs = 450000;
  std::string marker = installation.tree().Path("output-written.txt");
  installation.SetJavaArgs("-Xmx64m -Dzandrel.test.writeOut=" + std::to_string(kOut) +
                           " -Dzandrel.test.writeErr=" + std::to_string(kErr) +
                           " -Dzandrel.test.writtenMarker=" + marker);
  ScopedService service(installation, "CapLoad");
  ASSERT_TRUE(service.installed());
  ASSERT_TRUE(WriteRegistryString(service.KeyPath(), "LogFileSize", "1024"));
  ASSERT_TRUE(WriteRegistryString(service.KeyPath(), "LogFileRotationLimit", "1000"));
  DWORD started = GetTickCount();
  StartAndWaitRunning(service);
  DWORD wrapper = ServiceProcessId(service.name());
  // The stop comes once the server has written everything and the logs hold it: its
  // launcher's line must follow the server's output, however long the writing took.
  auto complete = [&] {
    return !ReadWholeFile(marker).empty() && LogSeriesSize(OutStem()) >= kOut &&
           LogSeriesSize(ErrStem()) >= kErr;
  };
  std::vector<SIZE_T> memory;
  bool finished = false;
  while (!(finished = complete()) && GetTickCount() - started < kWritePatienceMs) {
    memory.push_back(PrivateBytes(wrapper));
    Sleep(500);
  }
  // A fast machine may be done before enough samples were taken; the wrapper still runs.
  while (memory.size() < 4) {
    memory.push_back(PrivateBytes(wrapper));
    Sleep(500);
  }
  DWORD seconds = (GetTickCount() - started) / 1000;
  ASSERT_TRUE(finished) << "did not finish in " << seconds << " s: the server "
                        << (FileExists(marker) ? "had written everything" : "was still writing")
                        << ", the logs held " << LogSeriesSize(OutStem()) << " of " << kOut
                        << " and " << LogSeriesSize(ErrStem()) << " of " << kErr << " bytes";
  EXPECT_EQ("output-written\n", ReadWholeFile(marker)) << "the server's writes failed";
  ASSERT_TRUE(StopWithin(service));
  ASSERT_LE(kOut, LogSeriesSize(OutStem()));
  ASSERT_EQ(kErr, LogSeriesSize(ErrStem()));
  for (const auto& stream : {std::make_pair(OutStem(), kOut), std::make_pair(ErrStem(), kErr)}) {
    LogSeries series = ReadLogSeries(stream.first);
    EXPECT_GE(series.sizes.size(), static_cast<size_t>(stream.second >> 20)) << "rotations";
    EXPECT_EQ("", ServerOutputProblem(series.text, OutputPattern(stream.second, 4096)))
        << stream.first << ": bytes lost or out of order";
  }
  // Flat: after the first samples the wrapper's private memory does not grow.
  ASSERT_GE(memory.size(), 4u);
  memory.erase(memory.begin(), memory.begin() + 2);
  SIZE_T low = *std::min_element(memory.begin(), memory.end());
  SIZE_T high = *std::max_element(memory.begin(), memory.end());
  EXPECT_GT(low, 0u);
  EXPECT_LT(high - low, static_cast<SIZE_T>(4) << 20) << low << " to " << high;
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  EXPECT_TRUE(WithId(events, kEventOutLogFailed).empty()) << Describe(events);
  printf("200 MB in %lu s; wrapper private bytes %zu to %zu over %zu samples\n",
         static_cast<unsigned long>(seconds), low, high, memory.size());
}

// With LogCompressRotated each rotated file becomes a .gz that gzip accepts, and the
// compressed files with the live log hold every byte the server wrote, in order.
TEST_F(CaptureServiceTest, CompressedRotatedLogsHoldEveryByteAndGzipAcceptsThem) {
  constexpr long long kOut = 716800;  // three rotations
  constexpr long long kErr = 307200;  // one
  installation.SetJavaArgs("-Xmx64m -Dzandrel.test.writeOut=" + std::to_string(kOut) +
                           " -Dzandrel.test.writeErr=" + std::to_string(kErr) + MarkerOption());
  ScopedService service(installation, "CapGz");
  ASSERT_TRUE(service.installed());
  ASSERT_TRUE(WriteRegistryString(service.KeyPath(), "LogFileSize", "200"));
  ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "LogCompressRotated", 1));
  StartAndWaitRunning(service);
  auto compressed = [](const std::string& stem, long long bytes) {
    CompressedSeries series = ReadCompressedSeries(stem);
    return series.uncompressed == 0 && series.broken == 0 &&
           static_cast<long long>(series.text.size()) >= bytes;
  };
  AwaitWholeOutput([&] { return compressed(OutStem(), kOut) && compressed(ErrStem(), kErr); });
  ASSERT_TRUE(StopWithin(service));
  struct Stream {
    std::string stem;
    long long bytes;
    size_t rotations;
  };
  for (const Stream& stream : {Stream{OutStem(), kOut, 3}, Stream{ErrStem(), kErr, 1}}) {
    CompressedSeries series = ReadCompressedSeries(stream.stem);
    EXPECT_EQ(0u, series.uncompressed) << stream.stem;
    EXPECT_EQ(0u, series.broken) << stream.stem;
    EXPECT_EQ(stream.rotations, series.compressed.size()) << stream.stem;
    for (const std::string& file : series.compressed) {
      EXPECT_TRUE(GzipAccepts(file)) << file;
      EXPECT_FALSE(FileExists(file + ".tmp")) << file;
    }
    EXPECT_EQ("", ServerOutputProblem(series.text, OutputPattern(stream.bytes, 4096)))
        << stream.stem;
  }
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  EXPECT_TRUE(WithId(events, kEventLogCompressionFailed).empty()) << Describe(events);
}

// A rotated file an earlier run left, large enough that its compression takes a while.
class CompressionLeftoverTest : public CaptureServiceTest {
 protected:
  static constexpr long long kLeftoverBytes = 96ll << 20;

  void SetUp() override {
    CaptureServiceTest::SetUp();
    if (IsSkipped()) return;
    leftover = LogLikeText(kLeftoverBytes);
    ASSERT_TRUE(installation.tree().WriteFile("logs/zandrel-out1.log", leftover));
    ASSERT_TRUE(installation.tree().WriteFile("logs/zandrel-out2.log.gz.tmp", "unfinished"));
  }

  std::string Rotated() const { return OutStem() + "1.log"; }

  // Starts the service and returns once the compression of the leftover is under way,
  // which begins with the capture, before the launcher has started.
  void StartCompressing(const ScopedService& service) {
    ASSERT_TRUE(service.installed());
    ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "LogCompressRotated", 1));
    ASSERT_TRUE(StartServiceSerialised(service.name()));
    ASSERT_TRUE(WaitUntil(
        [&] { return FileSizeOf(Rotated() + ".gz.tmp") > 0 || FileExists(Rotated() + ".gz"); },
        kPatienceMs, 1))
        << "the compression of the leftover did not begin";
    printf("the compression %s\n",
           FileExists(Rotated() + ".gz") ? "had finished already" : "is under way");
  }

  // Nothing of the rotated file is lost: it is there as it was, or a whole .gz holds it
  // and the file is gone. Never an unfinished file once the wrapper has ended.
  void ExpectRotatedFileWhole(const char* when) {
    EXPECT_FALSE(FileExists(Rotated() + ".gz.tmp")) << when;
    if (FileExists(Rotated())) {
      EXPECT_TRUE(ReadWholeFile(Rotated()) == leftover) << when << ": the rotated file changed";
      EXPECT_FALSE(FileExists(Rotated() + ".gz")) << when;
      printf("%s: the rotated file is kept\n", when);
    } else {
      std::string text;
      EXPECT_TRUE(Gunzip(ReadWholeFile(Rotated() + ".gz"), &text)) << when;
      EXPECT_TRUE(text == leftover) << when << ": " << text.size() << " bytes decompressed";
      printf("%s: the compressed file is whole\n", when);
    }
  }

  // A start compresses what is left: afterwards only a whole .gz that gzip accepts.
  void ExpectNextStartCompresses(const ScopedService& service) {
    ASSERT_NO_FATAL_FAILURE(StartAndWaitRunning(service));
    ASSERT_TRUE(WaitUntil([&] {
      return !FileExists(Rotated()) && !FileExists(Rotated() + ".gz.tmp");
    })) << "the next start did not compress the rotated file";
    ASSERT_TRUE(StopWithin(service));
    std::string text;
    EXPECT_TRUE(Gunzip(ReadWholeFile(Rotated() + ".gz"), &text));
    EXPECT_TRUE(text == leftover) << text.size() << " bytes decompressed";
    EXPECT_TRUE(GzipAccepts(Rotated() + ".gz"));
    EXPECT_FALSE(FileExists(OutStem() + "2.log.gz.tmp"));  // an unfinished leftover goes
  }

  std::string leftover;
};

TEST_F(CompressionLeftoverTest, WrapperKilledDuringCompressionLosesNothing) {
  // Killing a service's own process leaves Wine's service manager with a service whose
  // process is gone and, at times, the killed wrapper's launcher still running; in one
  // two-core run the manager then answered no later test of the prefix. So the case runs in
  // a service manager of its own (run_in_own_manager.sh, the ctest entry of this name with
  // "InItsOwnManager"), which sets ZANDREL_RUN_KILL_TESTS; in the shared prefix it skips.
  if (getenv("ZANDREL_RUN_KILL_TESTS") == nullptr) {
    GTEST_SKIP() << "runs in a service manager of its own (run_in_own_manager.sh)";
  }
  ScopedService service(installation, "CapGzKill");
  ASSERT_NO_FATAL_FAILURE(StartCompressing(service));
  HANDLE wrapper =
      OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, ServiceProcessId(service.name()));
  ASSERT_NE(nullptr, wrapper);
  ASSERT_TRUE(TerminateProcess(wrapper, 1));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(wrapper, kPatienceMs));
  CloseHandle(wrapper);
  // The unfinished file is what a killed compression leaves; the rotated file is whole.
  bool kept = FileExists(Rotated());
  EXPECT_TRUE(kept || FileExists(Rotated() + ".gz"));
  if (kept) {
    EXPECT_TRUE(ReadWholeFile(Rotated()) == leftover) << "the rotated file changed";
  }
  printf("killed with the unfinished file %s\n",
         FileExists(Rotated() + ".gz.tmp") ? "there" : "gone");
  // Wine's service manager does not see its service's process die: the next start is
  // another service's of the same installation.
  ScopedService next(installation, "CapGzKillNext");
  ASSERT_TRUE(next.installed());
  ASSERT_TRUE(WriteRegistryDword(next.KeyPath(), "LogCompressRotated", 1));
  ASSERT_NO_FATAL_FAILURE(ExpectNextStartCompresses(next));
}

TEST_F(CompressionLeftoverTest, StopDuringCompressionLeavesTheRotatedFileOrAWholeGz) {
  ScopedService service(installation, "CapGzStop");
  ASSERT_NO_FATAL_FAILURE(StartCompressing(service));
  ASSERT_TRUE(WaitForServiceState(service.name(), SERVICE_RUNNING, kPatienceMs));
  ASSERT_TRUE(StopWithin(service));
  ExpectRotatedFileWhole("after the stop");
  if (FileExists(Rotated())) {
    ASSERT_NO_FATAL_FAILURE(ExpectNextStartCompresses(service));
  }
}

// The paced stand-in launcher: each fault falls between two pieces.
class CaptureFaultTest : public CaptureServiceTest {
 protected:
  static constexpr long long kPiece = 1000;

  void SetUp() override {
    CaptureServiceTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(installation.tree().CopyFileFrom(BinaryPath("zandrel_capture_paced_launcher"),
                                                 "bin/zandrel.exe"));
  }

  // Lets the launcher write standard-output pieces up to |count| in all.
  void PaceOut(int count) {
    ASSERT_TRUE(installation.tree().WriteFile("bin/paced-out.txt", std::to_string(count)));
  }
  void PaceErr(int count) {
    ASSERT_TRUE(installation.tree().WriteFile("bin/paced-err.txt", std::to_string(count)));
  }

  // Waits until |logBytes| are in the log or |events| chunks have been reported lost.
  bool Settled(const std::string& name, const std::string& log, long long logBytes,
               uint32_t eventId, size_t events) {
    return WaitUntil([&] {
      return FileSizeOf(log) >= logBytes && WithId(trace.EventsOf(name), eventId).size() >= events;
    });
  }

  std::vector<uint64_t> Pieces(const std::string& log) {
    std::vector<uint64_t> sequences;
    std::string problem;
    EXPECT_TRUE(ParsePieces(ReadWholeFile(log), kPiece, &sequences, &problem)) << problem;
    return sequences;
  }

  // Stops the service: both copy threads end within the 15 s the stop gives them.
  void StopPromptly(const ScopedService& service) {
    DWORD started = GetTickCount();
    ASSERT_TRUE(StopWithin(service));
    EXPECT_LT(GetTickCount() - started, 15000u);
  }

  // The copy thread holds the log for a moment after each chunk; a program that wants it
  // to itself tries again, as any other would.
  static bool Retried(const std::function<bool()>& attempt) {
    return WaitUntil(attempt, kPatienceMs, 5);
  }
};

TEST_F(CaptureFaultTest, DeletedLogsDirectoryAndLogAreCreatedAgainWithTheNextChunk) {
  ScopedService service(installation, "CapDel");
  ASSERT_TRUE(service.installed());
  std::string out = OutStem() + ".log";
  StartAndWaitRunning(service);
  PaceOut(2);
  ASSERT_TRUE(Settled(service.name(), out, 2 * kPiece, kEventOutLogFailed, 0));
  ASSERT_TRUE(Retried([&] { return DeleteFileA(out.c_str()) != FALSE; }));
  PaceOut(3);
  ASSERT_TRUE(Settled(service.name(), out, kPiece, kEventOutLogFailed, 0));
  EXPECT_EQ((std::vector<uint64_t>{2}), Pieces(out));
  ASSERT_TRUE(Retried([&] {
    installation.tree().Remove("logs");
    return !FileExists(logs);
  }));
  PaceOut(5);
  PaceErr(1);
  ASSERT_TRUE(Settled(service.name(), out, 2 * kPiece, kEventOutLogFailed, 0));
  ASSERT_TRUE(Settled(service.name(), ErrStem() + ".log", kPiece, kEventErrLogFailed, 0));
  StopPromptly(service);
  EXPECT_EQ((std::vector<uint64_t>{3, 4}), Pieces(out));
  EXPECT_EQ((std::vector<uint64_t>{0}), Pieces(ErrStem() + ".log"));
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  EXPECT_TRUE(WithId(events, kEventOutLogFailed).empty()) << Describe(events);
  EXPECT_TRUE(WithId(events, kEventLogDirectoryFailed).empty()) << Describe(events);
}

TEST_F(CaptureFaultTest, LogHeldWithoutSharingLosesOnlyTheChunksEachReported) {
  ScopedService service(installation, "CapHeld");
  ASSERT_TRUE(service.installed());
  std::string out = OutStem() + ".log";
  StartAndWaitRunning(service);
  PaceOut(2);
  ASSERT_TRUE(Settled(service.name(), out, 2 * kPiece, kEventOutLogFailed, 0));
  HANDLE held = INVALID_HANDLE_VALUE;
  ASSERT_TRUE(Retried([&] {
    held = CreateFileA(out.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    return held != INVALID_HANDLE_VALUE;
  }));
  for (int lost = 1; lost <= 3; ++lost) {
    PaceOut(2 + lost);
    EXPECT_TRUE(Settled(service.name(), out, 0, kEventOutLogFailed, static_cast<size_t>(lost)));
  }
  CloseHandle(held);
  PaceOut(7);
  ASSERT_TRUE(Settled(service.name(), out, 4 * kPiece, kEventOutLogFailed, 3));
  EXPECT_EQ(SERVICE_RUNNING, static_cast<int>(ServiceStateOf(service.name())));
  StopPromptly(service);
  EXPECT_EQ((std::vector<uint64_t>{0, 1, 5, 6}), Pieces(out));
  std::vector<TracedEvent> lost = WithId(trace.EventsOf(service.name()), kEventOutLogFailed);
  ASSERT_EQ(3u, lost.size()) << Describe(trace.EventsOf(service.name()));
  EXPECT_EQ(4u, lost[0].type);
  EXPECT_EQ((std::vector<std::string>{service.name(), out}), lost[0].strings);
}

// A small tmpfs mounted from the Linux side, unmounted when it goes.
class ScopedTmpfs {
 public:
  ScopedTmpfs(const std::string& unixDirectory, const std::string& size)
      : directory_(unixDirectory) {
    mounted_ =
        RunProcess({"Z:\\bin\\mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", directory_})
            .exitCode == 0;
  }
  ~ScopedTmpfs() {
    if (mounted_) RunProcess({"Z:\\bin\\umount", "-l", directory_});
  }
  bool mounted() const { return mounted_; }
  bool Resize(const std::string& size) {
    return RunProcess({"Z:\\bin\\mount", "-o", "remount,size=" + size, directory_}).exitCode == 0;
  }

 private:
  std::string directory_;
  bool mounted_ = false;
};

TEST_F(CaptureFaultTest, FullFileSystemLosesOnlyTheChunksEachReportedAndStopsInTime) {
  installation.tree().MakeDirs("logs");
  std::string unixLogs = UnixPath(logs);
  ASSERT_FALSE(unixLogs.empty());
  ScopedTmpfs tmpfs(unixLogs, "64k");
  if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs on " << unixLogs << " (not root?)";
  ScopedService service(installation, "CapFull");
  ASSERT_TRUE(service.installed());
  std::string out = OutStem() + ".log";
  StartAndWaitRunning(service);
  // 64 KB hold 65 pieces; the rest find the file system full. One piece at a time, so that
  // each is one chunk.
  auto accounted = [&] {
    return FileSizeOf(out) / kPiece +
           static_cast<long long>(
               WithId(trace.EventsOf(service.name()), kEventOutLogFailed).size());
  };
  for (int piece = 1; piece <= 70; ++piece) {
    PaceOut(piece);
    ASSERT_TRUE(WaitUntil([&] { return accounted() >= piece; }, kPatienceMs, 5))
        << "piece " << piece << " was neither logged nor reported";
    ASSERT_EQ(piece, accounted()) << Describe(trace.EventsOf(service.name()));
  }
  size_t lostWhileFull = WithId(trace.EventsOf(service.name()), kEventOutLogFailed).size();
  EXPECT_GE(lostWhileFull, 1u);
  Sleep(300);
  EXPECT_EQ(SERVICE_RUNNING, static_cast<int>(ServiceStateOf(service.name())));
  ASSERT_TRUE(tmpfs.Resize("1m"));
  long long before = FileSizeOf(out);
  PaceOut(73);
  PaceErr(2);
  ASSERT_TRUE(Settled(service.name(), out, before + 3 * kPiece, kEventOutLogFailed, lostWhileFull));
  ASSERT_TRUE(Settled(service.name(), ErrStem() + ".log", 2 * kPiece, kEventErrLogFailed, 0));
  StopPromptly(service);
  std::vector<uint64_t> pieces = Pieces(out);
  std::vector<TracedEvent> lost = WithId(trace.EventsOf(service.name()), kEventOutLogFailed);
  EXPECT_EQ(73u, pieces.size() + lost.size()) << "every piece logged or reported";
  ASSERT_GE(pieces.size(), 3u);
  EXPECT_EQ(70u, pieces[pieces.size() - 3]);
  EXPECT_EQ(72u, pieces.back());
  for (size_t i = 0; i + 3 < pieces.size(); ++i) EXPECT_EQ(i, pieces[i]);
  ASSERT_FALSE(lost.empty());
  EXPECT_EQ((std::vector<std::string>{service.name(), out}), lost[0].strings);
  EXPECT_EQ((std::vector<uint64_t>{0, 1}), Pieces(ErrStem() + ".log"));
}

// The paced stand-in under the wrapper with steerable rotation seams
// (log_rotation_test_seams.cpp) in place of the installation's own.
class CaptureSeamTest : public CaptureFaultTest {
 protected:
  void SetUp() override {
    CaptureFaultTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(
        installation.tree().CopyFileFrom(BinaryPath("zandrelsvc_seamed"), "bin/zandrelsvc.exe"));
  }
  // The local time rotation by time sees from now on.
  void SetClock(const std::string& time) {
    ASSERT_TRUE(installation.tree().WriteFile("bin/log-clock.txt", time));
  }
  std::string Numbered(const std::string& stem, unsigned n) const {
    return stem + std::to_string(n) + ".log";
  }
};

TEST_F(CaptureSeamTest, WriteAfterABoundaryOfTheClockRotatesTheLog) {
  ScopedService service(installation, "CapTime");
  ASSERT_TRUE(service.installed());
  ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "LogRotationMinutes", 60));
  SetClock("2026-12-21 10:59:30");
  std::string out = OutStem() + ".log";
  std::string err = ErrStem() + ".log";
  StartAndWaitRunning(service);
  PaceOut(2);
  ASSERT_TRUE(Settled(service.name(), out, 2 * kPiece, kEventOutLogFailed, 0));
  SetClock("2026-12-21 11:00:00");
  PaceOut(3);
  ASSERT_TRUE(WaitUntil([&] {
    return FileSizeOf(Numbered(OutStem(), 1)) == 2 * kPiece && FileSizeOf(out) == kPiece;
  })) << "did not finish: "
      << FileSizeOf(Numbered(OutStem(), 1)) << " and " << FileSizeOf(out);
  PaceOut(4);
  PaceErr(1);
  ASSERT_TRUE(Settled(service.name(), out, 2 * kPiece, kEventOutLogFailed, 0));
  ASSERT_TRUE(Settled(service.name(), err, kPiece, kEventErrLogFailed, 0));
  StopPromptly(service);
  EXPECT_EQ((std::vector<uint64_t>{0, 1}), Pieces(Numbered(OutStem(), 1)));
  EXPECT_EQ((std::vector<uint64_t>{2, 3}), Pieces(out));
  // The standard-error log began after the boundary.
  EXPECT_EQ((std::vector<uint64_t>{0}), Pieces(err));
  EXPECT_FALSE(FileExists(Numbered(OutStem(), 2)));
  EXPECT_FALSE(FileExists(Numbered(ErrStem(), 1)));
}

// Run after run, with the key refusing CurrentOverwriteLog, the ring goes on in order from
// the state file beside the logs: each rotation overwrites the next slot, of either log.
TEST_F(CaptureSeamTest, RefusedRingValueKeepsTheRingOrderAcrossARestart) {
  for (unsigned n = 1; n <= 200; ++n) {
    ASSERT_TRUE(installation.tree().WriteFile("logs/zandrel-out" + std::to_string(n) + ".log",
                                              "old out " + std::to_string(n)));
    ASSERT_TRUE(installation.tree().WriteFile("logs/zandrel-err" + std::to_string(n) + ".log",
                                              "old err " + std::to_string(n)));
  }
  ASSERT_TRUE(installation.tree().WriteFile("bin/refuse-ring-write", ""));
  ScopedService service(installation, "CapRefused");
  ASSERT_TRUE(service.installed());
  ASSERT_TRUE(WriteRegistryString(service.KeyPath(), "LogFileSize", "200"));
  ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "CurrentOverwriteLog", 57));
  std::string state = logs + "\\CurrentOverwriteLog.txt";
  struct Run {
    int outPieces;
    int errPieces;
    std::vector<unsigned> outSlots;  // the slots the run's rotations take, in order
    std::vector<unsigned> errSlots;
    const char* state;
  };
  const Run runs[] = {
      {210, 0, {57}, {}, "58\r\n"},
      // A new wrapper: the next slot for standard output, then the next for standard error.
      {210, 210, {58}, {59}, "60\r\n"},
  };
  // Each stream's bytes: its live log and the slots it took.
  std::vector<std::string> outFiles = {OutStem() + ".log"};
  std::vector<std::string> errFiles = {ErrStem() + ".log"};
  auto total = [](const std::vector<std::string>& files) {
    long long bytes = 0;
    for (const std::string& file : files) bytes += std::max(0ll, FileSizeOf(file));
    return bytes;
  };
  long long outBytes = 0;
  long long errBytes = 0;
  for (const Run& run : runs) {
    SCOPED_TRACE("run to " + std::string(run.state));
    for (unsigned n : run.outSlots) outFiles.push_back(Numbered(OutStem(), n));
    for (unsigned n : run.errSlots) errFiles.push_back(Numbered(ErrStem(), n));
    outBytes += run.outPieces * kPiece;
    errBytes += run.errPieces * kPiece;
    PaceOut(run.outPieces);
    PaceErr(run.errPieces);
    StartAndWaitRunning(service);
    // Exact sums: a slot still holding its old text would add to them.
    ASSERT_TRUE(WaitUntil([&] {
      return total(outFiles) == outBytes && total(errFiles) == errBytes &&
             ReadWholeFile(state) == run.state;
    })) << "did not finish: "
        << total(outFiles) << " of " << outBytes << ", " << total(errFiles) << " of " << errBytes
        << ", ring state " << ReadWholeFile(state);
    StopPromptly(service);
    EXPECT_EQ(57u, Ring(service));  // never written
  }
  for (size_t i = 1; i < outFiles.size(); ++i) EXPECT_GT(FileSizeOf(outFiles[i]), kLimitBytes);
  for (size_t i = 1; i < errFiles.size(); ++i) EXPECT_GT(FileSizeOf(errFiles[i]), kLimitBytes);
  // Nothing overwritten out of turn.
  for (unsigned n : {1u, 56u, 59u, 60u, 200u}) {
    EXPECT_EQ("old out " + std::to_string(n), ReadWholeFile(Numbered(OutStem(), n))) << n;
  }
  for (unsigned n : {1u, 57u, 58u, 60u, 200u}) {
    EXPECT_EQ("old err " + std::to_string(n), ReadWholeFile(Numbered(ErrStem(), n))) << n;
  }
}

// At each rotation the numbered files of both logs last written more than LogRetentionDays
// ago are deleted; the live logs are not, however old; the next rotation takes the lowest
// number that the deletions freed.
TEST_F(CaptureFaultTest, RotationsDeleteRotatedLogsOlderThanTheRetention) {
  TempTree& tree = installation.tree();
  for (const char* name : {"zandrel-out1", "zandrel-out2", "zandrel-out3", "zandrel-out4",
                           "zandrel-err1", "zandrel-err2", "zandrel-err"}) {
    ASSERT_TRUE(tree.WriteFile(std::string("logs/") + name + ".log", std::string("old ") + name));
  }
  for (const char* name :
       {"zandrel-out1", "zandrel-out2", "zandrel-out3", "zandrel-err1", "zandrel-err"}) {
    ASSERT_TRUE(SetDaysOld(tree.Path(std::string("logs/") + name + ".log"), 10));
  }
  ScopedService service(installation, "CapRetain");
  ASSERT_TRUE(service.installed());
  ASSERT_TRUE(WriteRegistryString(service.KeyPath(), "LogFileSize", "200"));
  ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "LogRetentionDays", 3));
  std::string out = OutStem() + ".log";
  StartAndWaitRunning(service);
  PaceOut(210);
  ASSERT_TRUE(WaitUntil([&] {
    return FileSizeOf(OutStem() + "5.log") + FileSizeOf(out) >= 210 * kPiece;
  })) << "did not finish the first rotation";
  EXPECT_FALSE(FileExists(OutStem() + "1.log"));
  PaceOut(420);
  ASSERT_TRUE(WaitUntil([&] {
    return FileSizeOf(OutStem() + "5.log") + FileSizeOf(OutStem() + "1.log") + FileSizeOf(out) >=
           420 * kPiece;
  })) << "did not finish the second rotation";
  StopPromptly(service);
  EXPECT_FALSE(FileExists(OutStem() + "2.log"));
  EXPECT_FALSE(FileExists(OutStem() + "3.log"));
  EXPECT_EQ("old zandrel-out4", ReadWholeFile(OutStem() + "4.log"));
  EXPECT_FALSE(FileExists(ErrStem() + "1.log"));
  EXPECT_EQ("old zandrel-err2", ReadWholeFile(ErrStem() + "2.log"));
  EXPECT_EQ("old zandrel-err", ReadWholeFile(ErrStem() + ".log"));
  EXPECT_FALSE(FileExists(OutStem() + "6.log"));
  std::vector<uint64_t> sequences;
  std::string problem;
  ASSERT_TRUE(ParsePieces(
      ReadWholeFile(OutStem() + "5.log") + ReadWholeFile(OutStem() + "1.log") + ReadWholeFile(out),
      kPiece, &sequences, &problem))
      << problem;
  ASSERT_EQ(420u, sequences.size());
  EXPECT_EQ(419u, sequences.back());
  EXPECT_GT(FileSizeOf(OutStem() + "5.log"), kLimitBytes);
  EXPECT_GT(FileSizeOf(OutStem() + "1.log"), kLimitBytes);
  std::vector<TracedEvent> events = trace.EventsOf(service.name());
  EXPECT_TRUE(WithId(events, kEventRotatedLogNotDeleted).empty()) << Describe(events);
}

// The disk fills while a rotated file is compressed: the unfinished file goes, the
// rotated file stays whole and is reported, and the next start compresses it.
TEST_F(CaptureFaultTest, FullFileSystemDuringCompressionKeepsTheRotatedLog) {
  installation.tree().MakeDirs("logs");
  std::string unixLogs = UnixPath(logs);
  ASSERT_FALSE(unixLogs.empty());
  ScopedTmpfs tmpfs(unixLogs, "256k");
  if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs on " << unixLogs << " (not root?)";
  ScopedService service(installation, "CapGzFull");
  ASSERT_TRUE(service.installed());
  ASSERT_TRUE(WriteRegistryString(service.KeyPath(), "LogFileSize", "200"));
  ASSERT_TRUE(WriteRegistryDword(service.KeyPath(), "LogCompressRotated", 1));
  std::string out = OutStem() + ".log";
  std::string rotated = OutStem() + "1.log";
  StartAndWaitRunning(service);
  // 204 pieces stay below the limit; the 205th passes it and is rotated with the log.
  PaceOut(204);
  ASSERT_TRUE(Settled(service.name(), out, 204 * kPiece, kEventOutLogFailed, 0));
  // Fill the file system in pages, then free the one page the 205th piece needs: the
  // compression then finds no room at all.
  std::string filler = logs + "\\filler";
  HANDLE file = CreateFileA(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  const std::string page(4096, 'f');
  long long filled = 0;
  while (WriteAllTo(file, page)) filled += 4096;
  LARGE_INTEGER end;
  end.QuadPart = filled - 4096;
  ASSERT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file));
  CloseHandle(file);
  PaceOut(205);
  ASSERT_TRUE(trace.WaitForEvent(service.name(), kEventLogCompressionFailed, kPatienceMs))
      << Describe(trace.EventsOf(service.name()));
  std::vector<TracedEvent> failed =
      WithId(trace.EventsOf(service.name()), kEventLogCompressionFailed);
  ASSERT_EQ(1u, failed.size()) << Describe(failed);
  EXPECT_EQ(2u, failed[0].type);
  EXPECT_EQ((std::vector<std::string>{rotated, "112"}), failed[0].strings);  // ERROR_DISK_FULL
  std::vector<uint64_t> expected;
  for (uint64_t piece = 0; piece < 205; ++piece) expected.push_back(piece);
  EXPECT_EQ(expected, Pieces(rotated));
  EXPECT_FALSE(FileExists(rotated + ".gz"));
  EXPECT_FALSE(FileExists(rotated + ".gz.tmp"));
  // Room again; the next run writes nothing and compresses the rotated file at its start.
  ASSERT_TRUE(DeleteFileA(filler.c_str()));
  StopPromptly(service);
  PaceOut(0);
  StartAndWaitRunning(service);
  ASSERT_TRUE(WaitUntil([&] { return !FileExists(rotated) && FileExists(rotated + ".gz"); }))
      << "the next start did not compress the rotated file";
  StopPromptly(service);
  std::string text;
  EXPECT_TRUE(Gunzip(ReadWholeFile(rotated + ".gz"), &text));
  std::vector<uint64_t> sequences;
  std::string problem;
  EXPECT_TRUE(ParsePieces(text, kPiece, &sequences, &problem)) << problem;
  EXPECT_EQ(expected, sequences);
  EXPECT_TRUE(GzipAccepts(rotated + ".gz"));
}

}  // namespace
