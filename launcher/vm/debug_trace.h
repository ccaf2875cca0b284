// Trace switch and timer of the embedded VM launcher. Trace lines are printed only when
// the environment asked for them; the timer measures the start-up steps they report.
#ifndef ZANDREL_LAUNCHER_VM_DEBUG_TRACE_H_
#define ZANDREL_LAUNCHER_VM_DEBUG_TRACE_H_

#include <cstdint>
#include <cstdio>

// True when _JAVA_LAUNCHER_DEBUG exists (any value, also empty). JavaLauncherMain reads
// it once, into the run's LaunchHost.
bool ReadLauncherDebugSwitch();

// printf to |stream|, only when |debug| (the run's trace switch) is set.
__attribute__((format(printf, 3, 4))) void TraceLine(bool debug, std::FILE* stream,
                                                     const char* format, ...);

// The high-resolution counter, or 0 when the machine has none.
int64_t ReadTimerTicks();

// Microseconds from |start| to |end| (ticks of ReadTimerTicks), cut to 32 bits as the
// trace lines print it; 0 without a counter.
long ElapsedMicros(int64_t start, int64_t end);

// The same from a frequency the caller supplies; pure, for tests.
long ElapsedMicrosAt(int64_t start, int64_t end, int64_t frequency);

#endif  // ZANDREL_LAUNCHER_VM_DEBUG_TRACE_H_
