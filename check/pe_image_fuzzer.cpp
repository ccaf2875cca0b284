// Feeds arbitrary bytes to the PE reader as a jvm.dll: it never reads past the end (the
// sanitizers see to that), never takes more than its steps, and lists no more imports
// than its bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check/pe_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  unsigned long steps = 0;
  std::string problem = PeImageProblem(bytes, "JNI_CreateJavaVM", &steps);
  if (steps > kMostPeSteps + 1) __builtin_trap();
  std::vector<std::string> imports = PeImageImports(bytes, &problem, &steps);
  if (steps > kMostPeSteps + 1 || imports.size() > kMostPeImports) __builtin_trap();
  if (!problem.empty() && !imports.empty()) __builtin_trap();
  return 0;
}
