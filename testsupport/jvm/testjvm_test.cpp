// Tests of the test Java runtime itself, through zandrel_testjvm_driver, which drives the
// built jvm.dll the way a launcher does. One process per case: a VM is made once per
// process.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/fixtures/demo_tree.h"
#include "testsupport/fixtures/net.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/process.h"
#include "testsupport/jvm/runtime_tree.h"

namespace {

// The slash form is the one the driver passes to the class lookup, and it comes back unchanged in
// the record's "findclass" line. The manifest cases expect the dotted form of the same name
// instead, so the two spellings must not be exchanged.
const char kServerClass[] = "com/quorbel/kvd/ZandrelServer";
const char kShutdownWord[] = "HMMMUHZFIQL";

// Puts the driver's path first and the jvm.dll path second, then the mode word and its arguments.
// Tests that start the server from a configuration file do not use this: they run demo.Launcher(),
// a copy of the driver inside the demo tree, so that the file is found relative to the executable.
std::vector<std::string> Driver(std::vector<std::string> rest) {
  std::vector<std::string> argv = {BinaryPath("zandrel_testjvm_driver"), TestJvmDllPath()};
  argv.insert(argv.end(), rest.begin(), rest.end());
  return argv;
}

// Sets the environment variable that names the record file, in which the runtime notes calls and
// server events in order. The tests read that file after the process has ended, or poll it to
// learn how far the process has come.
RunOptions WithRecord(const std::string& recordPath) {
  RunOptions options;
  options.environment = {{"ZANDREL_TEST_JVM_RECORD", recordPath}};
  options.timeoutMs = kPatienceMs;
  return options;
}

// A final line end adds no empty last line, but an empty line in the middle is kept: "a\n\nb\n"
// gives three lines. Empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The ports are looked up when an object is made, so each server run gets its own pair, which then
// has to be written into that run's properties before the driver starts.
struct Ports {
  int http = FindFreePort();
  int shutdown = FindFreePort();
};

TEST(TestJvmTest, ServerRunsUntilTheShutdownWordAndDestroyWaitsForIt) {
  DemoTree demo(BinaryPath("zandrel_testjvm_driver"));
  ASSERT_TRUE(demo.ready);
  Ports ports;
  WriteProperties(demo, ports.http, ports.shutdown);
  std::string record = demo.tree.Path("record.txt");
  // Copied as bin\zandrel.exe: the server reads ..\config\application.properties beside it.
  BackgroundProcess driver;
  // What follows the class name is read as VM options up to "--", and as arguments of main after
  // it. That is why the record below shows nOptions=2 and a single argument, "-console".
  ASSERT_TRUE(driver.Start({demo.Launcher(), TestJvmDllPath(), "main", kServerClass,
                            "-Djava.class.path=C:\\a b;x.jar", "-Xmx64m", "--", "-console"},
                           WithRecord(record)));
  // Main returns while the server goes on running in the background, so this output marks the
  // point from which only DestroyJavaVM can be holding the process.
  ASSERT_TRUE(driver.WaitForOutput("main returned", kPatienceMs)) << driver.ErrorSoFar();
  EXPECT_TRUE(WaitForPort(ports.http, kPatienceMs));
  EXPECT_TRUE(PortAccepts(ports.shutdown));
  // A false result means the process was still alive after 300 ms. The next check adds that no
  // "destroy" line was printed, so the call has not come back with an error either.
  EXPECT_FALSE(driver.Wait(300)) << "DestroyJavaVM returned while the server runs";
  EXPECT_FALSE(Contains(driver.OutputSoFar(), "destroy"));

  ASSERT_TRUE(SendToPort(ports.shutdown, kShutdownWord));
  ProcessResult r = driver.Finish(kPatienceMs);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(0u, r.exitCode) << r.err;
  // The text is compared whole, so an extra or reordered line fails. 0x0009 is public (0x0001)
  // plus static (0x0008), the modifiers a launcher expects of main.
  EXPECT_EQ(
      "create 0\nmodifiers 0x0009\narray length 1 first -console\nmain returned\n"
      "detach 0\ndestroy 0\n",
      r.out);
  EXPECT_FALSE(PortAccepts(ports.http));

  // The order is part of the contract: the server starts before main returns, and the thread
  // detaches before the VM is destroyed. "destroy" is noted on entry and "destroy-returned" once
  // the wait is over. 0x00010002 is JNI version 1.2.
  std::vector<std::string> expected = {
      "create version=0x00010002 ignoreUnrecognized=0 nOptions=2",
      "option -Djava.class.path=C:\\a b;x.jar",
      "option -Xmx64m",
      "cwd ",  // the driver's directory, whatever it is: compared by prefix
      "jvmdll " + TestJvmDllPath(),
      "findclass com/quorbel/kvd/ZandrelServer",
      "findclass java/lang/String",
      "findclass java/lang/String",
      "main 1",
      "arg -console",
      "server-started",
      "main-returned",
      "detach",
      "destroy",
      "destroy-returned",
  };
  std::vector<std::string> lines = Lines(demo.tree.ReadFile("record.txt"));
  // Has to be fatal, because the loop below indexes both vectors with the same i.
  ASSERT_EQ(expected.size(), lines.size()) << demo.tree.ReadFile("record.txt");
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i == 3) {
      EXPECT_EQ(0u, lines[i].find("cwd ")) << lines[i];
    } else {
      EXPECT_EQ(expected[i], lines[i]);
    }
  }
}

