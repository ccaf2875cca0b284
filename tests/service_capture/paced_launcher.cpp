// A stand-in for the launcher in the output capture's fault tests, copied into an
// installation's bin directory as zandrel.exe. The test paces it through files beside it,
// so that each fault falls between two pieces of output:
//   A start line (one with -ntservice <event>) sets that event, then writes pieces of the
//   test runtime's pattern (1000 bytes each, sequence from 0 per stream) until it has
//   written as many to standard output as paced-out.txt says and to standard error as
//   paced-err.txt says, looking every few milliseconds. It ends with exit code 0 once
//   stop-requested appears (and removes it).
//   A stop line (one with -stop) creates stop-requested and ends with exit code 0.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "testsupport/jvm/vm_options.h"

namespace {

constexpr uint64_t kPieceSize = 1000;

std::string OwnDirectory() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path) return ".";
  std::string text(path, length);
  size_t slash = text.find_last_of("\\/");
  return slash == std::string::npos ? "." : text.substr(0, slash);
}

uint64_t ReadCount(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return strtoull(text.str().c_str(), nullptr, 10);
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteUpTo(HANDLE handle, uint64_t target, uint64_t* written) {
  while (*written < target) {
    std::string piece = MakeOutputChunk((*written)++, kPieceSize);
    DWORD done = 0;
    WriteFile(handle, piece.data(), static_cast<DWORD>(piece.size()), &done, nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string directory = OwnDirectory();
  std::string stopFile = directory + "\\stop-requested";
  const char* eventName = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-stop") == 0) {
      std::ofstream(stopFile) << "stop\n";
      return 0;
    }
    if (strcmp(argv[i], "-ntservice") == 0 && i + 1 < argc) eventName = argv[i + 1];
  }
  if (eventName == nullptr) return 0;
  HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, eventName);
  if (event != nullptr) {
    SetEvent(event);
    CloseHandle(event);
  }
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  uint64_t writtenOut = 0;
  uint64_t writtenErr = 0;
  while (!Exists(stopFile)) {
    WriteUpTo(out, ReadCount(directory + "\\paced-out.txt"), &writtenOut);
    WriteUpTo(err, ReadCount(directory + "\\paced-err.txt"), &writtenErr);
    Sleep(3);
  }
  DeleteFileA(stopFile.c_str());
  return 0;
}
