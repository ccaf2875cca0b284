// The two command lines with which the service wrapper runs the launcher, and the names
// they are built from. Pure: the registry text and the arguments come in, text goes out,
// so every rule is table-tested natively.
//
// Start: "<file> " + plain Parameters tokens + extra arguments (each with a blank) +
//        "-nohup -ntservice \"<event>\" -startByNTService "
// Stop:  "<file> " + plain Parameters tokens + "-nohup -stop " + " <key> <value>" for every
//        "-username"/"-password" pair of Parameters.
#ifndef ZANDREL_RULES_LAUNCHER_COMMAND_LINE_H_
#define ZANDREL_RULES_LAUNCHER_COMMAND_LINE_H_

#include <cstddef>

// Room for a command line: 4196 characters and the terminator.
constexpr size_t kCommandLineSize = 4197;
// Room for the "-username"/"-password" pairs of a stop line: 259 characters.
constexpr size_t kStopArgumentsSize = 260;
// The registry is asked for at most this many bytes of "Parameters".
constexpr size_t kParametersSize = 4196;
// Written in the console's copy of a stop line in place of each "-password" value; fixed,
// so that the echo does not tell the password's length either.
extern const char kPasswordMask[];

struct LauncherCommandLineInput {
  bool start = true;                   // start line, else stop line
  const char* fileName = "";           // the launcher's file name, e.g. "zandrel.exe"
  const char* parameters = nullptr;    // the "Parameters" text; null: none
  int extraCount = 0;                  // extra arguments, start line only
  const char* const* extraArguments = nullptr;
  const char* eventName = "";          // the start event's name, start line only
  bool maskPasswords = false;          // the console's copy: "-password" values masked
};

enum class CommandLineStatus {
  kBuilt,
  kTooLong,              // the line would not fit |size|: nothing is cut, nothing is run
  kStopArgumentsTooLong  // the pairs would not fit kStopArgumentsSize
};

// Builds the line into |buffer| of |size| bytes (kCommandLineSize for the real one). On
// anything but kBuilt the buffer holds an empty text.
CommandLineStatus BuildLauncherCommandLine(const LauncherCommandLineInput& input, char* buffer,
                                           size_t size);

// The base name of |modulePath| (no directory, no extension) cut at its first "svc"
// (case-sensitive): "C:\srv\bin\zandrelsvc.exe" gives "zandrel". False when it does not
// fit |size|.
bool LauncherBaseNameOf(const char* modulePath, char* buffer, size_t size);

// |baseName| followed by the extension of |modulePath|: "zandrel.exe".
bool LauncherFileNameOf(const char* modulePath, const char* baseName, char* buffer, size_t size);

// Drive and directory of |modulePath| without a trailing backslash: "C:\srv\bin".
bool LauncherDirectoryOf(const char* modulePath, char* buffer, size_t size);

#endif  // ZANDREL_RULES_LAUNCHER_COMMAND_LINE_H_
