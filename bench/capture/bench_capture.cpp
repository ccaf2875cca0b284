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
// while it copies, and a ring that wrapped around does not matter). Over the same time the
// CPU it costs is taken: this process's user and kernel time (the capture's threads, or the
// plain copy's), and Wine's server's when dev.sh passes its process id (process_cpu.h).
// With RING above 0 the capture is also measured into a full ring: "LogFileRotationLimit"
// RING, its directory filled with RING rotated files first. The capture reads "LogFileSize"
// as the service would (default here 10240 KB, so that the figure is about copying; give 200 to
// include the rotations of the default setting). A second child writes BURSTS bursts of 1 MB
// (default 16, 0 skips them) PAUSE_MS apart (default 100) into each of them, and reports how long
// its writes were blocked. Last, with "LogFileRotationLimit" RING (default 1000, 0 skips it), RING
// + 100 rotations of a small log one after the other, timed each, reported per 100 against the
// number of files already rotated: the last 100 fill the ring's last slots, the next 100
// overwrite, each beside a bare move of a small file in the same directory. Every figure
// is printed with its spread; the goals the README's table names are judged in the same
// run against the baselines measured here, one line each.
// Run it under Wine from the build's bin directory:
//   WINEPREFIX=... WINEDEBUG=-all wine bench_capture.exe 64
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/figures.h"
#include "bench/common/process_cpu.h"
#include "service/common/event_reporting.h"
#include "service/common/service_context.h"
#include "service/runtime/capture/log_rotation.h"
#include "service/runtime/capture/output_capture.h"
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
  double cpuSeconds = 0;        // this process's user and kernel time over those seconds
  double serverCpuSeconds = -1;  // Wine's server's; negative when not known
};

// Runs |writer| into |output| and |error|, lets |finish| wait until every byte is in, and
// returns the figures.
template <typename Finish>
Figures Measure(const Writer& writer, HANDLE output, HANDLE error, Finish finish) {
  Figures figures;
  double serverCpu = WineServerCpuSeconds();
  double cpu = OwnCpuSeconds();
  LARGE_INTEGER started = Now();
  uint32_t code = RunIntoCapture(writer.argv, output, error, 600000);
  if (code != 0) {
    fprintf(stderr, "writer failed with %u\n", code);
    return figures;
  }
  finish();
  figures.seconds = Seconds(started, Now());
  figures.cpuSeconds = OwnCpuSeconds() - cpu;
  double serverCpuAfter = serverCpu < 0 ? -1 : WineServerCpuSeconds();
  if (serverCpuAfter >= 0) figures.serverCpuSeconds = serverCpuAfter - serverCpu;
  if (!writer.blockedFile.empty()) {
    figures.blockedMs = strtod(ReadWholeFile(writer.blockedFile).c_str(), nullptr) / 1000.0;
  }
  return figures;
}

