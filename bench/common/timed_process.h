// Runs a program and notes, on the system's high-resolution counter, when it was created,
// when it ended and when its output ended, each taken as the wait on its own handle
// returns: the process handle for the end, the pipe's last read for the output. So a
// figure resolves to the counter, not to a polling interval.
#ifndef ZANDREL_BENCH_COMMON_TIMED_PROCESS_H_
#define ZANDREL_BENCH_COMMON_TIMED_PROCESS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct TimedRun {
  bool finished = false;  // started, ended and its output closed within the patience
  uint32_t exitCode = 0;
  int64_t createdTicks = 0;    // read just before the process was created
  int64_t endedTicks = 0;      // its handle signalled
  int64_t outputEndTicks = 0;  // its standard output and error (one pipe) closed
  std::string output;
};

// Runs |argv| with standard input from NUL and standard output and error into one pipe
// drained by a thread, with |environment| set for it on top of this process's own. With
// |whileRunning|, calls it with the process's handle once the process is created, before
// the wait for its end.
using Environment = std::vector<std::pair<std::string, std::string>>;
TimedRun RunTimed(const std::vector<std::string>& argv, const Environment& environment = {},
                  const std::function<void(void* process)>& whileRunning = nullptr);

int64_t CounterTicks();
double MillisecondsBetween(int64_t from, int64_t to);

#endif  // ZANDREL_BENCH_COMMON_TIMED_PROCESS_H_
