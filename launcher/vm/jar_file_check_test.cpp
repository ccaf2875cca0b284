/*
 * Tests the end record search on bytes built in memory, then the error lines on real files in a
 * scratch directory.
 */
#include "launcher/vm/jar_file_check.h"

#include <gtest/gtest.h>

#include <string>

#include "launcher/vm/vm_test_support.h"

namespace {

TEST(JarFileCheckTest, AnArchiveEndsWithItsDirectoryRecord) {
  std::string record("PK\x05\x06", 4);
  // Four signature bytes and 18 more make the 22-byte minimum, so cutting one byte off must fail.
  record += std::string(18, '\0');
  const struct {
    std::string bytes;
    bool archive;
  } kCases[] = {
      {record, true},
      {"local entries" + record, true},
      {"entries" + record + "a comment", true},
      {record.substr(0, 21), false},
      {"garbage\n", false},
      {"", false},
      {record + std::string(70000, 'c'), false},
  };
  // The size identifies a failing case, as the bytes hold nulls and can be very long.
  for (const auto& c : kCases)
    EXPECT_EQ(EndsWithZipDirectory(c.bytes), c.archive) << c.bytes.size();
}

TEST(JarFileCheckTest, MissingAndBrokenJarsGetJavasLines) {
  vmtest::ScratchDirectory dir;
  dir.Write("bad.jar", "garbage\n");
  // Writing a file below it makes dir.jar a directory: it exists but cannot be read as a file,
  // hence corrupt and not inaccessible.
  dir.Write("dir.jar/inside", "");
  std::string missing = dir.path() + "/missing.jar";
  EXPECT_EQ(CheckJarFile(missing), "Error: Unable to access jarfile " + missing + "\n");
  EXPECT_EQ(CheckJarFile(dir.path() + "/bad.jar"),
            "Error: Invalid or corrupt jarfile " + dir.path() + "/bad.jar\n");
  EXPECT_EQ(CheckJarFile(dir.path() + "/dir.jar"),
            "Error: Invalid or corrupt jarfile " + dir.path() + "/dir.jar\n");
}

}  // namespace
