#include "tests/service_capture/capture_test_support.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "testsupport/fixtures/process.h"
#include "testsupport/jvm/vm_options.h"

std::string OutputPattern(uint64_t total, uint64_t chunk) {
  std::string text;
  text.reserve(total);
  for (uint64_t sequence = 0; text.size() < total; ++sequence) {
    // The last piece takes what is left: a total of 250 with chunks of 100 gives 100, 100 and 50.
    uint64_t size = total - text.size() < chunk ? total - text.size() : chunk;
    text += MakeOutputChunk(sequence, size);
  }
  return text;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "";
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Reads the size from the directory data without opening the file, so a handle held by a writer
// does not get in the way.
long long FileSizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Counts its sleeps rather than the clock, so the real wait can exceed the timeout. The size is
// checked before the timeout, so 0 still looks once; a size of 0 waits for the file to exist.
bool WaitForFileSize(const std::string& path, long long size, unsigned timeoutMs) {
  for (unsigned waited = 0;; waited += 5) {
    if (FileSizeOf(path) >= size) return true;
    if (waited >= timeoutMs) return false;
    Sleep(5);
  }
}

// The first missing number ends the rotated files: with 1, 2 and 4 present, 4 is not read.
LogSeries ReadLogSeries(const std::string& stemPath) {
  LogSeries series;
  for (int n = 1;; ++n) {
    std::string path = stemPath + std::to_string(n) + ".log";
    if (!FileExists(path)) break;
    std::string text = ReadWholeFile(path);
    series.sizes.push_back(static_cast<long long>(text.size()));
    series.text += text;
  }
  std::string live = ReadWholeFile(stemPath + ".log");
  // The -1 tells a missing live log from an empty one, as both add nothing to the text.
  series.sizes.push_back(FileExists(stemPath + ".log") ? static_cast<long long>(live.size()) : -1);
  series.text += live;
  return series;
}

namespace {

// Adds rotated file |number|'s .gz, or else its .log, to |series|; false when neither is there.
bool AddRotated(const std::string& stemPath, unsigned number, CompressedSeries* series) {
  std::string path = stemPath + std::to_string(number) + ".log";
  if (FileExists(path + ".gz")) {
    series->compressed.push_back(path + ".gz");
    if (!Gunzip(ReadWholeFile(path + ".gz"), &series->text)) ++series->broken;
  } else if (FileExists(path)) {
    ++series->uncompressed;
    series->text += ReadWholeFile(path);
  } else {
    return false;
  }
  return true;
}

}  // namespace

CompressedSeries ReadCompressedSeries(const std::string& stemPath) {
  CompressedSeries series;
  for (unsigned n = 1; AddRotated(stemPath, n, &series); ++n) {
  }
  series.text += ReadWholeFile(stemPath + ".log");
  return series;
}

CompressedSeries ReadCompressedRing(const std::string& stemPath, unsigned oldest, unsigned limit) {
  CompressedSeries series;
  for (unsigned i = 0; i < limit; ++i) AddRotated(stemPath, (oldest - 1 + i) % limit + 1, &series);
  series.text += ReadWholeFile(stemPath + ".log");
  return series;
}

PatternLines CountPatternLines(const std::string& text, uint64_t lineSize, uint64_t total) {
  PatternLines lines;
  // The oldest file kept may begin inside a line whose start was overwritten.
  size_t at = 0;
  if (text.empty() || text[0] != '#') {
    at = text.find('\n');
    at = at == std::string::npos ? text.size() : at + 1;
  }
  bool any = false;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    size_t next = end == std::string::npos ? text.size() : end + 1;
    unsigned long long sequence = 0;
    bool marked = sscanf(text.c_str() + at, "#%8llu ", &sequence) == 1 &&
                  sequence * lineSize < total;
    uint64_t size = marked && total - sequence * lineSize < lineSize ? total - sequence * lineSize
                                                                     : lineSize;
    if (!marked || text.compare(at, next - at, MakeOutputChunk(sequence, size)) != 0) {
      ++lines.disorder;
    } else if (any && sequence <= lines.last) {
      ++lines.disorder;
    } else {
      if (!any) lines.first = sequence;
      if (any) lines.missing += sequence - lines.last - 1;
      lines.last = sequence;
      any = true;
      ++lines.found;
    }
    at = next;
  }
  return lines;
}

