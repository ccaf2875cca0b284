// Feeds arbitrary argument vectors (the input's pieces between NUL bytes) to the launcher's
// command-line parser: the count stays within the vector, and the start event's name is
// one of the arguments, whole. Every argument also goes through the directory splitter.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/control/command_line.h"
#include "testsupport/fuzzing/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ArgumentVector arguments("zandrel.exe",
                                    std::string(reinterpret_cast<const char*>(data), size));
  CommandLine line = ParseCommandLine(arguments.count(), arguments.vector());
  if (line.count < 1 || line.count > arguments.count()) __builtin_trap();
  if (line.startEventName) {
    bool found = false;
    for (int i = 1; i < arguments.count(); ++i) {
      found = found || arguments.vector()[i] == *line.startEventName;
    }
    if (!found || line.command == Command::kNone) __builtin_trap();
  }
  for (int i = 0; i < arguments.count(); ++i) {
    std::string path = arguments.vector()[i];
    std::string directory = DirectoryOfPath(path);
    if (path.compare(0, directory.size(), directory) != 0) __builtin_trap();
  }
  return 0;
}
