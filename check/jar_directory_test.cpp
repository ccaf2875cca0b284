/*
 * Builds small jars in memory, damages chosen fields or bytes of them, and checks both the names
 * ReadJarEntryNames gives and the exact words of its problem. The table tests use the overload
 * that takes a whole file. The bounded-read test passes its own reader instead, which notes what
 * is asked for, so a file of a terabyte needs no such memory. WithEndField patches a finished zip
 * and must get the layout the zip was written with, since the end record is located from it.
 */
#include "check/jar_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testsupport/fixtures/zip_writer.h"

namespace {

const char kClass[] = "com/quorbel/kvd/ZandrelServer.class";

// Three entries, one of them a directory; the cases that write a wrong count below rely on there
// being three.
const std::vector<ZipEntry> kServerJar = {
    {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n"},
    {"com/", ""},
    {kClass, "\xca\xfe\xba\xbe"},
};

// |zip| with the little-endian |value| of |width| bytes at |offset| from its end record.
std::string WithEndField(std::string zip, const ZipLayout& layout, size_t offset, uint64_t value,
                         int width) {
  // The offsets callers pass are those of the zip end record: 8 and 10 hold the entry counts, 12
  // the directory's size, 16 its offset, 20 the comment's length.
  size_t at = ZipEndRecordOffset(zip, layout) + offset;
  // Lowest byte first: 4465 is 0x1171, so two bytes become 0x71 and 0x11.
  for (int i = 0; i < width; ++i) zip[at + i] = static_cast<char>(value >> (8 * i) & 0xff);
  return zip;
}

TEST(JarDirectoryTest, ReadsTheNamesOfTheCentralDirectory) {
  ZipLayout plain;
  ZipLayout commented;
  // This signature lies behind the real record, so a search from the file's end meets it first and
  // has to pass it over.
  commented.comment = "built by hand; PK\x05\x06 inside the comment is no end record";
  ZipLayout zip64;
  zip64.zip64 = true;
  ZipLayout stub;
  stub.stub = std::string(300, 'M');
  ZipLayout zip64Stub = zip64;
  zip64Stub.stub = "MZ a stub before the archive";
  std::string good = MakeZip(kServerJar);
  std::vector<std::string> all = {"META-INF/MANIFEST.MF", "com/", kClass};
  // A count of 4 claims one entry more than the walk finds. The first 30 bytes of the good jar
  // plus its last 22, the whole end record as there is no comment, leave a recorded directory size
  // that no longer fits. The lone 22-byte record of all ones is called truncated although its size
  // is also above the 256 MB limit: the file's own size is checked first.
  struct Case {
    const char* name;
    std::string bytes;
    const char* problem;
    std::vector<std::string> names;
  } cases[] = {
      {"a jar with the class", good, "", all},
      {"a jar without it", MakeZip({{"com/other/Main.class", "x"}}), "", {"com/other/Main.class"}},
      {"a directory entry only", MakeZip({{"com/quorbel/", ""}}), "", {"com/quorbel/"}},
      {"no entries", MakeZip({}), "", {}},
      {"a comment", MakeZip(kServerJar, commented), "", all},
      {"a zip64 end record", MakeZip(kServerJar, zip64), "", all},
      {"a stub before the archive", MakeZip(kServerJar, stub), "", all},
      {"a zip64 end record behind a stub", MakeZip(kServerJar, zip64Stub), "", all},
      {"more entries than the directory holds", WithEndField(good, plain, 10, 4, 2),
       "a truncated central directory", {}},
      {"a directory larger than the file before it", WithEndField(good, plain, 12, 100000, 4),
       "a truncated central directory", {}},
      {"a directory cut short", good.substr(0, 30) + good.substr(good.size() - 22),
       "a truncated central directory", {}},
      {"an offset past the directory", WithEndField(good, plain, 16, 0x7fffffff, 4),
       "a damaged end record", {}},
      {"the end record cut off", good.substr(0, good.size() - 1),
       "not a jar or zip file (no end record)", {}},
      {"a comment length past the end", WithEndField(good, plain, 20, 5, 2),
       "not a jar or zip file (no end record)", {}},
      {"a zip64 locator without its record",
       [&] {
         std::string bytes = MakeZip(kServerJar, zip64);
         // The zip64 end record takes 56 bytes and its locator 20, both just before the end
         // record, so 76 bytes back is the first byte of the zip64 record's signature. The locator
         // itself stays whole.
         bytes[ZipEndRecordOffset(bytes, zip64) - 20 - 56] = 'X';
         return bytes;
       }(),
       "a damaged zip64 end record", {}},
      {"an entry without its signature",
       [&] {
         std::string bytes = good;
         // The first match is the first directory entry, as no entry's data holds these four
         // bytes.
         bytes[bytes.find(std::string("PK\x01\x02", 4))] = 'X';
         return bytes;
       }(),
       "a damaged central directory", {}},
      {"an empty file", "", "an empty file", {}},
      {"garbage", std::string("\x01\xff garbage \x00\x13", 13) + std::string(5000, '\x7f'),
       "not a jar or zip file (no end record)", {}},
      {"an end record alone with huge fields", std::string("PK\x05\x06", 4) + std::string(16, '\xff') +
                                                   std::string(2, '\0'),
       "a truncated central directory", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts filled, so a failing case shows that the names are cleared and a good one that they
    // are replaced, not appended to.
    std::vector<std::string> names = {"left over"};
    EXPECT_EQ(c.problem, ReadJarEntryNames(c.bytes, &names));
    EXPECT_EQ(c.names, names);
  }
}

// A jar of more than 65535 entries: without a zip64 end record its count keeps only the low
// 16 bits (or is all ones), so the directory is read by its size and signatures.
TEST(JarDirectoryTest, ReadsMoreEntriesThanSixteenBitsCount) {
  std::vector<ZipEntry> entries;
  std::vector<std::string> expected;
  for (int i = 0; i < 70000; ++i) {
    entries.push_back({"c/" + std::to_string(i) + ".class", ""});
    expected.push_back(entries.back().name);
  }
  ZipLayout plain;
  ZipLayout zip64;
  zip64.zip64 = true;
  std::string wrapped = MakeZip(entries);  // counts 70000 - 65536 = 4464
  // Both counts, this disk's at 8 and the total at 10, become all ones; the directory's size stays
  // right, and the walk depends on that.
  std::string saturated = WithEndField(WithEndField(wrapped, plain, 8, 0xffff, 2), plain, 10,
                                       0xffff, 2);
  // The last case is one off: 4465 where 70000 entries leave 4464 in 16 bits.
  struct Case {
    const char* name;
    std::string bytes;
    const char* problem;
  } cases[] = {
      {"the count's low 16 bits", wrapped, ""},
      {"a count of all ones", saturated, ""},
      {"a zip64 end record", MakeZip(entries, zip64), ""},
      {"a count that agrees in no bits", WithEndField(wrapped, plain, 10, 4465, 2),
       "a truncated central directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> names;
    EXPECT_EQ(c.problem, ReadJarEntryNames(c.bytes, &names));
    if (*c.problem == '\0') {
      EXPECT_EQ(expected, names);
    } else {
      EXPECT_TRUE(names.empty());
    }
  }
  // All ones is no wildcard for a jar of fewer entries.
  std::vector<std::string> names;
  EXPECT_EQ("a truncated central directory",
            ReadJarEntryNames(WithEndField(MakeZip(kServerJar), plain, 10, 0xffff, 2), &names));
}

// A file far larger than anything read: only the tail is asked for, and a directory that
// claims more than the limit is refused before it is read.
TEST(JarDirectoryTest, ReadsOnlyTheTailAndABoundedDirectory) {
  const uint64_t fileSize = 1ull << 40;
  // The first 12 of the record's 22 bytes: signature, two disk numbers and this disk's count as
  // zeros, then a total of 1. The lambda adds size, offset and comment length.
  std::string end = std::string("PK\x05\x06", 4) + std::string(6, '\0') + std::string("\x01\x00", 2);
  auto tail = [&](uint64_t directorySize) {
    std::string record = end;
    for (int i = 0; i < 4; ++i) record.push_back(static_cast<char>(directorySize >> (8 * i)));
    record += std::string(4, '\0') + std::string(2, '\0');  // offset 0 (a stub before), no comment
    // Zeros in front make exactly kJarTailSize, 65557 bytes, with the record at the very end,
    // where a record without a comment must lie.
    return std::string(kJarTailSize - record.size(), '\0') + record;
  };
  // The largest size the 32-bit field holds, and the smallest above the limit, 268435457. Both fit
  // in a terabyte, so it is the limit that refuses them.
  for (uint64_t directorySize : {uint64_t{0xffffffff}, kLargestJarDirectory + 1}) {
    std::string tailBytes = tail(directorySize);
    std::vector<size_t> asked;
    JarBytesReader read = [&](uint64_t offset, size_t length, std::string* bytes) {
      // Noted before the check below, so a read that is refused counts too.
      asked.push_back(length);
      if (offset != fileSize - tailBytes.size() || length != tailBytes.size()) return false;
      *bytes = tailBytes;
      return true;
    };
    std::vector<std::string> names;
    EXPECT_EQ("a central directory of more than 256 MB", ReadJarEntryNames(fileSize, read, &names));
    // One read means the directory was never asked for. It is an ASSERT because asked[0] needs an
    // element.
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ(kJarTailSize, asked[0]);
  }
  JarBytesReader failing = [](uint64_t, size_t, std::string*) { return false; };
  std::vector<std::string> names;
  EXPECT_EQ("cannot be read", ReadJarEntryNames(fileSize, failing, &names));
}

TEST(JarDirectoryTest, NamesTheClassFileOfAClass) {
  EXPECT_EQ(kClass, ClassEntryName("com.quorbel.kvd.ZandrelServer"));
  // A class without a package has no dots to turn into slashes and only gains the suffix.
  EXPECT_EQ("Data.class", ClassEntryName("Data"));
}

}  // namespace
