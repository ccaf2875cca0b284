// User plus kernel time: of this process (the system's own count), and of Wine's server,
// read from the host's /proc through Wine's drive Z: when the benchmark is told the
// server's process id (ZANDREL_BENCH_WINESERVER_PID) and the host's clock ticks per
// second (ZANDREL_BENCH_CLOCK_TICKS, default 100).
#ifndef ZANDREL_BENCH_COMMON_PROCESS_CPU_H_
#define ZANDREL_BENCH_COMMON_PROCESS_CPU_H_

#include <string>

// Seconds of this process's user and kernel time so far.
double OwnCpuSeconds();

// Seconds of user and kernel time of Wine's server so far; negative when not known.
double WineServerCpuSeconds();

// User plus kernel time in clock ticks from the text of a /proc/<pid>/stat file (fields 14
// and 15, counted after the name in parentheses, which may hold blanks); -1 when the text
// is not such a line.
long long StatCpuTicks(const std::string& stat);

#endif  // ZANDREL_BENCH_COMMON_PROCESS_CPU_H_
