// Feeds arbitrary argument vectors (the input's pieces between NUL bytes) to the service
// wrapper's command-line parser: a command is only taken with an argument count it allows,
// every text of the result is one of the arguments and fits the globals, and the extra
// arguments of -console are the tail of the vector.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "service/main/command_line.h"
#include "testsupport/fuzzing/fuzz_input.h"

namespace {

// Null, or one of the arguments after the program and no longer than the globals hold.
bool IsArgumentThatFits(const char* text, int argc, char** argv) {
  if (text == nullptr) return true;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == text) return std::strlen(text) <= static_cast<size_t>(kLongestName);
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ArgumentVector arguments("zandrelsvc.exe",
                                    std::string(reinterpret_cast<const char*>(data), size));
  int argc = arguments.count();
  char** argv = arguments.vector();
  ParsedCommandLine parsed = ParseCommandLine(argc, argv);
  if (parsed.command == ServiceCommand::kTooLong) {
    if (parsed.tooLongWhat == nullptr) __builtin_trap();
    return 0;
  }
  if (parsed.command != ServiceCommand::kUsage) {
    if (!ArgumentCountFits(parsed.command, argc)) __builtin_trap();
    if (argc > 1 && MatchCommandWord(argv[1]) != parsed.command) __builtin_trap();
  }
  for (const char* text : {parsed.service, parsed.install.serviceName, parsed.install.displayName,
                           parsed.install.serviceDescription}) {
    if (!IsArgumentThatFits(text, argc, argv)) __builtin_trap();
  }
  if (parsed.value != nullptr && parsed.value != argv[2]) __builtin_trap();
  if (parsed.extraArguments != nullptr && parsed.extraArguments + parsed.extraCount != argv + argc)
    __builtin_trap();
  return 0;
}
