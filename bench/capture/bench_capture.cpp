// bench_capture [MEGABYTES] [LOGFILESIZE_KB] [ROUNDS] [BURSTS] [PAUSE_MS] [RING] [LINE]: how fast
// the output capture moves a child's output into its logs, measured in one run against
// plain copies of the same output by the same child, each with one file kept open:
//   flushed   4096-byte reads, a write and FlushFileBuffers per chunk
//   raw       65536-byte reads, writes only, through a pipe of the system's default size
//   raw wide  the same through a pipe of 64 KB, as the capture's own
// The capture is measured three times: as it is, with "LogCompressRotated" 1, and with
// "LogTimestamps" 1 (a stamp before each of the child's lines of LINE bytes, default 4096:
// one line per write). Each figure
// runs from the child's start until the last byte is in the file(s): for the capture, until
// its stop has returned, which waits for the copy thread to write what the pipe still held
// and, compressing, for the compression of what was rotated last (so no file is looked at
// while it copies, and a ring that wrapped around does not matter). The capture reads "LogFileSize"
// as the service would (default here 10240 KB, so that the figure is about copying; give 200 to
// include the rotations of the default setting). A second child writes BURSTS bursts of 1 MB
// (default 16, 0 skips them) PAUSE_MS apart (default 100) into each of them, and reports how long
// its writes were blocked. Last, with "LogFileRotationLimit" RING (default 1000, 0 skips it), RING
// + 100 rotations of a small log one after the other, timed each, reported per 100 against the
// number of files already rotated: the last 100 fill the ring's last slots, the next 100 overwrite.
// Run it under Wine from the build's bin directory:
//   WINEPREFIX=... WINEDEBUG=-all wine bench_capture.exe 64
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "service/common/event_reporting.h"
#include "service/common/service_context.h"
#include "service/runtime/log_rotation.h"
#include "service/runtime/output_capture.h"
#include "tests/service_capture/capture_test_support.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/temp_tree.h"

