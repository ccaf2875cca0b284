/*
 * Gathers CPU time from two sources and reduces both to seconds. The process's own is the sum of
 * two FILETIME durations. For Wine's server, WineServerCpuSeconds reads the stat text and
 * StatCpuTicks parses the ticks out of it.
 */
#include "bench/common/process_cpu.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

double FileTimeSeconds(const FILETIME& time) {
  ULARGE_INTEGER value;
  // FILETIME counts 100 ns units in two 32-bit halves, so 25,000,000 is 2.5 s.
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return static_cast<double>(value.QuadPart) / 1e7;
}

// The value of |name| as a positive number; 0 when unset or not one.
unsigned long EnvironmentNumber(const char* name) {
  char text[32];
  DWORD length = GetEnvironmentVariableA(name, text, sizeof text);
  // A length of the buffer's size or more means the value did not fit.
  if (length == 0 || length >= sizeof text) return 0;
  return strtoul(text, nullptr, 10);
}

}  // namespace

double OwnCpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  return FileTimeSeconds(kernel) + FileTimeSeconds(user);
}

long long StatCpuTicks(const std::string& stat) {
  // Searches from the end because the name may itself contain a parenthesis.
  size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return -1;
  std::istringstream fields(stat.substr(nameEnd + 1));
  // After the name: state (field 3) ... utime (14), stime (15).
  std::string field;
  // |system| stays -1 if the text ends before field 15, so utime alone is not returned as the sum.
  long long user = -1, system = -1;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) user = strtoll(field.c_str(), nullptr, 10);
    if (number == 15) system = strtoll(field.c_str(), nullptr, 10);
  }
  return user < 0 || system < 0 ? -1 : user + system;
}

double WineServerCpuSeconds() {
  unsigned long pid = EnvironmentNumber("ZANDREL_BENCH_WINESERVER_PID");
  if (pid == 0) return -1;
  unsigned long ticks = EnvironmentNumber("ZANDREL_BENCH_CLOCK_TICKS");
  char path[64];
  snprintf(path, sizeof path, "Z:\\proc\\%lu\\stat", pid);
  FILE* file = fopen(path, "rb");
  if (file == nullptr) return -1;
  char text[1024];
  size_t got = fread(text, 1, sizeof text - 1, file);
  fclose(file);
  long long used = StatCpuTicks(std::string(text, got));
  // 250 ticks at 100 a second give 2.5 s; an unset rate arrives as 0.
  return used < 0 ? -1 : static_cast<double>(used) / static_cast<double>(ticks ? ticks : 100);
}
