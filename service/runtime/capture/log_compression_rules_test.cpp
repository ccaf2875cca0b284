/*
 * Checks the compression names and the leftover actions on plain strings, with no files made. The
 * first test covers the suffixes and the longest name that fits; the second sends file names
 * through RotatedEntryOf and then LeftoverActionFor, so it covers the two working together.
 */
#include "service/runtime/capture/log_compression_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LogCompressionRulesTest, NamesAppendTheSuffixesToTheRotatedName) {
  CompressionNames names;
  ASSERT_TRUE(FormatCompressionNames("C:\\app\\logs\\zandrel-out3.log", &names));
  EXPECT_STREQ("C:\\app\\logs\\zandrel-out3.log.gz", names.compressed);
  EXPECT_STREQ("C:\\app\\logs\\zandrel-out3.log.gz.tmp", names.unfinished);
  // The unfinished name is the longer: it decides whether a rotated file can be compressed.
  std::string longest(259 - 7, 'x');
  // 252 characters and the 7 of ".gz.tmp" make 259, which with the terminating zero still fits.
  EXPECT_TRUE(FormatCompressionNames(longest.c_str(), &names));
  EXPECT_EQ(259u, std::string(names.unfinished).size());
  // At 253 the unfinished name needs 260 characters and fails, though the compressed one, 256,
  // would still fit.
  longest += 'x';
  EXPECT_FALSE(FormatCompressionNames(longest.c_str(), &names));
}

TEST(LogCompressionRulesTest, AStartCompressesRotatedLogsAndDeletesOnlyUnfinishedFiles) {
  struct Case {
    const char* fileName;
    LeftoverAction action;
  };
  const Case cases[] = {
      {"zandrel-out7.log", LeftoverAction::kCompress},
      {"zandrel-out7.log.gz", LeftoverAction::kKeep},
      {"zandrel-out7.log.gz.tmp", LeftoverAction::kDelete},
      {"zandrel-out.log", LeftoverAction::kKeep},  // the live log
      {"zandrel-out.log.gz.tmp", LeftoverAction::kKeep},
      {"zandrel-out7.log.tmp", LeftoverAction::kKeep},
      {"zandrel-err7.log", LeftoverAction::kKeep},  // the other log's
  };
  for (const Case& c : cases) {
    uint32_t number = 0;
    RotatedEntry entry = RotatedEntryOf("C:\\app\\logs\\zandrel-out.log", c.fileName, &number);
    EXPECT_EQ(c.action, LeftoverActionFor(entry)) << c.fileName;
  }
}

}  // namespace
