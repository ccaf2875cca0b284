// bench_capture [MEGABYTES] [LOGFILESIZE_KB] [ROUNDS] [BURSTS] [PAUSE_MS]: how fast the
// output capture moves a child's output into its logs, measured in one run against two
// plain copies of the same pipe by the same child:
//   flushed  one file kept open, 4096-byte reads, a write and FlushFileBuffers per chunk
//   raw      one file kept open, 65536-byte reads, writes only (a pipe of the default size)
// Each figure runs from the child's start until the last byte is in the file(s). The
// capture reads "LogFileSize" as the service would (default here 10240 KB, so that the
// figure is about copying; give 200 to include the rotations of the default setting).
// A second child writes BURSTS bursts of 1 MB (default 16, 0 skips them) PAUSE_MS apart
// (default 100) into each of the three, and reports how long its writes were blocked.
// Run it under Wine from the build's bin directory:
//   WINEPREFIX=... WINEDEBUG=-all wine bench_capture.exe 64
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "service/common/service_globals.h"
#include "service/runtime/output_capture.h"
#include "tests/service_capture/capture_test_support.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/temp_tree.h"

namespace {

std::string KeyPath() { return std::string("SYSTEM\\CurrentControlSet\\Services\\") + serviceName; }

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

Writer FullSpeedWriter(uint64_t bytes) {
  return {{BinaryPath("zandrel_capture_pattern_writer"), std::to_string(bytes), "0", "4096"},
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

// Runs |writer| into |output| and |error|, waits until |arrived| says every byte is in,
// and returns the figures.
template <typename Arrived>
Figures Measure(const Writer& writer, HANDLE output, HANDLE error, Arrived arrived) {
  Figures figures;
  LARGE_INTEGER started = Now();
  uint32_t code = RunIntoCapture(writer.argv, output, error, 600000);
  if (code != 0) {
    fprintf(stderr, "writer failed with %u\n", code);
    return figures;
  }
  while (!arrived()) Sleep(10);
  figures.seconds = Seconds(started, Now());
  if (!writer.blockedFile.empty()) {
    figures.blockedMs = strtod(ReadWholeFile(writer.blockedFile).c_str(), nullptr) / 1000.0;
  }
  return figures;
}

Figures MeasureCapture(TempTree& tree, const Writer& writer, const std::string& name) {
  std::string root = tree.Path(name);
  std::string wrapper = root + "\\bin\\zandrelsvc.exe";
  snprintf(modulePath, sizeof modulePath, "%s", wrapper.c_str());
  StartOutputCapture();
  std::string stem = root + "\\logs\\zandrel-out";
  Figures figures = Measure(writer, CapturedOutputWriteHandle(), CapturedErrorWriteHandle(), [&] {
    return static_cast<uint64_t>(LogSeriesSize(stem)) >= writer.bytes;
  });
  StopOutputCapture();
  return figures;
}

// One open file, reads of |readSize|, and a flush per chunk when |flush|.
Figures MeasurePlainCopy(TempTree& tree, const Writer& writer, DWORD readSize, bool flush,
                         const std::string& name) {
  uint64_t bytes = writer.bytes;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = INVALID_HANDLE_VALUE;
  HANDLE writeEnd = INVALID_HANDLE_VALUE;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return {};
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE file = CreateFileA(tree.Path(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  std::thread copier([&] {
    std::vector<char> buffer(readSize);
    uint64_t copied = 0;
    while (copied < bytes) {
      DWORD got = 0;
      if (!ReadFile(readEnd, buffer.data(), readSize, &got, nullptr) || got == 0) break;
      DWORD written = 0;
      WriteFile(file, buffer.data(), got, &written, nullptr);
      if (flush) FlushFileBuffers(file);
      copied += got;
    }
  });
  Figures figures = Measure(writer, writeEnd, writeEnd, [&] {
    copier.join();
    return true;
  });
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

// The three figures of each round, for one kind of writer.
struct Rounds {
  std::vector<double> capture, flushed, raw;
  void Add(const Figures& c, const Figures& f, const Figures& r, bool blocked) {
    capture.push_back(blocked ? c.blockedMs : c.seconds);
    flushed.push_back(blocked ? f.blockedMs : f.seconds);
    raw.push_back(blocked ? r.blockedMs : r.seconds);
  }
};

void PrintFullSpeed(const Rounds& rounds, uint64_t megabytes) {
  double mb = static_cast<double>(megabytes);
  double c = mb / Median(rounds.capture), f = mb / Median(rounds.flushed),
         r = mb / Median(rounds.raw);
  printf("capture:                      %8.1f MB/s\n", c);
  printf("flushed 4096-byte copy:       %8.1f MB/s\n", f);
  printf("raw pipe-to-file copy:        %8.1f MB/s\n", r);
  printf("capture / flushed copy:       %8.1f %%\n", 100.0 * c / f);
  printf("capture / raw copy:           %8.1f %%\n", 100.0 * c / r);
}

void PrintBursty(const Rounds& rounds, uint64_t bursts, unsigned pauseMs) {
  double c = Median(rounds.capture), f = Median(rounds.flushed), r = Median(rounds.raw);
  printf("bursty writer: %llu bursts of 1 MB, %u ms apart; time blocked in its writes\n",
         static_cast<unsigned long long>(bursts), pauseMs);
  printf("into the capture:             %8.1f ms\n", c);
  printf("into the flushed copy:        %8.1f ms\n", f);
  printf("into the raw copy:            %8.1f ms\n", r);
  printf("capture / flushed copy:       %8.2f\n", c / f);
  printf("capture / raw copy:           %8.2f\n", c / r);
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t megabytes = argc > 1 ? strtoull(argv[1], nullptr, 10) : 32;
  std::string logFileSize = argc > 2 ? argv[2] : "10240";
  int rounds = argc > 3 ? atoi(argv[3]) : 3;
  uint64_t bursts = argc > 4 ? strtoull(argv[4], nullptr, 10) : 16;
  unsigned pauseMs = argc > 5 ? static_cast<unsigned>(strtoul(argv[5], nullptr, 10)) : 100;
  if (megabytes == 0 || rounds <= 0) return 2;
  uint64_t bytes = megabytes << 20;
  snprintf(serviceName, sizeof serviceName, "ZandrelCaptureBench%lu",
           static_cast<unsigned long>(GetCurrentProcessId()));
  consoleMode = 0;
  if (!SetString("LogFileSize", logFileSize) || !SetString("LogFileRotationLimit", "100000")) {
    fprintf(stderr, "cannot write the service key\n");
    return 1;
  }
  Rounds fullSpeed, bursty;
  for (int round = 0; round < rounds; ++round) {
    TempTree tree;
    std::string tag = std::to_string(round);
    Writer writer = FullSpeedWriter(bytes);
    fullSpeed.Add(MeasureCapture(tree, writer, "capture" + tag),
                  MeasurePlainCopy(tree, writer, 4096, true, "flushed" + tag + ".log"),
                  MeasurePlainCopy(tree, writer, 65536, false, "raw" + tag + ".log"), false);
    if (bursts == 0) continue;
    bursty.Add(MeasureCapture(tree, BurstyWriter(tree, bursts, pauseMs, "bc"), "bursty" + tag),
               MeasurePlainCopy(tree, BurstyWriter(tree, bursts, pauseMs, "bf"), 4096, true,
                                "bursty-flushed" + tag + ".log"),
               MeasurePlainCopy(tree, BurstyWriter(tree, bursts, pauseMs, "br"), 65536, false,
                                "bursty-raw" + tag + ".log"),
               true);
  }
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, KeyPath().c_str());
  printf("bytes per run: %llu MB, LogFileSize %s KB, rounds %d (medians)\n",
         static_cast<unsigned long long>(megabytes), logFileSize.c_str(), rounds);
  PrintFullSpeed(fullSpeed, megabytes);
  if (bursts > 0) PrintBursty(bursty, bursts, pauseMs);
  return 0;
}
