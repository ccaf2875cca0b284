// A stand-in for the launcher in the service wrapper's tests. Copied into an
// installation's bin directory under the launcher's name, it writes down how it was
// started and then plays a launcher just well enough for the wrapper:
//
//   recorded-launches.txt (beside the executable) gets, per run, the lines
//     launch <process id>
//     cmdline <the command line as the process received it>
//     cwd <the current directory>
//   A start line (one with -ntservice <event>) sets that event, writes "recording
//   launcher started" to standard output and "recording launcher stderr" to standard
//   error, then waits until the file stop-requested appears beside the executable,
//   removes it and ends with exit code 0.
//   A stop line (one with -stop) creates stop-requested and ends with exit code 0.
//   Anything else ends with exit code 0 at once.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "testsupport/stand_in/stand_in_files.h"

namespace {

void Record(const std::string& directory) {
  char cwd[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof cwd, cwd);
  AppendToFile(directory + "\\recorded-launches.txt",
         "launch " + std::to_string(GetCurrentProcessId()) + "\ncmdline " + GetCommandLineA() +
             "\ncwd " + cwd + "\n");
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int RunStart(const std::string& directory, const char* eventName) {
  HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, eventName);
  if (event != nullptr) {
    SetEvent(event);
    CloseHandle(event);
  }
  printf("recording launcher started\n");
  fflush(stdout);
  fprintf(stderr, "recording launcher stderr\n");
  fflush(stderr);
  std::string stopFile = directory + "\\stop-requested";
  while (!FileExists(stopFile)) Sleep(50);
  DeleteFileA(stopFile.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string directory = DirectoryOf(OwnPath());
  Record(directory);
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-ntservice") == 0 && i + 1 < argc) return RunStart(directory, argv[i + 1]);
    if (strcmp(argv[i], "-stop") == 0) {
      AppendToFile(directory + "\\stop-requested", "stop\n");
      return 0;
    }
  }
  return 0;
}
