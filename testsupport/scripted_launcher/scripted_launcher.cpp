// A stand-in for the launcher in the tests of restarts and process containment. Copied
// into an installation's bin directory under the launcher's name, it plays each start as
// the file launcher-script.txt beside it says: line k for the k-th start (counted from 1),
// the last line for every later one. A line holds words, done in this order:
//   grandchild     start a copy of itself that lives for ten minutes, and so would
//                  outlive this process unless something ends it
//   start          set the start event (without it the start is never signalled)
//   exit-after MS  end MS milliseconds later, with exit code 0
//   until-stop     end with 0 once the file stop-requested appears (then removed)
//   linger MS      (before until-stop) take MS milliseconds to end once it appeared
//   code N         (before the word that ends it) end with exit code N instead of 0
//   ignore-stop    never end by itself
//   after-running  wait (up to two minutes) until the service manager shows the service
//                  (its start event's name less "-StartEvent") running
//   placement      record "placement <pid> <priority class> <affinity mask>" (decimal)
//                  in launches.txt, as the process reads them of itself
//   env            write its environment into environment.txt beside it, one NAME=value
//                  a line, as GetEnvironmentStrings gives it
//   interleave N   write N numbered lines, each with a write of its own, taking turns
//                  between standard output and standard error ("<i> out", "<i> err")
// A stop line (one with -stop) records itself, creates stop-requested and ends with 0.
//
// As a hook of the wrapper: "-hook NAME word..." records "hook NAME <pid>" in hooks.txt,
// then does its words: grandchild (as above, recorded as "hook-grandchild NAME <pid>"),
// say TEXT (a line on standard output), sleep MS, code N; it ends with "hook-end NAME <pid>".
//
// launches.txt beside it gets, as they happen:
//   start <process id> <milliseconds since 1601>   when a start line begins
//   grandchild <process id>                         the grandchild it started
//   end <process id> <milliseconds since 1601>      right before it ends by itself
//   stop <process id> <milliseconds since 1601>     when a stop line runs
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/scripted_launcher/system_clock_ms.h"
#include "testsupport/stand_in/stand_in_files.h"

