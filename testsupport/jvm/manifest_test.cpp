/*
 * Runs the parser and the lookup together over a table of small manifests, each row giving the
 * value expected for one name or null for absent. Rows differ in line ends, letter case,
 * continuation lines and section breaks, so a new parsing rule is best tested by adding a row.
 */
#include "testsupport/jvm/manifest.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* manifest;
  const char* name;
  const char* expected;  // null: absent
};

const Case kCases[] = {
    {"Manifest-Version: 1.0\r\nMain-Class: a.B\r\n\r\n", "Main-Class", "a.B"},
    {"Main-Class: a.B\n", "Main-Class", "a.B"},
    {"Main-Class: a.B\r", "Main-Class", "a.B"},
    {"Main-Class: a.B", "Main-Class", "a.B"},                 // no line end at all
    {"main-class: a.B\r\n", "Main-Class", "a.B"},             // names ignore case
    {"Main-Class: com.quorbel.kv\r\n d.Zandrel\r\n Server\r\n", "Main-Class",
     "com.quorbel.kvd.ZandrelServer"},                        // continuation lines
    {"Main-Class: a.B \r\n", "Main-Class", "a.B "},           // value kept as written
    {"Main-Class:a.B\r\n", "Main-Class", nullptr},            // needs ": "
    {"X: 1\r\n\r\nMain-Class: a.B\r\n", "Main-Class", nullptr},  // per-entry section
    {"Main-Class: \r\n", "Main-Class", ""},
    {"Created-By: 17\nMain-Class: first\nMain-Class: second\n", "Main-Class", "first"},
    {"", "Main-Class", nullptr},
};

TEST(ManifestTest, MainAttributes) {
  for (const Case& c : kCases) {
    std::string value;
    bool found = FindAttribute(ParseMainAttributes(c.manifest), c.name, &value);
    // Presence is checked apart from the value, since an empty value counts as found while a
    // missing name does not.
    EXPECT_EQ(c.expected != nullptr, found) << c.manifest;
    // The value is compared only when both sides have one; a mismatch in presence has already been
    // reported above.
    if (found && c.expected != nullptr) {
      EXPECT_EQ(c.expected, value) << c.manifest;
    }
  }
}

}  // namespace
