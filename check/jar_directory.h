// The entry names of a jar (a zip file), read from its central directory alone: the file
// is never extracted and no entry's data is read. Every size, count and offset the file
// gives is checked against the file and against the limits below before it is used, so
// any bytes are safe. Pure but for the reads, which come in as a function.
#ifndef ZANDREL_CHECK_JAR_DIRECTORY_H_
#define ZANDREL_CHECK_JAR_DIRECTORY_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The end record lies in the last 22 bytes plus at most a 65535-byte comment.
constexpr size_t kJarTailSize = 22 + 65535;
// A central directory larger than this is not read: a jar of a million classes has one
// of about 100 MB.
constexpr uint64_t kLargestJarDirectory = 256u << 20;
// A zip64 count above this is refused (the format's 16-bit count, times a thousand); the
// directory is read by its size and signatures, whatever its end record counts.
constexpr uint64_t kMostJarEntries = 65535ull * 1000;

// Reads |length| bytes at |offset| of the file into |bytes|; false when it cannot.
using JarBytesReader = std::function<bool(uint64_t offset, size_t length, std::string* bytes)>;

// The entry names of the jar of |fileSize| bytes, in the order of its central directory
// (a directory entry ends with "/"). Empty when it is a jar; otherwise why not, in a few
// words ("not a jar or zip file (no end record)", "a truncated central directory", ...),
// with |names| empty. A zip64 end record is followed; a comment is passed over; bytes
// before the archive (a stub) are allowed, as the Java runtime allows them. The entries are
// the directory's, walked to its recorded size; an end record without zip64 need only agree
// in the low 16 bits of its count (or hold all ones), as writers of larger jars leave it.
std::string ReadJarEntryNames(uint64_t fileSize, const JarBytesReader& read,
                              std::vector<std::string>* names);

// The same over a whole file in memory.
std::string ReadJarEntryNames(const std::string& file, std::vector<std::string>* names);

// The entry name of a class file ("com.quorbel.kvd.ZandrelServer" gives
// "com/quorbel/kvd/ZandrelServer.class").
std::string ClassEntryName(const std::string& className);

#endif  // ZANDREL_CHECK_JAR_DIRECTORY_H_
