// The record of what the test runtime was asked to do, for tests to read: when the
// environment variable ZANDREL_TEST_JVM_RECORD names a file, each line is appended to it
// and flushed at once (the process may end at any moment).
#ifndef ZANDREL_TESTSUPPORT_JVM_RECORD_FILE_H_
#define ZANDREL_TESTSUPPORT_JVM_RECORD_FILE_H_

#include <string>

// Appends |line| and a line end; does nothing when the variable is unset or empty.
// Safe from any thread.
void RecordLine(const std::string& line);

#endif  // ZANDREL_TESTSUPPORT_JVM_RECORD_FILE_H_
