/*
 * Builds a small installation in a temporary tree and checks that ListCodePaths returns the
 * expected files and directories in the expected order, without repeats.
 */
#include "check/code_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/fixtures/temp_tree.h"

namespace {

TEST(CodePathsTest, ListsWhatRunsTheServerOnceEach) {
  TempTree tree;
  // The file lib/notes.txt must stay out of the result, because a class path directory contributes
  // only its .jar and .zip files.
  for (const char* file :
       {"bin/zandrelsvc.exe", "bin/zandrel.exe", "config/application.properties",
        "config/jvm.config", "lib/a.jar", "lib/b.zip", "lib/notes.txt", "jre/bin/java.dll",
        "jre/bin/vcruntime140.dll", "jre/bin/server/jvm.dll", "jre/lib/jvm.cfg",
        "jre/lib/modules", "jre/release"}) {
    ASSERT_TRUE(tree.WriteFile(file, "x"));
  }
  CodePathPlaces places;
  places.binDirectory = tree.Path("bin");
  places.binFiles = {"zandrelsvc.exe", "zandrel.exe", "zandrelcheck.exe",
                     tree.Path("bin/zandrelsvc.exe")};
  places.launchConfiguration = tree.Path("config/jvm.config");
  // A relative entry, found only if it is taken under bin and not under the directory the test
  // runs in.
  places.classPath = "../lib";
  places.runtimeHome = tree.Path("bin/../jre");  // as the launcher names the jre beside bin
  places.vmType = "server";
  std::vector<std::string> shown;
  for (const CodePath& path : ListCodePaths(places)) {
    // Cutting off the root makes the result independent of where the tree lies: the installation
    // itself becomes an empty text and, with the slash for a directory, "/". A path elsewhere
    // keeps its full name, so a mismatch shows it.
    std::string relative = path.path.substr(0, tree.root().size()) == tree.root()
                               ? path.path.substr(tree.root().size())
                               : "outside: " + path.path;
    for (char& c : relative) c = c == '\\' ? '/' : c;
    shown.push_back(relative + (path.directory ? "/" : ""));
  }
  // Missing files (zandrelcheck.exe, a per-launcher jvm.config) are left out, the
  // wrapper named twice is listed once, and the runtime's release file is no code.
  const std::vector<std::string> expected = {
      "/",  // the installation
      "/bin/",
      "/bin/zandrelsvc.exe",
      "/bin/zandrel.exe",
      "/config/",
      "/config/application.properties",
      "/config/jvm.config",
      "/lib/",
      "/lib/a.jar",
      "/lib/b.zip",
      "/jre/",
      "/jre/bin/",
      "/jre/bin/java.dll",
      "/jre/bin/vcruntime140.dll",
      "/jre/bin/server/",
      "/jre/bin/server/jvm.dll",
      "/jre/lib/",
      "/jre/lib/jvm.cfg",
      "/jre/lib/modules",
  };
  EXPECT_EQ(expected, shown);
}

}  // namespace
