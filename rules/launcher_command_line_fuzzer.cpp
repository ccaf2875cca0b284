// Feeds arbitrary "Parameters" texts and extra arguments to the launcher command-line
// builder, with buffers of every size: a line is either built whole inside its buffer or
// refused, and the masked stop line is never longer than the pairs allow. Built with
// -DZANDREL_FUZZ=ON and clang (libFuzzer).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rules/launcher_command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t bufferSize = data[0] % 64 == 0 ? kCommandLineSize : data[0];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string parameters = text.substr(0, text.find('\0'));
  std::vector<std::string> extras;
  for (size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at + 1)) {
    extras.push_back(text.substr(at + 1, text.find('\0', at + 1) - at - 1));
  }
  std::vector<const char*> extraPointers;
  for (const std::string& extra : extras) extraPointers.push_back(extra.c_str());
  std::vector<char> buffer(bufferSize + 8, '\x7f');
  for (int variant = 0; variant < 3; ++variant) {
    LauncherCommandLineInput input;
    input.start = variant == 0;
    input.maskPasswords = variant == 2;
    input.fileName = "zandrel.exe";
    input.parameters = parameters.c_str();
    input.extraCount = static_cast<int>(extraPointers.size());
    input.extraArguments = extraPointers.data();
    input.eventName = "Svc-StartEvent";
    CommandLineStatus status = BuildLauncherCommandLine(input, buffer.data(), bufferSize);
    size_t length = strnlen(buffer.data(), bufferSize + 8);
    if (length >= bufferSize) __builtin_trap();
    if (status != CommandLineStatus::kBuilt && length != 0) __builtin_trap();
    for (size_t i = bufferSize; i < buffer.size(); ++i) {
      if (buffer[i] != '\x7f') __builtin_trap();
    }
  }
  return 0;
}
