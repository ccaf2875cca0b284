/*
 * Runs ReadLaunchWords over java.args texts and checks which word ends the options, what stands
 * before it, and which module, jar or exiting option is found. Argument files come from
 * ReadTestFile, so no disk is touched. The class path handed in lies behind the operand whenever
 * java.args names a program, and so does not show up as the VM's. The last test passes results on
 * to DescribeProgramOfArgs and checks its sentences.
 */
#include "check/launch_words.h"

#include <gtest/gtest.h>

namespace {

const char kServer[] = "com.quorbel.kvd.ZandrelServer";

// Knows two names, without their "@"; for any other it returns false, which the launcher reports
// as a file it could not open.
bool ReadTestFile(const std::string& name, std::string* text) {
  // The value holds a blank and no quotes, so "Data" becomes a word of its own and ends the
  // options.
  if (name == "../config/server.args") {
    *text = "# options\n-Xmx2g\n-Dzandrel.data=C:\\Zandrel Data\n";
    return true;
  }
  // The quotes keep the blank inside one word. Within them a backslash is an escape character, so
  // the file's text doubles it.
  if (name == "../config/good.args") {
    *text = "-Xmx2g \"-Dzandrel.data=C:\\\\Zandrel Data\"\n";
    return true;
  }
  return false;
}

TEST(LaunchWordsTest, TellsTheWordThatEndsTheOptions) {
  // In "-Xmx256m -Dzandrel.data=C:\Zandrel Data" the open blank makes "Data" the operand and
  // "-Dzandrel.data=C:\Zandrel" the word before it. When nothing is named, the operand is the
  // server's class and the word before stays empty, whatever options stand there. Values of -p and
  // --add-opens do not count as operands. Of three class path options the last one, "d", wins.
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
    LaunchWords words = ReadLaunchWords(c.javaArgs, "..\\lib;..\\lib\\a.jar", kServer, ReadTestFile);
    EXPECT_TRUE(words.ok);
    EXPECT_FALSE(words.jarFile);
    EXPECT_EQ(c.named, words.namedInArgs);
    EXPECT_EQ(c.operand, words.operand);
    EXPECT_EQ(c.wordBefore, words.wordBefore);
    EXPECT_EQ(c.fromFile, words.fromArgumentFile);
    // Checks presence first, so a missing value fails here and the test below keeps it from being
    // read.
    EXPECT_EQ(c.vmClassPath != nullptr, words.vmClassPath.has_value());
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
  // The reader's false ends the expansion, so ok is false and only the error is filled.
  LaunchWords missing = ReadLaunchWords("-Xmx1g @gone.args", "..\\lib", kServer, ReadTestFile);
  EXPECT_FALSE(missing.ok);
  // Without a line end, which ReadLaunchWords strips.
  EXPECT_EQ("Error: could not open `gone.args'", missing.error);
}

TEST(LaunchWordsTest, TellsTheModuleAndTheOptionThatEndsTheLauncher) {
  // The first ending option is kept, so "--dry-run" wins over "-version", and "-XshowSettings:vm"
  // is not taken for "-X". "--describe-module=java.base" is given back as the whole word. In "-cp
  // --list-modules" the second word is the class path, so neither field is set.
  const struct {
    const char* javaArgs;
    const char* module;
    const char* printAndExit;
  } kCases[] = {
      {"-Xmx1g", "", ""},
      {"-p ../mods -m zandrel.server/com.quorbel.kvd.ZandrelServer",
       "zandrel.server/com.quorbel.kvd.ZandrelServer", ""},
      {"--module=zandrel.server -Dx=1", "zandrel.server", ""},
      {"-Xmx1g --version", "", "--version"},
      {"-XshowSettings:vm --dry-run -version", "", "--dry-run"},
      {"--describe-module=java.base", "", "--describe-module=java.base"},
      {"-cp --list-modules", "", ""},
  };
  for (const auto& c : kCases) {
    LaunchWords words = ReadLaunchWords(c.javaArgs, "..\\lib", kServer, ReadTestFile);
    EXPECT_EQ(words.module, c.module) << c.javaArgs;
    EXPECT_EQ(words.printAndExit, c.printAndExit) << c.javaArgs;
  }
}

TEST(LaunchWordsTest, DescribesWhatAJarOrAModuleRuns) {
  LaunchWords jar = ReadLaunchWords("-jar ../lib/server.jar", "..\\lib", kServer, ReadTestFile);
  EXPECT_EQ(DescribeProgramOfArgs(jar, kServer, true),
            "java.args: -jar runs the Main-Class of \"../lib/server.jar\" with that jar (and its "
            "Class-Path entries) as the class path and the words after it as its arguments; "
            "java.class.path and com.quorbel.kvd.ZandrelServer are not used");
  // Checks one phrase only, enough to tell that the text for older runtimes was chosen.
  EXPECT_NE(DescribeProgramOfArgs(jar, kServer, false).find("a runtime before Java 9"),
            std::string::npos);
  // Here the module comes from the operand behind "-m", not from a "--module=" word.
  LaunchWords module = ReadLaunchWords("-m zandrel.server", "..\\lib", kServer, ReadTestFile);
  EXPECT_EQ(DescribeProgramOfArgs(module, kServer, true),
            "java.args: -m runs the module \"zandrel.server\" from the module path (its main "
            "class, or the class after /), with the words after it as its arguments; "
            "java.class.path and com.quorbel.kvd.ZandrelServer are not used");
  // The server's class runs as usual, so there is nothing to describe.
  LaunchWords plain = ReadLaunchWords("-Xmx1g", "..\\lib", kServer, ReadTestFile);
  EXPECT_EQ(DescribeProgramOfArgs(plain, kServer, true), "");
}

}  // namespace
