// Moments of a start, for the launcher benchmark: when the environment variable
// ZANDREL_TEST_JVM_CLOCK names a file, the test runtime notes the high-resolution counter
// as a VM is asked for, as it is handed back and as the server's main is entered, and
// writes them there (one "<what> <ticks>" line each) when main is entered. The counter
// is the system's, so the benchmark compares them with its own readings.
#ifndef ZANDREL_TESTSUPPORT_JVM_START_CLOCK_H_
#define ZANDREL_TESTSUPPORT_JVM_START_CLOCK_H_

// Notes the counter now under |what| (a literal); at most a few are kept.
void MarkStartClock(const char* what);

// Writes what was noted, with |what| noted last; nothing when the variable is unset.
void WriteStartClock(const char* what);

#endif  // ZANDREL_TESTSUPPORT_JVM_START_CLOCK_H_
