#include "launcher/vm/debug_trace.h"

#include <cstdarg>
#include <cstdlib>

#include "launcher/platform/platform.h"

bool ReadLauncherDebugSwitch() { return std::getenv("_JAVA_LAUNCHER_DEBUG") != nullptr; }

void TraceLine(bool debug, std::FILE* stream, const char* format, ...) {
  if (!debug) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stream, format, arguments);
  va_end(arguments);
}

int64_t ReadTimerTicks() { return ReadPerformanceCounter(); }

long ElapsedMicrosAt(int64_t start, int64_t end, int64_t frequency) {
  if (frequency <= 0) return 0;
  int64_t micros = (end - start) * 1000000 / frequency;
  // The trace prints a 32-bit long, as on the launcher's home platform.
  return static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(micros)));
}

long ElapsedMicros(int64_t start, int64_t end) {
  // Queried once: the frequency is fixed at boot.
  static const int64_t frequency = ReadPerformanceFrequency();
  return ElapsedMicrosAt(start, end, frequency);
}