namespace {

// The bench's service: its name and key are its own; each capture names its wrapper path.
ServiceContext benchContext;

std::string KeyPath() {
  return std::string("SYSTEM\\CurrentControlSet\\Services\\") + benchContext.serviceName;
}

// Sets the DWORD |name| to |value|, or deletes it when |value| is 0.
bool SetDword(const char* name, DWORD value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, KeyPath().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  LSTATUS status = value == 0 ? RegDeleteValueA(key, name)
                              : RegSetValueExA(key, name, 0, REG_DWORD,
                                               reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  return status == ERROR_SUCCESS || (value == 0 && status == ERROR_FILE_NOT_FOUND);
}

bool SetString(const char* name, const std::string& text) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, KeyPath().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool set = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return set;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now;
}

constexpr uint64_t kBurstBytes = 1 << 20;

// A child that writes |bytes| to its standard output; with a |blockedFile| it stores there
// how long its writes were blocked.
struct Writer {
  std::vector<std::string> argv;
  uint64_t bytes = 0;
  std::string blockedFile;
};

// Lines of this many bytes, one write each.
uint64_t lineBytes = 4096;

Writer FullSpeedWriter(uint64_t bytes) {
  return {{BinaryPath("zandrel_capture_pattern_writer"), std::to_string(bytes), "0",
           std::to_string(lineBytes)},
          bytes,
          ""};
}

Writer BurstyWriter(TempTree& tree, uint64_t bursts, unsigned pauseMs, const std::string& name) {
  std::string blockedFile = tree.Path(name + ".blocked");
  return {{BinaryPath("zandrel_capture_bursty_writer"), std::to_string(bursts),
           std::to_string(kBurstBytes), std::to_string(pauseMs), blockedFile},
          bursts * kBurstBytes,
          blockedFile};
}

struct Figures {
  double seconds = 0;    // from the child's start to the last byte in the file(s)
  double blockedMs = 0;  // in the child's writes, when it tells
};

// Runs |writer| into |output| and |error|, lets |finish| wait until every byte is in, and
// returns the figures.
template <typename Finish>
Figures Measure(const Writer& writer, HANDLE output, HANDLE error, Finish finish) {
  Figures figures;
  LARGE_INTEGER started = Now();
  uint32_t code = RunIntoCapture(writer.argv, output, error, 600000);
  if (code != 0) {
    fprintf(stderr, "writer failed with %u\n", code);
    return figures;
  }
  finish();
  figures.seconds = Seconds(started, Now());
  if (!writer.blockedFile.empty()) {
    figures.blockedMs = strtod(ReadWholeFile(writer.blockedFile).c_str(), nullptr) / 1000.0;
  }
  return figures;
}

// With |compress|, "LogCompressRotated" is 1 for this capture: its stop, and so the
// figure, then also waits for the compression of what was rotated last.
Figures MeasureCapture(TempTree& tree, const Writer& writer, const std::string& name,
                       bool compress = false) {
  std::string root = tree.Path(name);
  std::string wrapper = root + "\\bin\\zandrelsvc.exe";
  snprintf(benchContext.modulePath, sizeof benchContext.modulePath, "%s", wrapper.c_str());
  if (!SetDword("LogCompressRotated", compress ? 1 : 0)) {
    fprintf(stderr, "cannot write LogCompressRotated\n");
  }
  OutputCapture capture;
  capture.Start(benchContext);
  bool stopped = false;
  Figures figures = Measure(writer, capture.OutputWriteHandle(), capture.ErrorWriteHandle(),
                            [&] { stopped = capture.Stop(); });
  if (!stopped) fprintf(stderr, "the capture's stop ran out of time: figure too short\n");
  SetDword("LogCompressRotated", 0);
  return figures;
}

// A plain copy of the child's pipe into one open file.
struct PlainCopy {
  const char* name;
  DWORD readSize;
  bool flush;      // after every chunk
  DWORD pipeSize;  // 0: the system's default
};

const PlainCopy kPlainCopies[] = {
    {"flushed 4096-byte copy", 4096, true, 0},
    {"raw pipe-to-file copy", 65536, false, 0},
    {"raw copy, 64 KB pipe", 65536, false, 65536},
};
constexpr size_t kCopies = sizeof kPlainCopies / sizeof kPlainCopies[0];

Figures MeasurePlainCopy(TempTree& tree, const Writer& writer, const PlainCopy& copy,
                         const std::string& name) {
  uint64_t bytes = writer.bytes;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = INVALID_HANDLE_VALUE;
  HANDLE writeEnd = INVALID_HANDLE_VALUE;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, copy.pipeSize)) return {};
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE file = CreateFileA(tree.Path(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  std::thread copier([&] {
    std::vector<char> buffer(copy.readSize);
    uint64_t copied = 0;
    while (copied < bytes) {
      DWORD got = 0;
      if (!ReadFile(readEnd, buffer.data(), copy.readSize, &got, nullptr) || got == 0) break;
      DWORD written = 0;
      WriteFile(file, buffer.data(), got, &written, nullptr);
      if (copy.flush) FlushFileBuffers(file);
      copied += got;
    }
  });
  Figures figures = Measure(writer, writeEnd, writeEnd, [&] { copier.join(); });
  if (copier.joinable()) {
    // The writer failed: end the copier's read.
    CloseHandle(writeEnd);
    writeEnd = INVALID_HANDLE_VALUE;
    copier.join();
  }
  CloseHandle(file);
  CloseHandle(readEnd);
  if (writeEnd != INVALID_HANDLE_VALUE) CloseHandle(writeEnd);
  return figures;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Every round's figure for the capture and for each plain copy, for one kind of writer:
// seconds to the last byte, or the writer's blocked milliseconds.
struct Rounds {
  std::vector<double> capture;
  std::vector<double> compressed;  // the capture with LogCompressRotated 1; full speed only
  std::vector<double> stamped;     // the capture with "LogTimestamps" 1 (full speed only)
  std::vector<double> copies[kCopies];
};

// Runs one round of |makeWriter|'s child into the capture and each plain copy.
template <typename MakeWriter>
void MeasureRound(TempTree& tree, MakeWriter makeWriter, const std::string& tag, bool blocked,
                  Rounds* rounds) {
  auto figure = [&](const Figures& f) { return blocked ? f.blockedMs : f.seconds; };
  rounds->capture.push_back(figure(MeasureCapture(tree, makeWriter("c"), "capture" + tag)));
  if (!blocked) {
    rounds->compressed.push_back(
        figure(MeasureCapture(tree, makeWriter("z"), "compressed" + tag, true)));
  }
  for (size_t i = 0; i < kCopies; ++i) {
    std::string name = "copy" + std::to_string(i) + "-" + tag;
    rounds->copies[i].push_back(
        figure(MeasurePlainCopy(tree, makeWriter(name), kPlainCopies[i], name + ".log")));
  }
}

void PrintFullSpeed(const Rounds& rounds, uint64_t megabytes) {
  double mb = static_cast<double>(megabytes);
  double capture = mb / Median(rounds.capture);
  double compressed = mb / Median(rounds.compressed);
  double stamped = mb / Median(rounds.stamped);
  printf("%-32s %8.1f MB/s\n", "capture", capture);
  printf("%-32s %8.1f MB/s\n", "capture, LogCompressRotated 1", compressed);
  printf("%-32s %8.1f MB/s, %5.1f %% of the capture without\n", "capture, LogTimestamps 1", stamped,
         100.0 * stamped / capture);
  for (size_t i = 0; i < kCopies; ++i) {
    double copy = mb / Median(rounds.copies[i]);
    printf("%-32s %8.1f MB/s, capture %5.1f %% of it, compressed %5.1f %%, with stamps %5.1f %%\n",
           kPlainCopies[i].name, copy, 100.0 * capture / copy, 100.0 * compressed / copy,
           100.0 * stamped / copy);
  }
}

void PrintBursty(const Rounds& rounds, uint64_t bursts, unsigned pauseMs) {
  printf("bursty writer: %llu bursts of 1 MB, %u ms apart; time blocked in its writes\n",
         static_cast<unsigned long long>(bursts), pauseMs);
  double capture = Median(rounds.capture);
  printf("%-32s %8.1f ms\n", "into the capture", capture);
  for (size_t i = 0; i < kCopies; ++i) {
    double copy = Median(rounds.copies[i]);
    std::string into = std::string("into the ") + kPlainCopies[i].name;
    printf("%-32s %8.1f ms, capture %5.2f times it\n", into.c_str(), copy, capture / copy);
  }
}

bool WriteSmallLog(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, "rotated\n", 8, &written, nullptr) && written == 8;
  CloseHandle(file);
  return ok;
}

// The times of up to 100 rotations one after the other.
struct RotationBucket {
  unsigned first = 0;  // files already rotated before the first of them
  unsigned count = 0;
  double totalMs = 0;
  double slowestMs = 0;
};

// Rotates a fresh small log |count| times with the ring at |limit| files, timing each
// RotateLogFile. False when a rotation failed.
bool TimeRotations(unsigned limit, unsigned count, std::vector<RotationBucket>* buckets) {
  if (!SetString("LogFileRotationLimit", std::to_string(limit))) return false;
  TempTree tree;
  tree.MakeDirs("logs");
  std::string log = tree.Path("logs") + "\\zandrel-out.log";
  for (unsigned done = 0; done < count; ++done) {
    if (done % 100 == 0) buckets->push_back(RotationBucket{done});
    if (!WriteSmallLog(log)) return false;
    LARGE_INTEGER started = Now();
    bool rotated = RotateLogFile(benchContext.serviceName, log.c_str());
    double ms = 1000.0 * Seconds(started, Now());
    if (!rotated) return false;
    RotationBucket& bucket = buckets->back();
    ++bucket.count;
    bucket.totalMs += ms;
    bucket.slowestMs = std::max(bucket.slowestMs, ms);
  }
  return true;
}

// Runs TimeRotations with standard output sent to NUL, where the ring's "deleted file"
// lines go, and prints the time of one rotation per 100 by the files already rotated.
bool MeasureRotations(unsigned limit, unsigned count) {
  std::vector<RotationBucket> buckets;
  fflush(stdout);
  int kept = _dup(_fileno(stdout));
  int nul = _open("NUL", _O_WRONLY);
  if (kept < 0 || nul < 0) return false;
  _dup2(nul, _fileno(stdout));
  bool timed = TimeRotations(limit, count, &buckets);
  fflush(stdout);
  _dup2(kept, _fileno(stdout));
  _close(kept);
  _close(nul);
  printf("rotations of one log, LogFileRotationLimit %u: time of one rotation per 100\n", limit);
  double firstMean = 0;
  double lastFillMean = 0;
  for (const RotationBucket& bucket : buckets) {
    if (bucket.count == 0) break;
    double mean = bucket.totalMs / bucket.count;
    if (bucket.first == 0) firstMean = mean;
    if (bucket.first + 100 == limit) lastFillMean = mean;
    printf("  %5u to %5u already rotated %8.2f ms mean, %8.2f ms slowest%s\n", bucket.first,
           bucket.first + bucket.count - 1, mean, bucket.slowestMs,
           bucket.first >= limit ? " (ring full)" : "");
  }
  if (firstMean > 0 && lastFillMean > 0) {
    printf("last 100 of the %u-file ring against the first 100: %.2f times\n", limit,
           lastFillMean / firstMean);
  }
  if (!timed) fprintf(stderr, "a rotation failed\n");
  return timed;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t megabytes = argc > 1 ? strtoull(argv[1], nullptr, 10) : 32;
  std::string logFileSize = argc > 2 ? argv[2] : "10240";
  int rounds = argc > 3 ? atoi(argv[3]) : 3;
  uint64_t bursts = argc > 4 ? strtoull(argv[4], nullptr, 10) : 16;
  unsigned pauseMs = argc > 5 ? static_cast<unsigned>(strtoul(argv[5], nullptr, 10)) : 100;
  unsigned ring = argc > 6 ? static_cast<unsigned>(strtoul(argv[6], nullptr, 10)) : 1000;
  lineBytes = argc > 7 ? strtoull(argv[7], nullptr, 10) : 4096;
  if (megabytes == 0 || rounds <= 0 || lineBytes == 0) return 2;
  uint64_t bytes = megabytes << 20;
  snprintf(benchContext.serviceName, sizeof benchContext.serviceName, "ZandrelCaptureBench%lu",
           static_cast<unsigned long>(GetCurrentProcessId()));
  snprintf(benchContext.launcherBaseName, sizeof benchContext.launcherBaseName, "zandrel");
  EventLogSink events(benchContext.serviceName, false);
  benchContext.events = &events;
  if (!SetString("LogFileSize", logFileSize) || !SetString("LogFileRotationLimit", "100000")) {
    fprintf(stderr, "cannot write the service key\n");
    return 1;
  }
  Rounds fullSpeed, bursty;
  for (int round = 0; round < rounds; ++round) {
    TempTree tree;
    std::string tag = std::to_string(round);
    // The stamped capture before the others in every other round, so that neither side
    // gets the machine's quieter moments.
    auto stamped = [&] {
      SetDword("LogTimestamps", 1);
      fullSpeed.stamped.push_back(
          MeasureCapture(tree, FullSpeedWriter(bytes), "stamped" + tag).seconds);
      SetDword("LogTimestamps", 0);
    };
    if (round % 2 == 1) stamped();
    MeasureRound(
        tree, [&](const std::string&) { return FullSpeedWriter(bytes); }, tag, false, &fullSpeed);
    if (round % 2 == 0) stamped();
    if (bursts == 0) continue;
    MeasureRound(
        tree,
        [&](const std::string& name) {
          return BurstyWriter(tree, bursts, pauseMs, "bursty-" + name + tag);
        },
        "-bursty" + tag, true, &bursty);
  }
  printf("bytes per run: %llu MB in lines of %llu bytes, LogFileSize %s KB, rounds %d (medians)\n",
         static_cast<unsigned long long>(megabytes), static_cast<unsigned long long>(lineBytes),
         logFileSize.c_str(), rounds);
  PrintFullSpeed(fullSpeed, megabytes);
  if (bursts > 0) PrintBursty(bursty, bursts, pauseMs);
  bool rotated = ring == 0 || MeasureRotations(ring, ring + 100);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, KeyPath().c_str());
  return rotated ? 0 : 1;
}