// The runtime refuses creation with -1 and names the offending option on stderr. Output is
// searched for a part, since the driver may print more after a successful creation, while stderr
// has to match exactly.
TEST(TestJvmTest, OptionChecking) {
  struct Case {
    std::vector<std::string> options;
    const char* out;
    const char* err;
  };
  // The first case covers accepted forms. In the second, "-Dx=1" passes and "-server" is the one
  // reported. "@ignore" is a word for the driver, not a VM option: with it unknown options are
  // tolerated, so "-server" and "-J-x" no longer stop the creation and nothing is printed.
  const Case cases[] = {
      {{"-Xms8m", "-verbose:gc", "-ea:a.b...", "-Dx", "-XX:+Y", "-Xcheck:jni"}, "create 0\n", ""},
      {{"-Dx=1", "-server"}, "create -1\n", "Unrecognized option: -server\n"},
      {{"-J-Xmx1g"}, "create -1\n", "Unrecognized option: -J-Xmx1g\n"},
      {{"@ignore", "-server", "-J-x"}, "create 0\n", ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> rest = {"create"};
    rest.insert(rest.end(), c.options.begin(), c.options.end());
    ProcessResult r = RunProcess(Driver(rest));
    EXPECT_TRUE(Contains(r.out, c.out)) << c.options.back() << ": " << r.out;
    EXPECT_EQ(c.err, r.err) << c.options.back();
  }
}

// A failed lookup has two signs that must agree: a null class and a pending exception. The driver
// describes the exception on stderr and clears it, after which the VM can still be destroyed
// normally.
TEST(TestJvmTest, UnknownClassLeavesNoClassDefFoundErrorPending) {
  ProcessResult r = RunProcess(Driver({"findclass", "com/quorbel/kvd/Missing"}));
  EXPECT_EQ("create 0\nclass null\nfindclass pending yes\ncleared yes\ndestroy 0\n", r.out);
  // One line describes the exception and one is a stack line. The count is asserted first because
  // both lines are then indexed.
  ASSERT_EQ(2u, Lines(r.err).size()) << r.err;
  EXPECT_EQ("Exception in thread \"main\" java.lang.NoClassDefFoundError: com/quorbel/kvd/Missing",
            Lines(r.err)[0]);
  EXPECT_EQ(0u, Lines(r.err)[1].find("\tat ")) << r.err;
}

// The driver's output keeps three outcomes apart: "Main-Class null" for a manifest without that
// entry, "manifest null" for a jar without a manifest, and "Main-Class none" when opening the jar
// threw an exception.
TEST(TestJvmTest, JarMainClass) {
  struct Case {
    std::string jar;
    const char* out;
    const char* err;  // first line of the exception's description
  };
  // Stored and compressed entries must give the same answer. Manifest lines are limited to 72
  // bytes, so the long name is spread over continuation lines and has to come back joined, without
  // the breaks or the leading spaces.
  const Case cases[] = {
      {TestJarPath("stored.jar"), "Main-Class com.quorbel.kvd.ZandrelServer\n", ""},
      {TestJarPath("compressed.jar"), "Main-Class com.quorbel.kvd.ZandrelServer\n", ""},
      {TestJarPath("long_name.jar"),
       "Main-Class com.quorbel.kvd.a.very.long.package.name.that.the.jar.tool.wraps.over."
       "several.lines.of.the.manifest.OtherMain\n",
       ""},
      {TestJarPath("no_main.jar"), "Main-Class null\n", ""},
      {TestJarPath("no_manifest.jar"), "manifest null\n", ""},
      {TestJarPath("not_a_zip.jar"), "Main-Class none\n",
       "Exception in thread \"main\" java.util.zip.ZipException: zip END header not found"},
      {TestJarPath("missing.jar"), "Main-Class none\n",
       "Exception in thread \"main\" java.io.IOException: "},
  };
  for (const Case& c : cases) {
    ProcessResult r = RunProcess(Driver({"jar", c.jar}));
    EXPECT_TRUE(Contains(r.out, c.out)) << c.jar << ": " << r.out;
    // Every string contains the empty string, so an expected empty stderr needs its own exact
    // comparison. Otherwise only the start is compared, because the rest of the description can
    // vary.
    if (*c.err == '\0') {
      EXPECT_EQ("", r.err) << c.jar;
    } else {
      EXPECT_EQ(0u, r.err.find(c.err)) << c.jar << ": " << r.err;
    }
  }
}

// Each case switches on behaviours through "-Dzandrel.test.*" options and checks the exit code as
// well as both streams, since a thrown exception alone does not change the exit code here.
TEST(TestJvmTest, MainBehaviours) {
  struct Case {
    std::vector<std::string> options;
    uint32_t exitCode;
    const char* out;  // must appear in stdout
    const char* err;  // must appear in stderr ("" = stderr empty)
  };
  // 727727 does not fit in 16 bits, so it shows that the whole 32-bit code gets through. The two
  // noMain modes differ in whether NoSuchMethodError is pending, yet both end with 1. 0x0008 is
  // static without public; that case also points at a properties file that does not exist, so main
  // runs and then throws. In the last case the failed detach is reported as -1 and the exit code
  // stays 0.
  const Case cases[] = {
      {{"-Dzandrel.test.mainThrows=true"}, 0, "main threw\n",
       "Exception in thread \"main\" java.lang.RuntimeException: test failure\n\tat "},
      {{"-Dzandrel.test.exitCode=727727"}, 727727, "modifiers 0x0009\n", ""},
      {{"-Dzandrel.test.noMain=true"}, 1, "getstaticmethodid pending yes\n",
       "java.lang.NoSuchMethodError: main\n"},
      {{"-Dzandrel.test.noMain=silent"}, 1, "main missing, nothing pending\n", ""},
      {{"-Dzandrel.test.mainNotPublic=true", "-Dzandrel.test.properties=Z:\\no\\such.file"}, 0,
       "modifiers 0x0008\n", "java.lang.IllegalStateException: "},
      {{"-Dzandrel.test.detachFails=true", "-Dzandrel.test.mainThrows=true"}, 0, "detach -1\n",
       "RuntimeException"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> rest = {"main", kServerClass};
    rest.insert(rest.end(), c.options.begin(), c.options.end());
    ProcessResult r = RunProcess(Driver(rest));
    EXPECT_EQ(c.exitCode, r.exitCode) << c.options[0] << ": " << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, c.out)) << c.options[0] << ": " << r.out;
    if (*c.err == '\0') {
      EXPECT_EQ("", r.err) << c.options[0];
    } else {
      EXPECT_TRUE(Contains(r.err, c.err)) << c.options[0] << ": " << r.err;
    }
  }
}

