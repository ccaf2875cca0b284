// The launcher's command line: which command to run and what to remember for the VM
// launcher (the no-hang-up flag and the start event's name).
#ifndef ZANDREL_LAUNCHER_CONTROL_COMMAND_LINE_H_
#define ZANDREL_LAUNCHER_CONTROL_COMMAND_LINE_H_

#include <optional>
#include <string>

enum class Command { kNone = 0, kStart = 1, kStop = 2, kRestart = 3, kStatus = 4, kUsage = 5 };

struct CommandLine {
  Command command = Command::kNone;
  // 1 plus the number of counted keywords; the base of the argument count that the start
  // sequence hands to the VM launcher.
  int count = 1;
  bool noHangup = false;  // "nohup" was given
  // The start event's name ("ntservice NAME"), kept whole however long: a shortened name
  // would name another event. Unset when not given.
  std::optional<std::string> startEventName;
};

// Walks argv[1..argc-1], stopping at a null entry.
CommandLine ParseCommandLine(int argc, char** argv);

// Writes the two-line usage text to standard output.
void PrintCommandUsage();

// Drive and directory of |executablePath| without one trailing separator
// ("C:\srv\bin\zandrel.exe" gives "C:\srv\bin").
std::string DirectoryOfPath(const std::string& executablePath);

// The launcher directory of the running executable; false when the executable's own path
// cannot be had or is 260 characters or longer.
bool GetLauncherDirectory(std::string* directory);

#endif  // ZANDREL_LAUNCHER_CONTROL_COMMAND_LINE_H_