// With |compress|, "LogCompressRotated" is 1 for this capture: its stop, and so the
// figure, then also waits for the compression of what was rotated last.
Figures MeasureCapture(const std::string& root, const Writer& writer, bool compress = false) {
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

// One figure of every round of one measured side.
struct Series {
  std::vector<Figures> rounds;

  Spread Of(double Figures::*part) const {
    std::vector<double> values;
    for (const Figures& f : rounds) values.push_back(f.*part);
    return SpreadOf(values);
  }
  // MB/s over the rounds.
  Spread Throughput(double megabytes) const { return Inverted(Of(&Figures::seconds), megabytes); }
  // CPU seconds per GB of this process, or of Wine's server (|server|); a negative median
  // when the server's was not known.
  Spread CpuPerGigabyte(double megabytes, bool server) const {
    std::vector<double> values;
    for (const Figures& f : rounds) {
      double cpu = server ? f.serverCpuSeconds : f.cpuSeconds;
      values.push_back(cpu < 0 ? -1 : cpu * 1024.0 / megabytes);
    }
    return SpreadOf(values);
  }
};

// Every round's figures for the capture and for each plain copy, for one kind of writer.
struct Rounds {
  Series capture;
  Series compressed;  // the capture with LogCompressRotated 1; full speed only
  Series stamped;     // the capture with "LogTimestamps" 1 (full speed only)
  Series fullRing;    // the capture into a full ring (full speed only, RING above 0)
  Series copies[kCopies];
};

// Runs one round of |makeWriter|'s child into the capture and each plain copy.
template <typename MakeWriter>
void MeasureRound(TempTree& tree, MakeWriter makeWriter, const std::string& tag, bool blocked,
                  Rounds* rounds) {
  rounds->capture.rounds.push_back(MeasureCapture(tree.Path("capture" + tag), makeWriter("c")));
  if (!blocked) {
    rounds->compressed.rounds.push_back(
        MeasureCapture(tree.Path("compressed" + tag), makeWriter("z"), true));
  }
  for (size_t i = 0; i < kCopies; ++i) {
    std::string name = "copy" + std::to_string(i) + "-" + tag;
    rounds->copies[i].rounds.push_back(
        MeasurePlainCopy(tree, makeWriter(name), kPlainCopies[i], name + ".log"));
  }
}

std::string Percent(double part, double whole) {
  char text[32];
  snprintf(text, sizeof text, "%.1f %%", whole > 0 ? 100.0 * part / whole : 0.0);
  return text;
}

// "1.23 (1.10-1.40) cpu-s/GB, Wine's server 4.56 (...)".
std::string CpuText(const Series& series, double megabytes) {
  std::string text = WithRange(series.CpuPerGigabyte(megabytes, false), 2) + " cpu-s/GB";
  Spread server = series.CpuPerGigabyte(megabytes, true);
  if (server.median >= 0) text += ", Wine's server " + WithRange(server, 2);
  return text;
}

// One side's throughput and CPU; a variant of the capture as a share of the capture, a
// plain copy with the capture's share of it.
enum class Share { kNone, kOfTheCapture, kTheCaptureOfIt };

void PrintSide(const char* name, const Series& series, double megabytes, const Spread& capture,
               Share share) {
  Spread throughput = series.Throughput(megabytes);
  std::string shareText;
  if (share == Share::kOfTheCapture) {
    shareText = ", " + Percent(throughput.median, capture.median) + " of the capture";
  } else if (share == Share::kTheCaptureOfIt) {
    shareText = ", the capture " + Percent(capture.median, throughput.median) + " of it";
  }
  printf("%-30s %s MB/s%s; %s\n", name, WithRange(throughput).c_str(), shareText.c_str(),
         CpuText(series, megabytes).c_str());
}

// The capture's share of the raw copy through a 64 KB pipe, as the goal for this
// LogFileSize asks it (none for other sizes).
void PrintThroughputGoal(const std::string& logFileSize, double capture, double rawWide) {
  double goal = logFileSize == "200" ? 90.0 : logFileSize == "10240" ? 95.0 : 0.0;
  if (goal == 0) return;
  char limit[64];
  snprintf(limit, sizeof limit, "%.0f %%", goal);
  PrintGoal("capture at LogFileSize " + logFileSize + " KB against the raw copy, 64 KB pipe",
            Percent(capture, rawWide), limit, rawWide > 0 && 100.0 * capture / rawWide >= goal);
}

void PrintFullSpeed(const Rounds& rounds, uint64_t megabytes, const std::string& logFileSize) {
  double mb = static_cast<double>(megabytes);
  Spread capture = rounds.capture.Throughput(mb);
  PrintSide("capture", rounds.capture, mb, capture, Share::kNone);
  PrintSide("capture, LogCompressRotated 1", rounds.compressed, mb, capture, Share::kOfTheCapture);
  PrintSide("capture, LogTimestamps 1", rounds.stamped, mb, capture, Share::kOfTheCapture);
  if (!rounds.fullRing.rounds.empty()) {
    PrintSide("capture, full ring", rounds.fullRing, mb, capture, Share::kOfTheCapture);
  }
  for (size_t i = 0; i < kCopies; ++i) {
    PrintSide(kPlainCopies[i].name, rounds.copies[i], mb, capture, Share::kTheCaptureOfIt);
  }
  const Series& rawWide = rounds.copies[kCopies - 1];
  PrintThroughputGoal(logFileSize, capture.median, rawWide.Throughput(mb).median);
  if (rounds.fullRing.rounds.empty()) return;
  double ring = rounds.fullRing.CpuPerGigabyte(mb, false).median;
  double raw = rawWide.CpuPerGigabyte(mb, false).median;
  char figure[64], limit[64];
  snprintf(figure, sizeof figure, "%.2f cpu-s/GB", ring);
  snprintf(limit, sizeof limit, "2 x %.2f cpu-s/GB", raw);
  // Both are whole clock ticks scaled alike: an equal pair meets the goal.
  PrintGoal("wrapper CPU per GB with a full ring within 2 times the raw copy's, 64 KB pipe",
            figure, limit, ring <= 2 * raw * (1 + 1e-9));
}

void PrintBursty(const Rounds& rounds, uint64_t bursts, unsigned pauseMs) {
  printf("bursty writer: %llu bursts of 1 MB, %u ms apart; time blocked in its writes\n",
         static_cast<unsigned long long>(bursts), pauseMs);
  Spread capture = rounds.capture.Of(&Figures::blockedMs);
  printf("%-32s %s ms\n", "into the capture", WithRange(capture).c_str());
  for (size_t i = 0; i < kCopies; ++i) {
    Spread copy = rounds.copies[i].Of(&Figures::blockedMs);
    std::string into = std::string("into the ") + kPlainCopies[i].name;
    printf("%-32s %s ms, capture %5.2f times it\n", into.c_str(), WithRange(copy).c_str(),
           copy.median > 0 ? capture.median / copy.median : 0.0);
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

// Runs |work| with standard output sent to NUL, where the ring's "deleted file" lines go.
template <typename Work>
bool Quietly(Work work) {
  fflush(stdout);
  int kept = _dup(_fileno(stdout));
  int nul = _open("NUL", _O_WRONLY);
  if (kept < 0 || nul < 0) return false;
  _dup2(nul, _fileno(stdout));
  bool done = work();
  fflush(stdout);
  _dup2(kept, _fileno(stdout));
  _close(kept);
  _close(nul);
  return done;
}

// The times of up to 100 rotations one after the other.
struct RotationBucket {
  unsigned first = 0;  // files already rotated before the first of them
  std::vector<double> ms;
  std::vector<double> bareMoveMs;  // once the ring is full: a bare move beside each
};

double TimedMs(const std::function<bool()>& step, bool* ok) {
  LARGE_INTEGER started = Now();
  *ok = step();
  return 1000.0 * Seconds(started, Now());
}

// A bare move in |directory|: a small file moved to a free name there (the file then
// deleted, untimed), the least a rotation into a full ring must do.
bool TimeBareMove(const std::string& directory, std::vector<double>* ms) {
  std::string from = directory + "\\bare-move.log", to = directory + "\\bare-move-1.log";
  if (!WriteSmallLog(from)) return false;
  bool moved = false;
  ms->push_back(TimedMs([&] { return MoveFileExA(from.c_str(), to.c_str(), 0) != 0; }, &moved));
  DeleteFileA(to.c_str());
  return moved;
}

// Rotates the small log |log| |count| times through the run's rotation, as the capture
// does, with the ring at |limit| files, timing each rotation (and, with |buckets|, a bare
// move beside each once the ring is full). False when a rotation failed.
bool Rotate(const std::string& log, unsigned limit, unsigned count,
            std::vector<RotationBucket>* buckets) {
  if (!SetString("LogFileRotationLimit", std::to_string(limit))) return false;
  std::string directory = log.substr(0, log.rfind('\\'));
  std::string errLog = directory + "\\zandrel-err.log";
  LogRotation rotation;
  rotation.Start(benchContext, log.c_str(), errLog.c_str());
  for (unsigned done = 0; done < count; ++done) {
    if (!WriteSmallLog(log)) return false;
    if (buckets == nullptr) {
      if (!rotation.Rotate(log.c_str())) return false;
      continue;
    }
    if (done % 100 == 0) {
      buckets->emplace_back();
      buckets->back().first = done;
    }
    RotationBucket& bucket = buckets->back();
    bool rotated = false;
    bucket.ms.push_back(TimedMs([&] { return rotation.Rotate(log.c_str()); }, &rotated));
    if (!rotated) return false;
    if (done >= limit && !TimeBareMove(directory, &bucket.bareMoveMs)) return false;
  }
  return true;
}

// Times |limit| + 100 rotations of a fresh log and prints the time of one rotation per 100
// by the files already rotated, and with the ring full against a bare move.
bool MeasureRotations(unsigned limit) {
  std::vector<RotationBucket> buckets;
  TempTree tree;
  tree.MakeDirs("logs");
  std::string log = tree.Path("logs") + "\\zandrel-out.log";
  bool timed = Quietly([&] { return Rotate(log, limit, limit + 100, &buckets); });
  SetString("LogFileRotationLimit", "100000");
  printf("rotations of one log, LogFileRotationLimit %u: time of one rotation per 100, ms\n",
         limit);
  double firstMedian = 0, lastFillMedian = 0;
  for (const RotationBucket& bucket : buckets) {
    if (bucket.ms.empty()) break;
    Spread spread = SpreadOf(bucket.ms);
    if (bucket.first == 0) firstMedian = spread.median;
    if (bucket.first + 100 == limit) lastFillMedian = spread.median;
    printf("  %5u to %5u already rotated %s%s\n", bucket.first,
           bucket.first + static_cast<unsigned>(bucket.ms.size()) - 1,
           WithQuartiles(spread).c_str(), bucket.first >= limit ? " (ring full)" : "");
    if (bucket.bareMoveMs.empty()) continue;
    Spread bare = SpreadOf(bucket.bareMoveMs);
    printf("  a bare move beside each                %s\n", WithQuartiles(bare).c_str());
    char figure[64], against[64];
    snprintf(figure, sizeof figure, "%.2f ms, %.2f times a bare move", spread.median,
             bare.median > 0 ? spread.median / bare.median : 0.0);
    snprintf(against, sizeof against, "2 times (%.2f ms)", bare.median);
    PrintGoal("rotation with a full ring of " + std::to_string(limit) +
                  " files within 2 times a bare move",
              figure, against, spread.median <= 2 * bare.median);
  }
  if (firstMedian > 0 && lastFillMedian > 0) {
    printf("last 100 of the %u-file ring against the first 100: %.2f times (medians)\n", limit,
           lastFillMedian / firstMedian);
  }
  if (!timed) fprintf(stderr, "a rotation failed\n");
  return timed;
}

// The root of an installation whose log ring of |limit| files is full: filled once by as
// many rotations, then used by the capture in every round.
std::string FillRing(TempTree& tree, unsigned limit) {
  std::string root = tree.Path("full-ring");
  tree.MakeDirs("full-ring\\logs");
  std::string log = root + "\\logs\\zandrel-out.log";
  if (!Quietly([&] { return Rotate(log, limit, limit, nullptr); })) {
    fprintf(stderr, "cannot fill the ring\n");
  }
  SetString("LogFileRotationLimit", "100000");
  return root;
}

Figures MeasureFullRing(const std::string& root, const Writer& writer, unsigned limit) {
  SetString("LogFileRotationLimit", std::to_string(limit));
  Figures figures;
  Quietly([&] {
    figures = MeasureCapture(root, writer);
    return true;
  });
  SetString("LogFileRotationLimit", "100000");
  return figures;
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
  TempTree ringTree;
  std::string ringRoot = ring > 0 ? FillRing(ringTree, ring) : std::string();
  Rounds fullSpeed, bursty;
  for (int round = 0; round < rounds; ++round) {
    TempTree tree;
    std::string tag = std::to_string(round);
    // The stamped capture and the full ring's before the others in every other round, so
    // that neither side gets the machine's quieter moments.
    auto others = [&] {
      SetDword("LogTimestamps", 1);
      fullSpeed.stamped.rounds.push_back(
          MeasureCapture(tree.Path("stamped" + tag), FullSpeedWriter(bytes)));
      SetDword("LogTimestamps", 0);
      if (ring > 0) {
        fullSpeed.fullRing.rounds.push_back(
            MeasureFullRing(ringRoot, FullSpeedWriter(bytes), ring));
      }
    };
    if (round % 2 == 1) others();
    MeasureRound(
        tree, [&](const std::string&) { return FullSpeedWriter(bytes); }, tag, false, &fullSpeed);
    if (round % 2 == 0) others();
    if (bursts == 0) continue;
    MeasureRound(
        tree,
        [&](const std::string& name) {
          return BurstyWriter(tree, bursts, pauseMs, "bursty-" + name + tag);
        },
        "-bursty" + tag, true, &bursty);
  }
  printf("bytes per run: %llu MB in lines of %llu bytes, LogFileSize %s KB, %d rounds: median "
         "(least-largest); full ring: %u files\n",
         static_cast<unsigned long long>(megabytes), static_cast<unsigned long long>(lineBytes),
         logFileSize.c_str(), rounds, ring);
  PrintFullSpeed(fullSpeed, megabytes, logFileSize);
  if (bursts > 0) PrintBursty(bursty, bursts, pauseMs);
  bool rotated = ring == 0 || MeasureRotations(ring);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, KeyPath().c_str());
  return rotated ? 0 : 1;
}