// The exit comes 500 ms after the start, when main has returned and the thread is detached but
// DestroyJavaVM is still waiting for the server. The process therefore ends with 50 and never
// prints a "destroy" line.
TEST(TestJvmTest, ExitAfterStartEndsTheRunningServer) {
  DemoTree demo(BinaryPath("zandrel_testjvm_driver"));
  ASSERT_TRUE(demo.ready);
  Ports ports;
  WriteProperties(demo, ports.http, ports.shutdown);
  ProcessResult r = RunProcess({demo.Launcher(), TestJvmDllPath(), "main", kServerClass,
                                "-Dzandrel.test.exitAfterStartMs=500",
                                "-Dzandrel.test.exitCode=50"});
  EXPECT_EQ(50u, r.exitCode) << r.err;
  EXPECT_TRUE(Contains(r.out, "main returned\ndetach 0\n")) << r.out;
  EXPECT_FALSE(Contains(r.out, "destroy")) << r.out;
}

// Both behaviours leave the process running after the shutdown word, but they block in different
// places: one inside main, the other inside DestroyJavaVM. A fresh tree and fresh ports are made
// for each round.
TEST(TestJvmTest, NeverReturningMainAndIgnoredStopKeepTheProcessAlive) {
  for (const char* behaviour : {"-Dzandrel.test.mainNeverReturns=true",
                                "-Dzandrel.test.ignoreStop=true"}) {
    DemoTree demo(BinaryPath("zandrel_testjvm_driver"));
    ASSERT_TRUE(demo.ready);
    Ports ports;
    WriteProperties(demo, ports.http, ports.shutdown);
    BackgroundProcess driver;
    ASSERT_TRUE(driver.Start({demo.Launcher(), TestJvmDllPath(), "main", kServerClass, behaviour},
                             WithRecord(demo.tree.Path("record.txt"))));
    // Waits for the port and not for "main returned", which one of the two behaviours never
    // prints.
    ASSERT_TRUE(WaitForPort(ports.http, kPatienceMs)) << behaviour;
    ASSERT_TRUE(SendToPort(ports.shutdown, kShutdownWord));
    EXPECT_FALSE(driver.Wait(1000)) << behaviour;
    // The process would not end by itself, so it is killed before the record is read.
    driver.Kill();
    std::string record = demo.tree.ReadFile("record.txt");
    bool never = std::strstr(behaviour, "mainNeverReturns") != nullptr;
    // The two checks are opposites, so each round proves that its own trace is there and the other
    // one is not. "destroy" is in the record although the call never came back, because it is
    // noted on entry.
    EXPECT_EQ(never, Contains(record, "main-blocks\n")) << record;
    EXPECT_EQ(!never, Contains(record, "main-returned\ndetach\ndestroy\n")) << record;
  }
}