namespace {

constexpr DWORD kGrandchildLifeMs = 600000;

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The script line for this start: the starts recorded so far pick it.
std::string ScriptLine(const std::string& directory) {
  size_t starts = 0;
  for (const std::string& line : ReadLines(directory + "\\launches.txt")) {
    if (line.rfind("start ", 0) == 0) ++starts;
  }
  std::vector<std::string> script = ReadLines(directory + "\\launcher-script.txt");
  if (script.empty()) return "";
  return starts < script.size() ? script[starts] : script.back();
}

DWORD StartGrandchild(const std::string& self) {
  std::string commandLine = "\"" + self + "\" -grandchild";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(self.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return 0;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return process.dwProcessId;
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteEnvironment(const std::string& directory) {
  std::string text;
  LPCH block = GetEnvironmentStringsA();
  for (const char* at = block; at != nullptr && *at != '\0'; at += strlen(at) + 1) {
    text += at;
    text += "\n";
  }
  if (block != nullptr) FreeEnvironmentStringsA(block);
  std::string path = directory + "\\environment.txt";
  DeleteFileA((path + ".tmp").c_str());
  AppendToFile(path + ".tmp", text);
  MoveFileA((path + ".tmp").c_str(), path.c_str());
}

void AwaitRunning(const char* eventName) {
  std::string service = eventName;
  size_t suffix = service.rfind("-StartEvent");
  if (suffix != std::string::npos) service.erase(suffix);
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) return;
  SC_HANDLE handle = OpenServiceA(manager, service.c_str(), SERVICE_QUERY_STATUS);
  for (int i = 0; handle != nullptr && i < 2400; ++i) {
    SERVICE_STATUS status = {};
    if (!QueryServiceStatus(handle, &status) || status.dwCurrentState == SERVICE_RUNNING) break;
    Sleep(50);
  }
  if (handle != nullptr) CloseServiceHandle(handle);
  CloseServiceHandle(manager);
}

void Interleave(unsigned long count) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  for (unsigned long i = 0; i < count; ++i) {
    bool toOut = i % 2 == 0;
    std::string line = std::to_string(i) + (toOut ? " out\n" : " err\n");
    DWORD written = 0;
    WriteFile(toOut ? out : err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
}

int End(const std::string& record, int exitCode) {
  AppendToFile(record,
         "end " + std::to_string(GetCurrentProcessId()) + " " + std::to_string(SystemClockMs()) + "\n");
  return exitCode;
}

int RunStart(const std::string& self, const char* eventName) {
  std::string directory = DirectoryOf(self);
  std::string record = directory + "\\launches.txt";
  std::string script = ScriptLine(directory);
  AppendToFile(record,
         "start " + std::to_string(GetCurrentProcessId()) + " " + std::to_string(SystemClockMs()) + "\n");
  std::istringstream words(script);
  unsigned long lingerMs = 0;
  int exitCode = 0;
  for (std::string word; words >> word;) {
    if (word == "grandchild") {
      AppendToFile(record, "grandchild " + std::to_string(StartGrandchild(self)) + "\n");
    } else if (word == "start") {
      HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, eventName);
      if (event != nullptr) {
        SetEvent(event);
        CloseHandle(event);
      }
    } else if (word == "exit-after") {
      unsigned long ms = 0;
      words >> ms;
      Sleep(ms);
      return End(record, exitCode);
    } else if (word == "code") {
      words >> exitCode;
    } else if (word == "linger") {
      words >> lingerMs;
    } else if (word == "until-stop") {
      std::string stopFile = directory + "\\stop-requested";
      while (!FileExists(stopFile)) Sleep(50);
      DeleteFileA(stopFile.c_str());
      Sleep(lingerMs);
      return End(record, exitCode);
    } else if (word == "placement") {
      DWORD_PTR mask = 0, system = 0;
      GetProcessAffinityMask(GetCurrentProcess(), &mask, &system);
      AppendToFile(record, "placement " + std::to_string(GetCurrentProcessId()) + " " +
                         std::to_string(GetPriorityClass(GetCurrentProcess())) + " " +
                         std::to_string(static_cast<unsigned long long>(mask)) + "\n");
    } else if (word == "after-running") {
      AwaitRunning(eventName);
    } else if (word == "env") {
      WriteEnvironment(directory);
    } else if (word == "interleave") {
      unsigned long count = 0;
      words >> count;
      Interleave(count);
    } else if (word == "ignore-stop") {
      Sleep(INFINITE);
    }
  }
  return End(record, exitCode);
}

int RunHook(const std::string& self, int argc, char** argv, int first) {
  std::string record = DirectoryOf(self) + "\\hooks.txt";
  std::string name = first < argc ? argv[first] : "?";
  std::string pid = std::to_string(GetCurrentProcessId());
  AppendToFile(record, "hook " + name + " " + pid + "\n");
  int exitCode = 0;
  for (int i = first + 1; i < argc; ++i) {
    std::string word = argv[i];
    std::string next = i + 1 < argc ? argv[i + 1] : "";
    if (word == "grandchild") {
      AppendToFile(record, "hook-grandchild " + name + " " + std::to_string(StartGrandchild(self)) + "\n");
    } else if (word == "say") {
      printf("%s\n", next.c_str());
      fflush(stdout);
      ++i;
    } else if (word == "sleep") {
      Sleep(strtoul(next.c_str(), nullptr, 10));
      ++i;
    } else if (word == "code") {
      exitCode = atoi(next.c_str());
      ++i;
    }
  }
  AppendToFile(record, "hook-end " + name + " " + pid + "\n");
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  std::string self = OwnPath();
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-hook") == 0) return RunHook(self, argc, argv, i + 1);
    if (strcmp(argv[i], "-grandchild") == 0) {
      Sleep(kGrandchildLifeMs);
      return 0;
    }
    if (strcmp(argv[i], "-ntservice") == 0 && i + 1 < argc) return RunStart(self, argv[i + 1]);
    if (strcmp(argv[i], "-stop") == 0) {
      AppendToFile(DirectoryOf(self) + "\\launches.txt",
                   "stop " + std::to_string(GetCurrentProcessId()) + " " +
                       std::to_string(SystemClockMs()) + "\n");
      AppendToFile(DirectoryOf(self) + "\\stop-requested", "stop\n");
      return 0;
    }
  }
  return 0;
}
