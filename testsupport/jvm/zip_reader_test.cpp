/*
 * Runs the reader on built jars and on damaged copies of them. Stored and deflated entries must
 * come out alike, a missing name must be told apart from an unreadable archive, and the checksum
 * must match known values. Two helpers load a built file and extract one entry from it.
 */
#include "testsupport/jvm/zip_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "testsupport/fixtures/paths.h"

namespace {

// The jars come from the JDK's jar tool at build time (see CMakeLists.txt).
std::string ReadBuilt(const std::string& relative) {
  // Binary mode keeps the CR LF pairs and compressed bytes unchanged. A file that cannot be opened
  // yields an empty string.
  std::ifstream in(BinaryDirectory() + "\\testjvm\\" + relative, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

std::string Entry(const std::string& jar, const std::string& name) {
  std::string contents, error;
  // A failed expectation does not end the test, so the caller still gets whatever contents holds.
  EXPECT_EQ(ZipStatus::kOk, ReadZipEntry(ReadBuilt("jars\\" + jar), name, &contents, &error))
      << jar << " " << name << ": " << error;
  return contents;
}

TEST(ZipReaderTest, StoredAndCompressedJarsHoldTheSameManifest) {
  std::string stored = Entry("stored.jar", "META-INF/MANIFEST.MF");
  EXPECT_EQ(0u, stored.find("Manifest-Version: 1.0\r\n")) << stored;
  EXPECT_NE(std::string::npos, stored.find("Main-Class: com.quorbel.kvd.ZandrelServer\r\n"));
  EXPECT_EQ(stored, Entry("compressed.jar", "META-INF/MANIFEST.MF"));
  EXPECT_EQ("A payload file for the test jars.\n", Entry("compressed.jar", "payload.txt"));
}

TEST(ZipReaderTest, LargeDeflatedEntryMatchesItsSource) {
  std::string dll = ReadBuilt("jvm.dll");
  // Stops here if the source is missing or tiny, as two empty strings would compare equal below.
  ASSERT_GT(dll.size(), 100000u);
  std::string entry = Entry("compressed.jar", "jvm.dll");
  EXPECT_EQ(dll.size(), entry.size());
  // Compared as a bool so that a mismatch does not print the binary data.
  EXPECT_TRUE(dll == entry);
}

TEST(ZipReaderTest, MissingEntryAndBadArchives) {
  std::string contents, error;
  EXPECT_EQ(ZipStatus::kNotFound,
            ReadZipEntry(ReadBuilt("jars\\no_manifest.jar"), "META-INF/MANIFEST.MF", &contents,
                         &error));
  EXPECT_EQ(ZipStatus::kNotFound,
            ReadZipEntry(ReadBuilt("jars\\stored.jar"), "meta-inf/manifest.mf", &contents,
                         &error));
  EXPECT_EQ(ZipStatus::kBadArchive,
            ReadZipEntry(ReadBuilt("jars\\not_a_zip.jar"), "x", &contents, &error));
  EXPECT_EQ("zip END header not found", error);
  EXPECT_EQ(ZipStatus::kBadArchive, ReadZipEntry("", "x", &contents, &error));

  // A flipped byte inside the stored manifest fails the CRC check.
  std::string jar = ReadBuilt("jars\\stored.jar");
  size_t at = jar.find("Main-Class");
  ASSERT_NE(std::string::npos, at);
  // The text can be found and changed in place only because the entry is stored; all sizes stay
  // the same, leaving the CRC to notice.
  jar[at] = 'm';
  EXPECT_EQ(ZipStatus::kBadArchive, ReadZipEntry(jar, "META-INF/MANIFEST.MF", &contents, &error));
  EXPECT_EQ("invalid entry CRC", error);

  // Cut short: the end record is gone.
  jar = ReadBuilt("jars\\compressed.jar");
  EXPECT_EQ(ZipStatus::kBadArchive,
            ReadZipEntry(jar.substr(0, jar.size() - 10), "payload.txt", &contents, &error));
}

TEST(ZipReaderTest, Crc32OfKnownText) {
  EXPECT_EQ(0xCBF43926u, Crc32("123456789"));
  EXPECT_EQ(0u, Crc32(""));
}

}  // namespace