// Covers an argument with a space, an empty one and one outside ASCII (the UTF-8 bytes of one
// accented letter). All three must be counted, and the empty one shows up as a blank line.
TEST(TestJvmTest, OtherMainPrintsItsArguments) {
  ProcessResult r =
      RunProcess(Driver({"main", "com/quorbel/kvd/OtherMain", "--", "a b", "", "\xc3\xa9"}));
  EXPECT_EQ(0u, r.exitCode);
  EXPECT_TRUE(Contains(r.out, "OtherMain 3\na b\n\n\xc3\xa9\nmain returned\n")) << r.out;
}

// A default is returned when no option is given, an option replaces it with its spelling kept, and
// an unknown name gives null. The version text goes to stderr, while stdout only carries the
// driver's confirmation.
TEST(TestJvmTest, PropertiesAndVersion) {
  EXPECT_TRUE(Contains(RunProcess(Driver({"property", "file.encoding"})).out,
                       "property file.encoding=Cp1252\n"));
  EXPECT_TRUE(Contains(
      RunProcess(Driver({"property", "file.encoding", "-Dfile.encoding=utf-16le"})).out,
      "property file.encoding=utf-16le\n"));
  EXPECT_TRUE(Contains(RunProcess(Driver({"property", "no.such"})).out, "property no.such=null\n"));

  ProcessResult r = RunProcess(Driver({"version"}));
  EXPECT_EQ("test runtime version \"1.4-test\"\n", r.err);
  EXPECT_TRUE(Contains(r.out, "version printed\n"));
  r = RunProcess(Driver({"version", "-Dzandrel.test.noVersionClass=true"}));
  EXPECT_TRUE(Contains(r.err, "java.lang.NoClassDefFoundError: sun/misc/Version\n")) << r.err;
}

