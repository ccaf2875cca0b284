/*
 * Checks the option rules directly, without starting a VM. Two tests cover which options are
 * accepted and what properties they define, one follows options through the map into the behaviour
 * struct, and the last pins down the exact bytes of output pieces.
 */
#include "testsupport/jvm/vm_options.h"

#include <gtest/gtest.h>

namespace {

TEST(VmOptionsTest, RecognizedForms) {
  const char* accepted[] = {"-Dx=1", "-Dx", "-Djava.class.path=a;b", "-Xms64m", "-Xmx1g",
                            "-Xss1m", "-Xoss1m", "-Xrs", "-Xint", "-Xbatch", "-Xdebug",
                            "-Xnoclassgc", "-Xt", "-Xtm", "-Xfuture", "-Xverify:all",
                            "-Xrunhprof:cpu=old,file=java.prof", "-verbose", "-verbose:gc",
                            "-ea", "-ea:com.x...", "-da", "-da:A", "-esa", "-dsa",
                            "-enableassertions", "-disableassertions:B",
                            "-enablesystemassertions", "-disablesystemassertions",
                            "-XX:+UseSerialGC", "-Xcheck:jni"};
  // Many of these are near misses of accepted forms: "-D=1" lacks a name, "-eax" and "-verbosegc"
  // lack the colon, and "-Xfoo" only shares its start.
  const char* refused[] = {"-server", "-client", "-J-Xmx1g", "-Jx", "-D", "-D=1", "-X",
                           "-Xfoo", "-eax", "-verbosegc", "-cp", "-classpath", "-version",
                           "-XXaltjvm=x", "", "x", "-"};
  for (const char* o : accepted) EXPECT_TRUE(IsRecognizedVmOption(o)) << o;
  for (const char* o : refused) EXPECT_FALSE(IsRecognizedVmOption(o)) << o;
}

TEST(VmOptionsTest, PropertiesFromOptions) {
  // "a" is defined twice to test the order, and "-Xmx1m" is there as an option that defines
  // nothing.
  SystemProperties p = MakeSystemProperties(
      {"-Da=1", "-Db", "-Dc=x=y", "-Xmx1m", "-Da=2", "-Dfile.encoding=UTF-16LE"});
  EXPECT_EQ("2", p["a"]);  // the later definition wins
  EXPECT_EQ("", p["b"]);
  EXPECT_EQ(1u, p.count("b"));
  EXPECT_EQ("x=y", p["c"]);
  EXPECT_EQ("UTF-16LE", p["file.encoding"]);
  EXPECT_EQ("Cp1252", MakeSystemProperties({})["file.encoding"]);
}

TEST(VmOptionsTest, TestBehaviour) {
  std::vector<std::string> problems;
  // Mixes good values with two unusable ones. "mainThrows=yes" is quietly taken as off, because
  // flags report no problems, so only the chunk size ends up in the list.
  TestBehaviour b = ReadTestBehaviour(
      MakeSystemProperties({"-Dzandrel.test.exitCode=727727", "-Dzandrel.test.noMain=silent",
                            "-Dzandrel.test.slowStop=3", "-Dzandrel.test.mainThrows=yes",
                            "-Dzandrel.test.chunk=0", "-Dzandrel.test.properties=C:\\p",
                            "-Dzandrel.test.writtenMarker=C:\\m"}),
      &problems);
  EXPECT_TRUE(b.hasExitCode);
  EXPECT_EQ(727727u, b.exitCode);
  EXPECT_EQ(-1, b.exitAfterStartMs);
  EXPECT_EQ(NoMainMode::kSilent, b.noMain);
  EXPECT_EQ(3, b.slowStopSeconds);
  EXPECT_FALSE(b.mainThrows);  // only "true" switches a flag on
  EXPECT_EQ(4096u, b.chunk);   // 0 is refused and reported
  EXPECT_EQ("C:\\p", b.propertiesPath);
  EXPECT_EQ("C:\\m", b.writtenMarker);
  ASSERT_EQ(1u, problems.size());
  EXPECT_EQ("zandrel.test.chunk=0", problems[0]);

  // A null list is allowed. The code -1 is stored as its unsigned 32-bit equivalent.
  b = ReadTestBehaviour(MakeSystemProperties({"-Dzandrel.test.exitCode=-1"}), nullptr);
  EXPECT_EQ(0xFFFFFFFFu, b.exitCode);
  b = ReadTestBehaviour(MakeSystemProperties({"-Dzandrel.test.exitCode=x"}), nullptr);
  EXPECT_FALSE(b.hasExitCode);
}

TEST(VmOptionsTest, OutputChunks) {
  EXPECT_EQ("#00000007 hhhhh\n", MakeOutputChunk(7, 16));
  // Nine digits widen the marker to 11 characters, and the filler shrinks to 4 so that the size
  // still holds.
  EXPECT_EQ(16u, MakeOutputChunk(123456789, 16).size());
  // Three characters remain before the line end, so the marker itself is cut.
  EXPECT_EQ("#00\n", MakeOutputChunk(0, 4));
  EXPECT_EQ("\n", MakeOutputChunk(0, 1));
  EXPECT_EQ("", MakeOutputChunk(0, 0));
}

}  // namespace
