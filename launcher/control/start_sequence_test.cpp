/*
 * Checks how the start sequence splits VM arguments, lays out the argument vector and expands
 * class paths. The splitting and vector tests work on plain strings. The expansion tests mostly
 * build a temporary tree and go through the overload that lists real directories, with the host
 * conventions passed in, so that separators and slashes can be checked apart from the system.
 */
#include "launcher/control/start_sequence.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/platform/platform.h"
#include "launcher/vm/host_system.h"
#include "testsupport/fixtures/temp_tree.h"

namespace {

using Tokens = std::vector<std::string>;

// A quote at the start of a token is dropped, one further inside stays. Bytes up to 32 are skipped
// before a token, but only a blank ends a plain one, so a tab inside it is kept.
TEST(SplitVmArguments, Rules) {
  const std::pair<const char*, Tokens> cases[] = {
      {"", {}},
      {"   ", {}},
      {"-Xms256m  -Xmx512m", {"-Xms256m", "-Xmx512m"}},
      {"\"C:\\Program Files\\x\" -Da=b", {"C:\\Program Files\\x", "-Da=b"}},
      {"-Dname=\"a b\" -X", {"-Dname=\"a b\"", "-X"}},
      {"\"\" x", {"", "x"}},
      {"\"never closed", {"never closed"}},
      {"-Da=\"never closed", {"-Da=\"never closed"}},
      {"-Da=\\\"x y", {"-Da=\\\"x", "y"}},
      {"-Da=\"x\\\" y\" z", {"-Da=\"x\\\" y\"", "z"}},
      {"a\tb", {"a\tb"}},
      {"\ta \x01\x7f b", {"a", "\x7f", "b"}},
      {"\xe9t\xe9 x", {"t\xe9", "x"}},
      {"\"q\"rest", {"q", "rest"}},
      {"-Dx=\\\\server\\share", {"-Dx=\\\\server\\share"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitVmArguments(c.first), c.second) << c.first;
}

Tokens Seen(const VmArgumentVector& v) {
  Tokens seen;
  for (int i = 0; i < v.count; ++i) {
    // Records a null entry as a failure without stopping; the check below then keeps it from being
    // turned into a string.
    EXPECT_NE(v.vector[i], nullptr) << "entry " << i;
    if (v.vector[i]) seen.push_back(v.vector[i]);
  }
  return seen;
}

TEST(BuildVmArgumentVector, CountFollowsTheCommandLine) {
  VmArgumentVector start = BuildVmArgumentVector(2, "zandrel", "-Xmx1g -Da=b", "lib;lib\\a.jar");
  EXPECT_EQ(Seen(start), (Tokens{"zandrel", "-Xmx1g", "-Da=b", "-Djava.class.path=lib;lib\\a.jar",
                                 "com.quorbel.kvd.ZandrelServer"}));
  VmArgumentVector console = BuildVmArgumentVector(3, "zandrel", "", "");
  EXPECT_EQ(Seen(console),
            (Tokens{"zandrel", "-Djava.class.path=", "com.quorbel.kvd.ZandrelServer", "-console"}));
  // More counted keywords never make the count cover entries past "-console".
  VmArgumentVector many = BuildVmArgumentVector(6, "zandrel", "-X", "");
  // The command count is capped at 3, so one token gives 3 + 1 + 1 = 5.
  EXPECT_EQ(many.count, 5);
  EXPECT_EQ(Seen(many).back(), "-console");
  EXPECT_EQ(many.vector[many.count], nullptr);
}

// The listing does not go down into lib/sub, so c.jar is absent. A single archive and a missing
// directory stay as written and add nothing.
TEST(ExpandClassPath, ArchivesFollowTheirDirectory) {
  TempTree tree;
  tree.WriteFile("lib/b.zip", "");
  tree.WriteFile("lib/a.jar", "");
  tree.WriteFile("lib/sub/c.jar", "");
  tree.MakeDirs("classes");
  tree.WriteFile("single.jar", "");
  std::string lib = tree.Path("lib"), classes = tree.Path("classes"), jar = tree.Path("single.jar");
  std::string missing = tree.Path("missing");
  EXPECT_EQ(ExpandClassPath(";" + lib + ";;" + classes + ";" + jar + ";" + missing + ";", "",
                            kWindowsHost),
            lib + ";" + lib + "\\a.jar;" + lib + "\\b.zip;" + classes + ";" + jar + ";" + missing);
  EXPECT_EQ(ExpandClassPath("", "", kWindowsHost), "");
  EXPECT_EQ(ExpandClassPath(";;;", "", kWindowsHost), "");
}

// The files are created out of order on purpose: the expected order has to come from the listing,
// not from creation.
TEST(ExpandClassPath, JarsBeforeZipsInListingOrder) {
  TempTree tree;
  for (const char* name : {"z.zip", "b.jar", "a.zip", "A2.jar", "10.jar"}) tree.WriteFile(std::string("d/") + name, "");
  std::string d = tree.Path("d");
  EXPECT_EQ(ExpandClassPath(d, "", kWindowsHost), d + ";" + d + "\\10.jar;" + d + "\\A2.jar;" + d +
                                                      "\\b.jar;" + d + "\\a.zip;" + d + "\\z.zip");
}

// The 300 entries make a path of about 91,000 characters, so a fixed-size buffer or a length limit
// would show.
TEST(ExpandClassPath, LongClassPathIsKeptWhole) {
  std::string entry(300, 'e');
  std::string path;
  for (int i = 0; i < 300; ++i) path += entry + std::to_string(i) + ";";
  std::string expanded = ExpandClassPath(path, "", kWindowsHost);
  // The expansion writes no separator after the last entry, so the input's final ";" is taken off
  // before comparing.
  path.pop_back();
  EXPECT_EQ(expanded, path);
}

TEST(ExpandClassPath, LinuxEntriesAreJoinedWithColonsAndRelativeOnesLieUnderTheLauncher) {
  // The Linux conventions meet the file system only on Linux.
  if (IsWindowsSystem()) GTEST_SKIP();
  TempTree tree;
  tree.WriteFile("lib/a.jar", "");
  tree.WriteFile("lib/b.zip", "");
  // Linux resolves bin/../lib only when bin exists, so the directory is needed although it stays
  // empty.
  tree.MakeDirs("bin");
  // The ".." is expected to stay in the result: the entry is joined to the launcher's directory,
  // not resolved.
  std::string lib = tree.Path("bin") + "/../lib";
  std::string absolute = tree.Path("lib");
  EXPECT_EQ(ExpandClassPath("../lib;;" + absolute + "/a.jar", tree.Path("bin"), kLinuxHost),
            lib + ":" + lib + "/a.jar:" + lib + "/b.zip:" + absolute + "/a.jar");
}

}  // namespace