// Checks the "#<sequence> filler\n" pieces among |text|'s lines: numbered from 0 without
// a gap, each |chunk| bytes but the last, |total| bytes in all. "" when all is well.
std::string CheckPattern(const std::string& text, uint64_t total, uint64_t chunk) {
  // next is the sequence number expected now and seen the bytes accepted so far. seen cannot pass
  // total, because each step adds at most what is left, so the unsigned subtraction below does not
  // wrap.
  uint64_t next = 0, seen = 0;
  for (const std::string& line : Lines(text)) {
    // The driver's own messages share the stream with the pattern, so lines without the mark are
    // passed over.
    if (line.empty() || line[0] != '#') continue;
    char expected[16];
    std::snprintf(expected, sizeof(expected), "#%08llu ", static_cast<unsigned long long>(next));
    if (line.compare(0, std::strlen(expected), expected) != 0) return "out of order: " + line;
    // With total 200500 and chunk 1000, pieces 0 to 199 must have 1000 bytes and piece 200 the
    // remaining 500. Once everything has been seen the expected size is 0, which no line can have,
    // so a surplus piece is reported.
    uint64_t size = total - seen < chunk ? total - seen : chunk;
    // The added 1 stands for the line end that Lines removed.
    if (line.size() + 1 != size) return "piece of " + std::to_string(line.size() + 1) + " bytes";
    seen += size;
    ++next;
  }
  return seen == total ? "" : "only " + std::to_string(seen) + " bytes";
}

TEST(TestJvmTest, OutputPatternArrivesInOrderAndComplete) {
  DemoTree demo(BinaryPath("zandrel_testjvm_driver"));
  ASSERT_TRUE(demo.ready);
  Ports ports;
  WriteProperties(demo, ports.http, ports.shutdown);
  BackgroundProcess driver;
  ASSERT_TRUE(driver.Start({demo.Launcher(), TestJvmDllPath(), "main", kServerClass,
                            "-Dzandrel.test.writeOut=200500", "-Dzandrel.test.writeErr=30000",
                            "-Dzandrel.test.chunk=1000"},
                           WithRecord(demo.tree.Path("record.txt"))));
  ASSERT_TRUE(driver.WaitForOutput("main returned", kPatienceMs)) << driver.ErrorSoFar();
  // The output thread runs beside main, so "main returned" does not mean that it is done. Sending
  // the shutdown word before this mark could end the process with part of the pattern unwritten.
  ASSERT_TRUE(WaitUntil([&] { return Contains(demo.tree.ReadFile("record.txt"), "output-written"); }))
      << "the output thread did not finish";
  ASSERT_TRUE(SendToPort(ports.shutdown, kShutdownWord));
  ProcessResult r = driver.Finish(kPatienceMs);
  EXPECT_EQ(0u, r.exitCode);
  EXPECT_EQ("", CheckPattern(r.out, 200500, 1000));
  EXPECT_EQ("", CheckPattern(r.err, 30000, 1000));
  EXPECT_TRUE(Contains(r.out, "destroy 0\n"));
}

// Misuse of the JNI interface ends the process with code 99 and one message on stderr, instead of
// returning an error the caller could overlook. The missing "still running" shows that the call
// did not come back to the driver.
TEST(TestJvmTest, MisuseEndsTheProcessLoudly) {
  ProcessResult r = RunProcess(Driver({"unsupported"}));
  EXPECT_EQ(99u, r.exitCode);
  EXPECT_EQ("test jvm: unsupported JNI function MonitorEnter\n", r.err);
  EXPECT_FALSE(Contains(r.out, "still running"));

  r = RunProcess(Driver({"deletedref"}));
  EXPECT_EQ(99u, r.exitCode);
  EXPECT_EQ("test jvm: GetStringUTFChars got a deleted local reference\n", r.err);
}

}  // namespace