// The Linux path of a Windows path, through Wine's own translation.
std::string UnixPath(const std::string& windowsPath) {
  using Translate = char*(CDECL*)(const WCHAR*);
  auto translate = reinterpret_cast<Translate>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (translate == nullptr) return "";
  WCHAR wide[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH) == 0) return "";
  char* unixPath = translate(wide);
  if (unixPath == nullptr) return "";
  std::string result = unixPath;
  HeapFree(GetProcessHeap(), 0, unixPath);
  return result;
}

long long LogSeriesSize(const std::string& stemPath) {
  long long total = 0;
  for (int n = 1;; ++n) {
    long long size = FileSizeOf(stemPath + std::to_string(n) + ".log");
    if (size < 0) break;
    total += size;
  }
  long long live = FileSizeOf(stemPath + ".log");
  // A missing live log counts as nothing; adding its -1 would make the sum one byte short.
  return live < 0 ? total : total + live;
}

bool ParsePieces(const std::string& text, uint64_t pieceSize, std::vector<uint64_t>* sequences,
                 std::string* problem) {
  sequences->clear();
  for (size_t at = 0; at < text.size(); at += pieceSize) {
    unsigned long long sequence = 0;
    // The length is tested first, so a cut last piece fails: 250 bytes in pieces of 100 stop at
    // offset 200. The number read here only selects which piece to rebuild; the comparison then
    // covers every byte.
    if (text.size() - at < pieceSize || sscanf(text.c_str() + at, "#%8llu ", &sequence) != 1 ||
        text.compare(at, pieceSize, MakeOutputChunk(sequence, pieceSize)) != 0) {
      *problem = "no whole piece at offset " + std::to_string(at) + ": " + text.substr(at, 40);
      return false;
    }
    // Numbers must rise strictly, so a repeated piece fails as well as one out of order, while a
    // gap passes.
    if (!sequences->empty() && sequence <= sequences->back()) {
      *problem =
          "piece " + std::to_string(sequence) + " after " + std::to_string(sequences->back());
      return false;
    }
    sequences->push_back(sequence);
  }
  return true;
}

bool WriteAllTo(HANDLE handle, const std::string& data) {
  size_t at = 0;
  // A write may take only part of the data, so the loop goes on from what was accepted. Success
  // with zero bytes counts as failure, or the loop might never end.
  while (at < data.size()) {
    DWORD written = 0;
    if (!WriteFile(handle, data.data() + at, static_cast<DWORD>(data.size() - at), &written,
                   nullptr) ||
        written == 0) {
      return false;
    }
    at += written;
  }
  return true;
}

uint32_t RunIntoCapture(const std::vector<std::string>& argv, HANDLE output, HANDLE error,
                        unsigned timeoutMs) {
  std::string commandLine = BuildWindowsCommandLine(argv);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION process = {};
  // Handle inheritance is on, and both output handles must be inheritable for the child to use
  // them. argv needs at least one element, the program's path.
  if (!CreateProcessA(argv[0].c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return 0xFFFFFFFF;
  }
  CloseHandle(process.hThread);
  DWORD code = 0xFFFFFFFF;
  if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 0xFFFFFFFF);
    // Termination is asynchronous, so this gives the process up to five seconds to be gone before
    // returning. The code keeps its initial 0xFFFFFFFF.
    WaitForSingleObject(process.hProcess, 5000);
  } else if (!GetExitCodeProcess(process.hProcess, &code)) {
    code = 0xFFFFFFFF;
  }
  CloseHandle(process.hProcess);
  return code;
}

bool SetDaysOld(const std::string& path, double daysAgo) {
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // File times count 100-nanosecond ticks, 864000000000 to a day; half a day takes off
  // 432000000000.
  ticks -= static_cast<uint64_t>(daysAgo * 864000000000.0);
  FILETIME then = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  // The two null arguments leave the creation and last-access times as they are.
  bool set = SetFileTime(file, nullptr, nullptr, &then) != FALSE;
  CloseHandle(file);
  return set;
}
