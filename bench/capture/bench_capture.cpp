// bench_capture [MEGABYTES] [LOGFILESIZE_KB] [ROUNDS]: how fast the output capture moves a
// child's output into its logs, measured in one run against two plain copies of the same
// pipe by the same child:
//   flushed  one file kept open, 4096-byte reads, a write and FlushFileBuffers per chunk
//   raw      one file kept open, 65536-byte reads, writes only
// Each figure runs from the child's start until the last byte is in the file(s). The
// capture reads "LogFileSize" as the service would (default here 10240 KB, so that the
// figure is about copying; give 200 to include the rotations of the default setting).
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

std::vector<std::string> WriterArguments(uint64_t bytes) {
  return {BinaryPath("zandrel_capture_pattern_writer"), std::to_string(bytes), "0", "4096"};
}

// Seconds for the capture to get |bytes| from the child into the logs.
double MeasureCapture(TempTree& tree, uint64_t bytes, const std::string& round) {
  std::string root = tree.Path("capture" + round);
  std::string wrapper = root + "\\bin\\zandrelsvc.exe";
  snprintf(modulePath, sizeof modulePath, "%s", wrapper.c_str());
  StartOutputCapture();
  LARGE_INTEGER started = Now();
  uint32_t code = RunIntoCapture(WriterArguments(bytes), CapturedOutputWriteHandle(),
                                 CapturedErrorWriteHandle(), 600000);
  std::string stem = root + "\\logs\\zandrel-out";
  while (static_cast<uint64_t>(LogSeriesSize(stem)) < bytes) Sleep(10);
  LARGE_INTEGER ended = Now();
  StopOutputCapture();
  if (code != 0) fprintf(stderr, "writer failed with %u\n", code);
  return Seconds(started, ended);
}

// One open file, reads of |readSize|, and a flush per chunk when |flush|.
double MeasurePlainCopy(TempTree& tree, uint64_t bytes, DWORD readSize, bool flush,
                        const std::string& name) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = INVALID_HANDLE_VALUE;
  HANDLE writeEnd = INVALID_HANDLE_VALUE;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return 0;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE file = CreateFileA(tree.Path(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  LARGE_INTEGER started = Now();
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
  uint32_t code = RunIntoCapture(WriterArguments(bytes), writeEnd, writeEnd, 600000);
  copier.join();
  LARGE_INTEGER ended = Now();
  CloseHandle(file);
  CloseHandle(readEnd);
  CloseHandle(writeEnd);
  if (code != 0) fprintf(stderr, "writer failed with %u\n", code);
  return Seconds(started, ended);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t megabytes = argc > 1 ? strtoull(argv[1], nullptr, 10) : 32;
  std::string logFileSize = argc > 2 ? argv[2] : "10240";
  int rounds = argc > 3 ? atoi(argv[3]) : 3;
  if (megabytes == 0 || rounds <= 0) return 2;
  uint64_t bytes = megabytes << 20;
  snprintf(serviceName, sizeof serviceName, "ZandrelCaptureBench%lu",
           static_cast<unsigned long>(GetCurrentProcessId()));
  consoleMode = 0;
  if (!SetString("LogFileSize", logFileSize) || !SetString("LogFileRotationLimit", "100000")) {
    fprintf(stderr, "cannot write the service key\n");
    return 1;
  }
  std::vector<double> capture, flushed, raw;
  for (int round = 0; round < rounds; ++round) {
    TempTree tree;
    std::string tag = std::to_string(round);
    capture.push_back(MeasureCapture(tree, bytes, tag));
    flushed.push_back(MeasurePlainCopy(tree, bytes, 4096, true, "flushed" + tag + ".log"));
    raw.push_back(MeasurePlainCopy(tree, bytes, 65536, false, "raw" + tag + ".log"));
  }
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, KeyPath().c_str());
  double mb = static_cast<double>(megabytes);
  double c = mb / Median(capture), f = mb / Median(flushed), r = mb / Median(raw);
  printf("bytes per run: %llu MB, LogFileSize %s KB, rounds %d (medians)\n",
         static_cast<unsigned long long>(megabytes), logFileSize.c_str(), rounds);
  printf("capture:                      %8.1f MB/s\n", c);
  printf("flushed 4096-byte copy:       %8.1f MB/s\n", f);
  printf("raw pipe-to-file copy:        %8.1f MB/s\n", r);
  printf("capture / flushed copy:       %8.1f %%\n", 100.0 * c / f);
  printf("capture / raw copy:           %8.1f %%\n", 100.0 * c / r);
  return 0;
}
