/*
 * Runs java.args values through ReadLaunchWords, with a fake reader in place of argument files on
 * disk, and compares which word ends the options and where it came from. Many cases turn on
 * quoting: an unquoted space in a path splits it, and its second half becomes the class to run.
 * The last test covers a jar operand and an argument file that cannot be read.
 */
#include "check/launch_words.h"

#include <gtest/gtest.h>

namespace {

const char kServer[] = "com.quorbel.kvd.ZandrelServer";

bool ReadTestFile(const std::string& name, std::string* text) {
  // The space is not quoted, so the last line gives two words, and "Data" ends the options.
  if (name == "../config/server.args") {
    *text = "# options\n-Xmx2g\n-Dzandrel.data=C:\\Zandrel Data\n";
    return true;
  }
  // Quotes keep the path in one word. Inside them a backslash is an escape, so the file's text has
  // it doubled.
  if (name == "../config/good.args") {
    *text = "-Xmx2g \"-Dzandrel.data=C:\\\\Zandrel Data\"\n";
    return true;
  }
  return false;
}

TEST(LaunchWordsTest, TellsTheWordThatEndsTheOptions) {
  // When named is false, wordBefore and vmClassPath stay unset even if options come before the
  // server's class, because ReadLaunchWords returns before filling them.
  struct Case {
    const char* javaArgs;
    bool named;
    const char* operand;
    const char* wordBefore;
    bool fromFile;
    const char* vmClassPath;  // null: no class path option before the operand
  } cases[] = {
      {"-Xmx256m", false, kServer, "", false, nullptr},
      {"", false, kServer, "", false, nullptr},
      {"\"-Dzandrel.data=C:\\Zandrel Data\" -Xmx1g", false, kServer, "", false, nullptr},
      {"-Dname=\"a b\"", false, kServer, "", false, nullptr},
      {"--add-opens java.base/java.lang=ALL-UNNAMED -p ../modules", false, kServer, "", false,
       nullptr},
      {"-Xmx256m -Dzandrel.data=C:\\Zandrel Data", true, "Data", "-Dzandrel.data=C:\\Zandrel",
       false, nullptr},
      {"-Xmx256m com.quorbel.kvd.OtherMain hello", true, "com.quorbel.kvd.OtherMain", "-Xmx256m",
       false, nullptr},
      {"-cp ../lib/zandrel-server.jar com.quorbel.kvd.OtherMain", true, "com.quorbel.kvd.OtherMain",
       "../lib/zandrel-server.jar", false, "../lib/zandrel-server.jar"},
      {"-Djava.class.path=a;b -cp c -Djava.class.path=d Main", true, "Main", "-Djava.class.path=d",
       false, "d"},
      {"@../config/server.args", true, "Data", "-Dzandrel.data=C:\\Zandrel", true, nullptr},
      {"@../config/good.args", false, kServer, "", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.javaArgs);
    // This class path is never an expected vmClassPath: it is added after the words of java.args,
    // so a class named there comes before it.
    LaunchWords words = ReadLaunchWords(c.javaArgs, "..\\lib;..\\lib\\a.jar", kServer, ReadTestFile);
    EXPECT_TRUE(words.ok);
    EXPECT_FALSE(words.jarFile);
    EXPECT_EQ(c.named, words.namedInArgs);
    EXPECT_EQ(c.operand, words.operand);
    EXPECT_EQ(c.wordBefore, words.wordBefore);
    EXPECT_EQ(c.fromFile, words.fromArgumentFile);
    EXPECT_EQ(c.vmClassPath != nullptr, words.vmClassPath.has_value());
    // The second test keeps a missing value from being dereferenced after the check above has
    // already failed.
    if (c.vmClassPath != nullptr && words.vmClassPath) {
      EXPECT_EQ(c.vmClassPath, *words.vmClassPath);
    }
  }
}

TEST(LaunchWordsTest, AJarOrAnUnreadableFileIsTold) {
  LaunchWords jar = ReadLaunchWords("-jar ../lib/app.jar", "..\\lib", kServer, ReadTestFile);
  EXPECT_TRUE(jar.ok);
  EXPECT_TRUE(jar.jarFile);
  EXPECT_EQ("../lib/app.jar", jar.operand);
  // The reader returns false for this name, and the expected error has no line end because
  // ReadLaunchWords strips it.
  LaunchWords missing = ReadLaunchWords("-Xmx1g @gone.args", "..\\lib", kServer, ReadTestFile);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ("Error: could not open `gone.args'", missing.error);
}

}  // namespace
