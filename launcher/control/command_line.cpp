/*
 * Turns argv into a CommandLine in one pass from left to right, and derives the launcher's
 * directory from the path of its executable. Command words overwrite one another, so the last one
 * wins, while the count grows with each counted word. DirectoryOfPath works on the text alone;
 * GetLauncherDirectory hands it the running executable's path.
 */
#include "launcher/control/command_line.h"

#include <cstdio>
#include <strings.h>

#include "launcher/platform/platform.h"

namespace {

bool IsKeyword(const char* argument, const char* word) {
  // Drops one dash at most: "-start" matches start, but "--start" is compared as "-start" and does
  // not.
  if (*argument == '-') ++argument;
  return strcasecmp(argument, word) == 0;
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  Command& command = line.command;
  int& count = line.count;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const char* argument = argv[i];
    if (IsKeyword(argument, "start")) {
      command = Command::kStart;
      ++count;
    } else if (IsKeyword(argument, "stop")) {
      command = Command::kStop;
      ++count;
    } else if (IsKeyword(argument, "restart")) {
      command = Command::kRestart;
      ++count;
    } else if (IsKeyword(argument, "status")) {
      command = Command::kStatus;
      ++count;
    } else if (IsKeyword(argument, "help") || IsKeyword(argument, "usage")) {
      // Not counted: "start help" gives kUsage with a count of 2.
      command = Command::kUsage;
    } else if (IsKeyword(argument, "console")) {
      ++count;
    } else if (IsKeyword(argument, "ntservice")) {
      // The next argument is the event's name, whatever it says.
      if (i + 1 < argc && argv[i + 1] != nullptr) line.startEventName = argv[++i];
      command = Command::kStart;
      ++count;
    } else if (IsKeyword(argument, "nohup")) {
      line.noHangup = true;
    }
  }
  return line;
}

void PrintCommandUsage() {
  std::printf("Usage : \n  ");
  std::printf("zandrel.exe");
  std::printf(" start|stop|status|restart [console]");
  std::printf("\n");
  std::fflush(stdout);
}

std::string DirectoryOfPath(const std::string& executablePath) {
  // With a drive prefix the result keeps at least those two characters: "D:zandrel.exe" gives
  // "D:", "zandrel.exe" gives "".
  size_t start = executablePath.size() >= 2 && executablePath[1] == ':' ? 2 : 0;
  size_t last = executablePath.find_last_of("\\/");
  if (last == std::string::npos || last < start) return executablePath.substr(0, start);
  // Keep a lone root separator ("C:\x.exe" gives "C:"; the caller adds "\..").
  return executablePath.substr(0, last);
}

bool GetLauncherDirectory(std::string* directory) {
  std::string path;
  if (!GetExecutablePath(&path)) return false;
  *directory = DirectoryOfPath(path);
  return true;
}
