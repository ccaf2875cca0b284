// Helpers for the output capture's tests: the marked output pattern the writers produce,
// reading a log with its rotated files, and checking what arrived against what was
// written.
#ifndef ZANDREL_TESTS_SERVICE_CAPTURE_CAPTURE_TEST_SUPPORT_H_
#define ZANDREL_TESTS_SERVICE_CAPTURE_CAPTURE_TEST_SUPPORT_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/fixtures/gzip_text.h"

// |total| bytes of the test runtime's pattern in pieces of |chunk| bytes, the last one
// shorter, as one stream carries it.
std::string OutputPattern(uint64_t total, uint64_t chunk);

// The whole text of a file; "" when it cannot be read.
std::string ReadWholeFile(const std::string& path);
// The size of a file, -1 when it is missing.
long long FileSizeOf(const std::string& path);
bool FileExists(const std::string& path);
// Polls until |path| holds at least |size| bytes; false after |timeoutMs|.
bool WaitForFileSize(const std::string& path, long long size, unsigned timeoutMs);

// A log with its rotated files, oldest first: <stem>1.log, <stem>2.log, ... as long as
// they exist, then <stem>.log. |stemPath| is the log's path without ".log".
struct LogSeries {
  std::vector<long long> sizes;  // per file, in the order read; the live log last
  std::string text;              // everything, in that order
};
LogSeries ReadLogSeries(const std::string& stemPath);
// The bytes in those files together.
long long LogSeriesSize(const std::string& stemPath);

// A log whose rotated files may be compressed: for each number from 1 on, <stem>N.log.gz
// (decompressed) or else <stem>N.log, as long as one is there, then the live log.
struct CompressedSeries {
  std::vector<std::string> compressed;  // the .gz files read, in order
  size_t uncompressed = 0;              // rotated files read as they are
  size_t broken = 0;                    // .gz files that are no whole gzip stream
  std::string text;
};
CompressedSeries ReadCompressedSeries(const std::string& stemPath);
// The same for a ring that has wrapped: the numbers from |oldest| to |limit|, then from 1
// to |oldest| - 1, each one's .gz or else its .log, then the live log; a number with
// neither is passed over.
CompressedSeries ReadCompressedRing(const std::string& stemPath, unsigned oldest, unsigned limit);

// The lines of the pattern (pieces of |lineSize| bytes, the last of |total| bytes maybe
// shorter, each ending in its line end) that |text| holds from its first whole line on.
struct PatternLines {
  uint64_t found = 0;     // whole lines, each as the pattern has it
  uint64_t first = 0;     // the sequence of the first
  uint64_t last = 0;      // and of the last
  uint64_t missing = 0;   // lines between the first and the last that are not there
  uint64_t disorder = 0;  // lines that came after a later one, or not as written
};
PatternLines CountPatternLines(const std::string& text, uint64_t lineSize, uint64_t total);

// Checks that |text| is a run of whole pieces of |pieceSize| bytes of the pattern with
// rising sequence numbers (whole pieces may be missing). Fills |sequences|; false with
// |problem| set when anything else is there.
bool ParsePieces(const std::string& text, uint64_t pieceSize, std::vector<uint64_t>* sequences,
                 std::string* problem);

// The Linux path of a Windows path, through Wine's own translation; "" when there is none.
std::string UnixPath(const std::string& windowsPath);

// Sets the last-write time of |path| to |daysAgo| days before now; false when it cannot.
bool SetDaysOld(const std::string& path, double daysAgo);

// Writes all of |data| to |handle|.
bool WriteAllTo(HANDLE handle, const std::string& data);

// Runs |argv| with the capture's write ends as its standard output and error
// (STARTF_USESTDHANDLES), waits up to |timeoutMs| and returns its exit code; 0xFFFFFFFF
// when it could not be started or had to be killed.
uint32_t RunIntoCapture(const std::vector<std::string>& argv, HANDLE output, HANDLE error,
                        unsigned timeoutMs);

#endif  // ZANDREL_TESTS_SERVICE_CAPTURE_CAPTURE_TEST_SUPPORT_H_
