// zandrelcheck on installations without a service: a good one gives only OK lines, and
// each broken one turns exactly the expected line to FAIL or WARN, with its hint.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "rules/scoped_handle.h"
#include "tests/check/zandrelcheck_test_support.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/zip_writer.h"

namespace {

// Holds a loopback TCP port open while it lives.
class Listener {
 public:
  // Startup and cleanup are counted by Winsock, so each object makes its own pair and two
  // listeners can live side by side.
  explicit Listener(int port) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_.Reset(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    // Bound to the loopback address alone, so the port is not opened to the network.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // True only when the bind and the listen both succeeded. A test must assert it before it runs
    // the check, or a port that could not be taken would look like a fault of zandrelcheck.
    listening_ =
        bind(socket_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        listen(socket_.get(), 4) == 0;
  }
  ~Listener() {
    // The member's own destructor would run after this body, when WSACleanup may already have
    // ended Winsock, so the socket is closed here first.
    socket_.Close();
    WSACleanup();
  }
  bool listening() const { return listening_; }

 private:
  ScopedSocket socket_;
  bool listening_ = false;
};

// The baseline for the tests below: they each change one thing in such an installation, so a line
// that is not OK here would disturb their counts as well.
TEST(ZandrelcheckInstallationTest, AGoodInstallationGivesOnlyOkLines) {
  CheckInstallation installation;
  ASSERT_TRUE(installation.ready);
  CheckReport report = RunCheck(installation);
  ASSERT_TRUE(report.run.started);
  ASSERT_FALSE(report.run.timedOut) << "zandrelcheck did not finish";
  EXPECT_EQ(0u, report.run.exitCode) << Printed(report);
  // A check that silently did not run would also pass this line; the loop below therefore looks
  // for a piece of the output of each part.
  EXPECT_TRUE(report.NotOk().empty()) << Printed(report);
  // Every part is looked at.
  for (const char* part : {"launcher", "event message file", "application.properties",
                           "zandrel.shutdownPort", "zandrel.httpPort", "jvm.config", "Java runtime",
                           "VM \"server\"",
                           "exporting JNI_CreateJavaVM and JNI_GetDefaultJavaVMInitArgs",
                           "jvm.dll imports KERNEL32.dll", "Java runtime version not named",
                           "1 .jar and 0 .zip files", "(2 settings)"}) {
    EXPECT_NE(std::string::npos, report.run.out.find(part)) << part << "\n" << Printed(report);
  }
  // The class is found in the jar, read from its central directory.
  std::string mainClass = "OK    main class com.quorbel.kvd.ZandrelServer, in " +
                          installation.tree.Path("lib") + "\\zandrel-server.jar";
  EXPECT_NE(std::string::npos, report.run.out.find(mainClass)) << Printed(report);
}

// The VM options, listed by the launcher's own code after the argument files, in its order;
// a password's value is not shown.
TEST(ZandrelcheckInstallationTest, TheVmOptionsAreListedInTheLaunchersOrder) {
  // The options come from three places: java.args itself, the argument file named in its middle,
  // and java.class.path. The file's two options take the place of the @ word, so they stand
  // between -Xmx256m and the password.
  CheckInstallation installation;
  ASSERT_TRUE(installation.ready);
  ASSERT_TRUE(installation.tree.WriteFile("jre/lib/modules", ""));  // a runtime of Java 9 on
  ASSERT_TRUE(installation.tree.WriteFile("config/server.args", "-Dfrom.file=1\n-verbosegc\n"));
  // Of the words here, -server is missing from the expected list, as it picks the VM and is not
  // passed on as an option. The -verbosegc of the file is listed as -verbose:gc, the form the VM
  // gets.
  ASSERT_TRUE(installation.tree.WriteFile(
      "config/jvm.config",
      "java.args=-Xmx256m @../config/server.args -server -Ddb.password=secret-42\n"
      "java.class.path=../lib\n"));
  CheckReport report = RunCheck(installation);
  ASSERT_FALSE(report.run.timedOut) << "zandrelcheck did not finish";
  EXPECT_EQ(0u, report.run.exitCode) << Printed(report);
  EXPECT_TRUE(report.NotOk().empty()) << Printed(report);
  // Searched for in the whole output, not just in the option's line, so the value may not slip out
  // in another message either.
  EXPECT_EQ(std::string::npos, report.run.out.find("secret-42")) << Printed(report);
  const std::vector<std::string> expected = {
      "VM options the launcher passes, in this order (@files read; the system's "
      "JDK_JAVA_OPTIONS is not set): 5",
      "  1. -Xmx256m",
      "  2. -Dfrom.file=1",
      "  3. -verbose:gc",
      "  4. -Ddb.password=(not shown)",
  };
  // Finds the heading; the options are then compared by their distance from it, so lines added
  // before the list do not matter.
  size_t at = 0;
  while (at < report.lines.size() && report.lines[at].text != expected[0]) ++at;
  // The heading and four options are in |expected|, and the class path line comes right after
  // them. The strict comparison makes sure that this sixth line exists too; without a heading |at|
  // is the number of lines and the assertion fails.
  ASSERT_LT(at + expected.size(), report.lines.size()) << Printed(report);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ("OK", report.lines[at + i].level);
    EXPECT_EQ(expected[i], report.lines[at + i].text) << Printed(report);
  }
  // The class path as the start expands it, from bin.
  EXPECT_EQ("  5. -Djava.class.path=..\\lib;..\\lib\\zandrel-server.jar",
            report.lines[at + expected.size()].text)
      << Printed(report);
}

// One way to break a good installation, with all the lines that must then not be OK, in the order
// of the report. No exit code is kept, because the loop derives it from the levels.
struct Fault {
  const char* name;
  std::function<void(CheckInstallation&)> apply;
  std::vector<ReportLine> expected;  // level, a piece of the text, a piece of the hint
};

// Builds large file contents from a short piece; the piece may hold zero bytes, as it is handled
// as a string with a length.
std::string Repeat(const std::string& text, size_t count) {
  std::string result;
  for (size_t i = 0; i < count; ++i) result += text;
  return result;
}

// Runs each fault on an installation of its own. Comparing the number of lines as well as their
// contents is what catches a fault that spills over into a second message.
TEST(ZandrelcheckInstallationTest, EachFaultTurnsExactlyItsLine) {
  const std::string unpack = "unpack the whole release package";
  const std::vector<Fault> faults = {
      {"launcher missing",
       [](CheckInstallation& i) {
         TempTree& t = i.tree;
         t.Remove("bin/zandrel.exe");
       },
       {{"FAIL", "zandrel.exe: missing", unpack}}},
      {"message library missing",
       [](CheckInstallation& i) {
         TempTree& t = i.tree;
         // Only a warning, so the exit code stays 0, whereas the missing launcher above makes it
         // 1.
         t.Remove("bin/zandrelsvcmsg.dll");
       },
       {{"WARN", "zandrelsvcmsg.dll: missing", unpack}}},
      {"properties missing",
       [](CheckInstallation& i) {
         TempTree& t = i.tree;
         t.Remove("config/application.properties");
       },
       {{"FAIL", "application.properties", "zandrel.httpPort=<port>"}}},
      {"properties a directory",
       [](CheckInstallation& i) {
         TempTree& t = i.tree;
         t.Remove("config/application.properties");
         // The file has to go first, since a directory cannot take a name that a file still holds.
         t.MakeDirs("config/application.properties");
       },
       {{"FAIL", "a directory, not a file", "zandrel.shutdownPort=<port>"}}},
      {"ports equal",
       [](CheckInstallation& i) {
         TempTree& t = i.tree;
         // Each number is valid by itself, so the one expected line is about the pair.
         t.WriteFile("config/application.properties",
                     "zandrel.httpPort=47213\nzandrel.shutdownPort=47213\n");
       },
       {{"FAIL", "are both 47213", "its own number"}}},
      {"shutdown port unset",
       [](CheckInstallation& i) {
         TempTree& t = i.tree;
         // The HTTP port keeps the installation's own value, so the missing key is the one thing
         // left to report. A key that is not set reads as 0.
         t.WriteFile("config/application.properties",
                     "zandrel.httpPort=" + std::to_string(i.httpPort) + "\n");
       },
       {{"WARN", "zandrel.shutdownPort is 0", "zandrel.shutdownPort=<port>"}}},
      {"port out of range",
       [](CheckInstallation& i) {
         TempTree& t = i.tree;
         // 70000 is above the largest port, 65535. The shutdown port is given a valid number so
         // that it adds no line.
         t.WriteFile("config/application.properties",
                     "zandrel.httpPort=70000\nzandrel.shutdownPort=47215\n");
       },
       {{"FAIL", "zandrel.httpPort 70000 is out of range", "from 1 to 65535"}}},
      {"garbage properties",
       [](CheckInstallation& i) {
         TempTree& t = i.tree;
         // The explicit length 6 keeps the zero byte and the two letters after it; without it the
         // string would end at the zero. Repeated 100000 times this is 600000 bytes without a line
         // break, in which neither key is found, so both ports read as 0.
         t.WriteFile("config/application.properties",
                     Repeat(std::string("\x01\xff=\0zz", 6), 100000));
       },
       {{"WARN", "zandrel.shutdownPort is 0", "set"}, {"WARN", "zandrel.httpPort is 0", "set"}}},
      {"jvm.config missing",
       [](CheckInstallation& i) {
         TempTree& t = i.tree;
         t.Remove("config/jvm.config");
       },
       {{"FAIL", "no jvm.config", "jvm.config.example"}}},
      {"jvm.config huge",
       [](CheckInstallation& i) {
         TempTree& t = i.tree;
         // 17 << 20 is 17825792 bytes, one megabyte above the limit of 16 MB named in the expected
         // line.
         t.WriteFile("config/jvm.config", std::string(17u << 20, '#'));
       },
       {{"FAIL", "larger than 16 MB", "readable text file"}}},
      {"java.home names nothing",
       [](CheckInstallation& i) {
         TempTree& t = i.tree;
         // The tree's jre is still in place, so the line is about the setting and not about a
         // missing runtime.
         t.WriteFile("config/jvm.config", "java.home=C:\\nowhere\njava.class.path=../lib\n");
       },
       {{"FAIL", "java.home=\"C:\\nowhere\" names no runtime", "fix java.home"}}},
      {"no runtime at all",
       [](CheckInstallation& i) {
         TempTree& t = i.tree;
         // With the jre gone and no java.home in the new jvm.config, both of the places this
         // installation could name are closed.
         t.Remove("jre");
         t.WriteFile("config/jvm.config", "java.class.path=../lib\n");
       },
       {{"FAIL", "no Java runtime found", "java.home"}}},
      {"VM refused",
       [](CheckInstallation& i) {
         // The runtime's own list marks the client VM as an error and java.args then asks for it,
         // so the two files only fail together.
         i.tree.WriteFile("jre/lib/jvm.cfg", "-server KNOWN\n-client ERROR\n");
         i.tree.WriteFile("config/jvm.config", "java.args=-client\njava.class.path=../lib\n");
       },
       {{"FAIL", "Error: client VM not supported", "jvm.cfg"}}},
      {"jvm.dll missing",
       [](CheckInstallation& i) {
         TempTree& t = i.tree;
         t.Remove("jre/bin/server/jvm.dll");
       },
       {{"FAIL", "jvm.dll: missing", "64-bit Java runtime"}}},
      {"jvm.dll garbage",
       [](CheckInstallation& i) {
         TempTree& t = i.tree;
         // Plain text where the library should be: the file exists, so the check has to look at
         // its header to notice.
         t.WriteFile("jre/bin/server/jvm.dll", "not a library at all\n");
       },
       {{"FAIL", "no MZ header", "64-bit Java runtime"}}},
      {"jvm.dll without the entry",
       [](CheckInstallation& i) {
         TempTree& t = i.tree;
         t.Remove("jre/bin/server/jvm.dll");
         // A real library with the wrong exports. It passes the checks for existence and format,
         // so the missing JNI_CreateJavaVM is the one thing reported.
         t.CopyFileFrom(t.Path("bin/zandrelsvcmsg.dll"), "jre/bin/server/jvm.dll");
       },
       {{"FAIL", "does not export JNI_CreateJavaVM, so the launcher stops with exit code 6",
         "64-bit Java runtime"}}},
      {"class path directory empty",
       [](CheckInstallation& i) {
         TempTree& t = i.tree;
         // One removal gives two lines: the empty directory alone is a warning, but nothing else
         // supplies the server's classes, and that is a failure.
         t.Remove("lib/zandrel-server.jar");
       },
       {{"WARN", "a directory without .jar or .zip files", "fix java.class.path"},
        {"FAIL", "the class path yields no classes and no jar", "zandrel-server.jar"}}},
      {"class path entry missing",
       [](CheckInstallation& i) {
         TempTree& t = i.tree;
         // The first entry still supplies the server's class, so the entry that leads nowhere
         // stays a warning.
         t.WriteFile("config/jvm.config", "java.class.path=../lib;../gone\n");
       },
       {{"WARN", "..\\gone", "fix java.class.path"}}},
      {"class path unset",
       [](CheckInstallation& i) {
         TempTree& t = i.tree;
         // The new file has no java.class.path line at all; the other faults that rewrite
         // jvm.config repeat it to keep this line away.
         t.WriteFile("config/jvm.config", "java.args=-Xmx64m\n");
       },
       {{"FAIL", "java.class.path is empty", "java.class.path"}}},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    // A new installation for each fault, so that no change carries over to the next one.
    CheckInstallation installation;
    ASSERT_TRUE(installation.ready);
    fault.apply(installation);
    CheckReport report = RunCheck(installation);
    ASSERT_FALSE(report.run.timedOut) << "zandrelcheck did not finish";
    std::vector<ReportLine> notOk = report.NotOk();
    // Must stop the test on a mismatch, because the loop below uses the same index for both lists.
    ASSERT_EQ(fault.expected.size(), notOk.size()) << Printed(report);
    bool anyFail = false;
    for (size_t i = 0; i < notOk.size(); ++i) {
      EXPECT_EQ(fault.expected[i].level, notOk[i].level) << Printed(report);
      EXPECT_NE(std::string::npos, notOk[i].text.find(fault.expected[i].text)) << Printed(report);
      EXPECT_NE(std::string::npos, notOk[i].hint.find(fault.expected[i].hint)) << Printed(report);
      anyFail = anyFail || notOk[i].level == "FAIL";
    }
    // One FAIL is enough for exit code 1; a report with nothing worse than warnings ends with 0.
    EXPECT_EQ(anyFail ? 1u : 0u, report.run.exitCode) << Printed(report);
  }
}

// The mistakes of an operator's first week, each with exactly the lines it gives (the
// whole text; the hint by a piece) and the exit code.
struct Mistake {
  const char* name;
  std::function<void(CheckInstallation&)> apply;
  // A function and not a list, because many lines quote absolute paths of the tree, which are
  // known only once the installation exists.
  std::function<std::vector<ReportLine>(const CheckInstallation&)> expected;
  // Written out for each row and not derived from the levels as in the fault table.
  uint32_t exitCode;
  std::string directory;  // where zandrelcheck runs: relative to the tree, "" the test's own
};

// The end of the line for a main class that cannot be found because java.args ended its options
// early. The class path option comes after that word and so reaches the program as an argument,
// which leaves the VM with the directory it runs in, |bin|.
std::string NotRun(const std::string& bin) {
  return "the class path the VM gets: java.class.path comes after it and does not reach the VM, "
         "which looks in " + bin + " alone";
}

// The warning for a word in java.args that is taken as the main class. |from| goes between the
// quoted word and the rest, so a word out of an argument file reads \"Data\", from an argument
// file, is no option.
std::string EndsTheOptions(const std::string& word, const std::string& from = "") {
  return "java.args: \"" + word + "\"" + from +
         " is no option, so it ends the options and the launcher runs it as the main class, "
         "with the class path and com.quorbel.kvd.ZandrelServer as its arguments";
}

// Replaces the whole jvm.config, so a row that wants a working class path has to write
// java.class.path again.
void WriteConfig(CheckInstallation& i, const std::string& text) {
  i.tree.WriteFile("config/jvm.config", text);
}

// Unlike the fault table, this one compares the whole text of each line. A change in the wording
// of a message therefore has to be made here as well.
TEST(ZandrelcheckInstallationTest, EachMistakeGivesExactlyItsLinesAndExitCode) {
  // The lambdas that need it hold it by reference; they are called in the loop below, while it
  // still exists.
  const std::string server = "com.quorbel.kvd.ZandrelServer";
  const std::vector<Mistake> mistakes = {
      {"an unquoted blank in java.args",
       [](CheckInstallation& i) {
         // The blank splits the value, so the option ends at C:\\Zandrel and Data becomes the main
         // class. That gives a warning for the word and a failure for the class that does not
         // exist; the hint joins the two pieces again inside quotes.
         WriteConfig(i, "java.args=-Xmx256m -Dzandrel.data=C:\\Zandrel Data\njava.class.path=../lib\n");
       },
       [](const CheckInstallation& i) {
         return std::vector<ReportLine>{
             {"WARN", EndsTheOptions("Data"), "\"-Dzandrel.data=C:\\Zandrel Data\""},
             {"FAIL", "main class Data is in no directory and no jar of " + NotRun(i.tree.Path("bin")),
              "fix java.args"}};
       },
       1, ""},
      {"another class in java.args",
       [](CheckInstallation& i) {
         // Here the word is a plausible class and \"hello\" its argument. There is no split value
         // to join, so the hint shows a general example of quoting.
         WriteConfig(i, "java.args=-Xmx256m com.quorbel.kvd.OtherMain hello\njava.class.path=../lib\n");
       },
       [](const CheckInstallation& i) {
         return std::vector<ReportLine>{
             {"WARN", EndsTheOptions("com.quorbel.kvd.OtherMain"), "\"-Dname=a b\""},
             {"FAIL",
              "main class com.quorbel.kvd.OtherMain is in no directory and no jar of " +
                  NotRun(i.tree.Path("bin")),
              "fix java.args"}};
       },
       1, ""},
      {"a class with its own class path in java.args",
       [](CheckInstallation& i) {
         // The early end is the same as above, but -cp stands before the class and names the jar,
         // so the VM does find the class and the warning stays alone.
         WriteConfig(i,
                     "java.args=-cp ../lib/zandrel-server.jar com.quorbel.kvd.ZandrelServer hello\n"
                     "java.class.path=../lib\n");
       },
       [](const CheckInstallation&) {
         return std::vector<ReportLine>{
             {"WARN", EndsTheOptions("com.quorbel.kvd.ZandrelServer"), "double quotes"}};
       },
       0, ""},
      {"an unquoted blank in an argument file",
       [](CheckInstallation& i) {
         // The same mistake one level deeper: the word comes out of the file. Inside quotes an
         // argument file treats a backslash as an escape, so this hint also asks for each one to
         // be doubled.
         i.tree.WriteFile("config/server.args", "-Xmx256m\n-Dzandrel.data=C:\\Zandrel Data\n");
         WriteConfig(i, "java.args=@../config/server.args\njava.class.path=../lib\n");
       },
       [](const CheckInstallation& i) {
         return std::vector<ReportLine>{
             {"WARN", EndsTheOptions("Data", ", from an argument file,"),
              "in the argument file, put a word with blanks in double quotes, "
              "\"-Dzandrel.data=C:\\Zandrel Data\", with \\\\ for each backslash"},
             {"FAIL", "main class Data is in no directory and no jar of " + NotRun(i.tree.Path("bin")),
              "fix java.args"}};
       },
       1, ""},
      {"-jar in java.args",
       [](CheckInstallation& i) {
         // The tree has no jre/lib/modules here, so the runtime counts as one before Java 9, which
         // the expected text mentions.
         WriteConfig(i, "java.args=-jar ../lib/zandrel-server.jar\njava.class.path=../lib\n");
       },
       [](const CheckInstallation&) {
         return std::vector<ReportLine>{
             {"WARN",
              "java.args: -jar makes \"../lib/zandrel-server.jar\" the jar file whose "
              "Main-Class is run, from the class path of java.args alone (a runtime "
              "before Java 9), so com.quorbel.kvd.ZandrelServer is not run as the main "
              "class",
              "remove -jar"}};
       },
       0, ""},
      {"an option that prints and exits in java.args",
       [](CheckInstallation& i) {
         // Nothing is broken in the files, so the exit code is 0, although the service would not
         // start with this option.
         WriteConfig(i, "java.args=-Xmx64m --list-modules\njava.class.path=../lib\n");
       },
       [](const CheckInstallation&) {
         return std::vector<ReportLine>{
             {"WARN",
              "java.args: --list-modules makes the launcher print (or check) and exit "
              "before the server's main runs: the service would not start",
              "remove --list-modules from java.args"}};
       },
       0, ""},
      {"an argument file that is not there",
       [](CheckInstallation& i) {
         // A failure and not a warning, since the launcher itself stops at the file it cannot
         // open. The path is relative to bin.
         WriteConfig(i, "java.args=@../config/gone.args\njava.class.path=../lib\n");
       },
       [](const CheckInstallation&) {
         return std::vector<ReportLine>{
             {"FAIL", "java.args: the launcher stops with exit code 1: Error: could not open "
                      "`../config/gone.args'",
              "taken from bin"}};
       },
       1, ""},
      {"the server's jar moved away",
       [](CheckInstallation& i) { i.tree.Remove("lib/zandrel-server.jar"); },
       [&server](const CheckInstallation& i) {
         // The same two lines that the fault table expects by a piece, here with their whole text
         // and the directory's full path.
         return std::vector<ReportLine>{
             {"WARN",
              "class path entry ..\\lib (" + i.tree.Path("lib") +
                  "): a directory without .jar or .zip files",
              "fix java.class.path"},
             {"FAIL", "the class path yields no classes and no jar, so " + server + " cannot be found",
              "put the server's jar (zandrel-server.jar) into ..\\lib"}};
       },
       1, ""},
      {"a jar without the server's class",
       [](CheckInstallation& i) {
         // A well-formed archive that holds just another class, so there is no complaint about the
         // jar and only the main class is reported.
         i.tree.WriteFile("lib/zandrel-server.jar", MakeZip({{"com/quorbel/kvd/Other.class", "x"}}));
       },
       [&server](const CheckInstallation&) {
         return std::vector<ReportLine>{
             {"FAIL", "main class " + server + " is in no directory and no jar of the class path",
              "zandrel-server.jar"}};
       },
       1, ""},
      {"a damaged jar",
       [](CheckInstallation& i) { i.tree.WriteFile("lib/zandrel-server.jar", "not a zip file\n"); },
       [&server](const CheckInstallation& i) {
         // The damaged file is a warning of its own. As it was the one source of classes, the
         // failure is the same as when the jar is gone.
         return std::vector<ReportLine>{
             {"WARN",
              "class path jar " + i.tree.Path("lib/zandrel-server.jar") +
                  ": not a jar or zip file (no end record), so the VM reads no classes from it",
              "replace it"},
             {"FAIL", "the class path yields no classes and no jar, so " + server + " cannot be found",
              "zandrel-server.jar"}};
       },
       1, ""},
      {"a blank before = in jvm.config",
       [](CheckInstallation& i) {
         // The key is everything before the equals sign, so it ends in a blank and matches
         // nothing. The class path is still read, and the run ends with 0.
         WriteConfig(i, "java.args = -Xmx256m\njava.class.path=../lib\n");
       },
       [](const CheckInstallation&) {
         return std::vector<ReportLine>{
             {"WARN",
              "jvm.config key \"java.args \" is not read: the blank or tab before \"=\" belongs to "
              "the key, so java.args is not set",
              "write java.args=<value>"}};
       },
       0, ""},
      {"java.classpath for java.class.path",
       [](CheckInstallation& i) { WriteConfig(i, "java.args=-Xmx256m\njava.classpath=../lib\n"); },
       [](const CheckInstallation&) {
         // The misspelt key leaves the real one unset, so the warning about the spelling is
         // followed by the failure about the empty class path.
         return std::vector<ReportLine>{
             {"WARN",
              "jvm.config key \"java.classpath\" is not read: a near miss of java.class.path, "
              "which is not set by it",
              "write java.class.path=<value>"},
             {"FAIL", "java.class.path is empty: the server's classes cannot be found",
              "set java.class.path"}};
       },
       1, ""},
      {"a second java.args line",
       [](CheckInstallation& i) {
         WriteConfig(i, "java.args=-Xmx256m\njava.class.path=../lib\njava.args=-Xmx1g\n");
       },
       [](const CheckInstallation&) {
         return std::vector<ReportLine>{
             {"WARN",
              "jvm.config line 3 sets \"java.args\" again, which line 1 already set: the "
              "launcher reads the first line of a key only, so line 3 is not read",
              "put the whole value on line 1, and remove this line or make it a comment"}};
       },
       0, ""},
      // The end record's 16-bit count holds 70001 - 65536 = 4465; the class is the last
      // entry.
      {"a jar of more than 65535 entries",
       [](CheckInstallation& i) {
         std::vector<ZipEntry> entries;
         // 70000 small entries and the server's class make 70001. A reader that trusted the 16-bit
         // count would stop after 4465 entries and miss the class at the end.
         for (int n = 0; n < 70000; ++n) entries.push_back({"c/" + std::to_string(n) + ".class", ""});
         entries.push_back({"com/quorbel/kvd/ZandrelServer.class", "\xca\xfe\xba\xbe"});
         // A failed assertion leaves this lambda and not the test, so the loop would still run the
         // check after it.
         ASSERT_TRUE(i.tree.WriteFile("lib/zandrel-server.jar", MakeZip(entries)));
       },
       [](const CheckInstallation&) { return std::vector<ReportLine>{}; }, 0, ""},
      // Its offsets lie beyond 32 bits' signed reach; the stub before the archive is a hole
      // in the file, so it takes no room on the disk.
      {"a jar of more than 2 GB",
       [](CheckInstallation& i) {
         std::ofstream jar(i.tree.Path("lib/zandrel-server.jar"), std::ios::binary);
         // 5 * 2^29 is 2684354560 bytes, or 2.5 GB: above 2^31, which signed 32-bit offsets cannot
         // reach, and below 4 GB. The shift is done on a streamoff because the result does not fit
         // in an int.
         jar.seekp(std::streamoff{5} << 29);
         std::string bytes = ServerJar();
         jar.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
         // Closed before the stream's state is read, so that an error while the last bytes are
         // written out is seen too.
         jar.close();
         ASSERT_FALSE(jar.fail());
         // Opened at its end, so the position is the file's size. It must be the hole plus the
         // jar, or the row would pass without testing a large file.
         std::ifstream written(i.tree.Path("lib/zandrel-server.jar"), std::ios::binary | std::ios::ate);
         ASSERT_EQ((std::streamoff{5} << 29) + static_cast<std::streamoff>(bytes.size()),
                   static_cast<std::streamoff>(written.tellg()));
       },
       [](const CheckInstallation&) { return std::vector<ReportLine>{}; }, 0, ""},
      {"health keys the Linux watchdog cannot use",
       [](CheckInstallation& i) {
         // Two keys, two warnings: the time-out 0 is raised to 1, while the path without a leading
         // slash cannot be used at all. Neither makes the run fail.
         WriteConfig(i, "java.args=-Xmx256m\njava.class.path=../lib\nhealth.timeout=0\n"
                        "health.path=up\n");
       },
       [](const CheckInstallation&) {
         return std::vector<ReportLine>{
             {"WARN", "jvm.config: health.timeout=0 is below its minimum; 1 is used",
              "write a whole number of seconds"},
             {"WARN",
              "jvm.config: health.path=up does not start with /, holds a blank or control "
              "character, or is too long: the Linux watchdog does not probe",
              "write a path that starts with /"}};
       },
       0, ""},
      {"a java.home that names no runtime while ..\\jre is there",
       [](CheckInstallation& i) {
         // The launcher falls back to the jre of the tree, and the line names it. It is still a
         // failure, because the setting itself points nowhere.
         WriteConfig(i, "java.home=C:\\nowhere\njava.class.path=../lib\n");
       },
       [](const CheckInstallation& i) {
         return std::vector<ReportLine>{
             {"FAIL",
              "java.home=\"C:\\nowhere\" names no runtime (no bin\\java.exe in C:\\nowhere or its "
              "jre), so the launcher takes " + i.tree.Path("jre") +
                  " instead, chosen by the directory above bin or its jre, which holds "
                  "bin\\java.dll",
              "the service takes JAVA_HOME from the system's environment, not from this "
              "console's"}};
       },
       1, ""},
      {"a jvm.dll without JNI_GetDefaultJavaVMInitArgs",
       [](CheckInstallation& i) {
         std::string dll = i.tree.ReadFile("jre/bin/server/jvm.dll");
         std::string name = "JNI_GetDefaultJavaVMInitArgs";
         // The zero byte is part of the search, so the match has to end where the name ends and
         // cannot be the start of a longer one.
         size_t at = dll.find(name + std::string(1, '\0'));
         ASSERT_NE(std::string::npos, at);
         // The new name differs in its last letter and has the same 28 characters, so nothing in
         // the library moves and it stays loadable as a file; just this export is gone.
         dll.replace(at, name.size(), "JNI_GetDefaultJavaVMInitArgX");
         ASSERT_TRUE(i.tree.WriteFile("jre/bin/server/jvm.dll", dll));
       },
       [](const CheckInstallation& i) {
         return std::vector<ReportLine>{
             {"FAIL",
              "jvm.dll " + i.tree.Path("bin") +
                  "\\..\\jre\\bin\\server\\jvm.dll: does not export JNI_GetDefaultJavaVMInitArgs, so "
                  "the launcher stops with exit code 6",
              "64-bit Java runtime"}};
       },
       1, ""},
      {"classes in a directory",
       [](CheckInstallation& i) {
         // The directories repeat the package name, as the VM expects of a class outside a jar. No
         // jar is on the class path in this row, and still no line may complain.
         i.tree.WriteFile("classes/com/quorbel/kvd/ZandrelServer.class", "\xca\xfe\xba\xbe");
         WriteConfig(i, "java.class.path=../classes\n");
       },
       [](const CheckInstallation&) { return std::vector<ReportLine>{}; }, 0, ""},
      // Relative paths are taken from bin, as the service's launcher takes them.
      {"a relative java.home, checked from another directory",
       [](CheckInstallation& i) { WriteConfig(i, "java.home=..\\jre\njava.class.path=../lib\n"); },
       [](const CheckInstallation&) { return std::vector<ReportLine>{}; }, 0, "config"},
  };
  // Breaks a new installation, runs the check and compares level, whole text, a piece of the hint
  // and the exit code.
  for (const Mistake& mistake : mistakes) {
    SCOPED_TRACE(mistake.name);
    CheckInstallation installation;
    ASSERT_TRUE(installation.ready);
    mistake.apply(installation);
    // Only the last row names a directory. An empty string leaves the run in the test's own
    // directory, as the other rows do.
    std::string directory =
        mistake.directory.empty() ? "" : installation.tree.Path(mistake.directory);
    CheckReport report = RunCheck(installation, {}, directory);
    ASSERT_FALSE(report.run.timedOut) << "zandrelcheck did not finish";
    // Asked for after the change was made, with the paths of this very tree.
    std::vector<ReportLine> expected = mistake.expected(installation);
    std::vector<ReportLine> notOk = report.NotOk();
    ASSERT_EQ(expected.size(), notOk.size()) << Printed(report);
    for (size_t i = 0; i < notOk.size(); ++i) {
      EXPECT_EQ(expected[i].level, notOk[i].level) << Printed(report);
      EXPECT_EQ(expected[i].text, notOk[i].text) << Printed(report);
      EXPECT_NE(std::string::npos, notOk[i].hint.find(expected[i].hint))
          << expected[i].hint << "\n" << Printed(report);
    }
    EXPECT_EQ(mistake.exitCode, report.run.exitCode) << Printed(report);
  }
}

// The test runtime that imports vcruntime140_1.dll, with that library in jre\bin and a
// release file; |importName| replaces the imported name (of the same length) in its
// copy of jvm.dll.
void UseCRuntimeVm(CheckInstallation& installation, const std::string& importName) {
  // The assertions in here return from this function only, so a caller goes on after a failed copy
  // and its test is already marked as failed.
  TempTree& t = installation.tree;
  std::string vm = BinaryDirectory() + "\\testjvm\\c_runtime_vm\\jvm.dll";
  ASSERT_TRUE(t.CopyFileFrom(vm, "jre/bin/server/jvm.dll"));
  ASSERT_TRUE(t.CopyFileFrom(BinaryDirectory() + "\\testjvm\\c_runtime\\vcruntime140_1.dll",
                             "jre/bin/vcruntime140_1.dll"));
  // Gives the runtime a version to report; the plain test installation has none and is listed as
  // not named.
  ASSERT_TRUE(t.WriteFile("jre/release", "IMPLEMENTOR=\"test\"\nJAVA_VERSION=\"17.0.2\"\n"));
  // The library already imports this name, so there is nothing to replace.
  if (importName == "vcruntime140_1.dll") return;
  std::string bytes = t.ReadFile("jre/bin/server/jvm.dll");
  // The length 19 is the 18 characters and the zero byte behind them, so the whole imported name
  // is matched.
  size_t at = bytes.find(std::string("vcruntime140_1.dll\0", 19));
  ASSERT_NE(std::string::npos, at);
  // A name of another length would shift the bytes behind it and break the positions stored in the
  // library.
  ASSERT_EQ(importName.size(), 18u);
  bytes.replace(at, importName.size(), importName);
  ASSERT_TRUE(t.WriteFile("jre/bin/server/jvm.dll", bytes));
}

TEST(ZandrelcheckInstallationTest, TheRuntimesVersionAndWhereTheVmsImportsResolve) {
  CheckInstallation installation;
  ASSERT_TRUE(installation.ready);
  // The library's real import, so it resolves to the copy in the runtime's bin directory.
  UseCRuntimeVm(installation, "vcruntime140_1.dll");
  CheckReport report = RunCheck(installation);
  ASSERT_FALSE(report.run.timedOut) << "zandrelcheck did not finish";
  EXPECT_EQ(0u, report.run.exitCode) << Printed(report);
  EXPECT_TRUE(report.NotOk().empty()) << Printed(report);
  // No java.home: the runtime is the jre beside bin, as the launcher names it.
  std::string jre = installation.tree.Path("bin") + "\\..\\jre";
  // The first two lines give the exact file that was found. The third stops after the colon,
  // because the place of KERNEL32.dll depends on the machine.
  for (const std::string& line :
       {"Java runtime version 17.0.2, from " + jre + "\\release",
        "jvm.dll imports vcruntime140_1.dll: " + jre + "\\bin\\vcruntime140_1.dll, the runtime's own",
        std::string("jvm.dll imports KERNEL32.dll: ")}) {
    EXPECT_NE(std::string::npos, report.run.out.find(line)) << line << "\n" << Printed(report);
  }
}

// The same patched import twice: first with no file of that name, which stops the VM from loading,
// then with one in the launcher's bin, which works but does not belong to the runtime.
TEST(ZandrelcheckInstallationTest, AnImportFoundNowhereFailsAndOneOutsideTheRuntimeWarns) {
  const char kGone[] = "zandrel_gone_1.dll";
  {
    CheckInstallation installation;
    ASSERT_TRUE(installation.ready);
    UseCRuntimeVm(installation, kGone);
    CheckReport report = RunCheck(installation);
    ASSERT_FALSE(report.run.timedOut) << "zandrelcheck did not finish";
    std::vector<ReportLine> notOk = report.NotOk();
    ASSERT_EQ(1u, notOk.size()) << Printed(report);
    EXPECT_EQ("FAIL", notOk[0].level);
    EXPECT_EQ("jvm.dll imports zandrel_gone_1.dll: found nowhere, so the VM cannot be loaded",
              notOk[0].text);
    EXPECT_NE(std::string::npos, notOk[0].hint.find("install the runtime again"));
    EXPECT_EQ(1u, report.run.exitCode);
  }
  {
    CheckInstallation installation;
    ASSERT_TRUE(installation.ready);
    UseCRuntimeVm(installation, kGone);
    // The runtime's library is copied under the missing name, so the import now resolves, but in
    // the directory of the launcher.
    ASSERT_TRUE(installation.tree.CopyFileFrom(installation.tree.Path("jre/bin/vcruntime140_1.dll"),
                                               std::string("bin/") + kGone));
    CheckReport report = RunCheck(installation);
    ASSERT_FALSE(report.run.timedOut) << "zandrelcheck did not finish";
    std::vector<ReportLine> notOk = report.NotOk();
    ASSERT_EQ(1u, notOk.size()) << Printed(report);
    EXPECT_EQ("WARN", notOk[0].level);
    EXPECT_EQ("jvm.dll imports zandrel_gone_1.dll: " + installation.tree.Path("bin") + "\\" +
                  kGone + ", outside the runtime and the system directory",
              notOk[0].text);
    // The hint names the place where the file belongs, the bin directory of the runtime.
    EXPECT_NE(std::string::npos, notOk[0].hint.find(installation.tree.Path("bin") + "\\..\\jre\\bin"));
    EXPECT_EQ(0u, report.run.exitCode);
  }
}

TEST(ZandrelcheckInstallationTest, APortHeldByAnotherProgramFails) {
  CheckInstallation installation;
  ASSERT_TRUE(installation.ready);
  // Holds the port until the end of the test, so it is taken during the whole run of the check.
  Listener holder(installation.shutdownPort);
  ASSERT_TRUE(holder.listening());
  CheckReport report = RunCheck(installation);
  ASSERT_FALSE(report.run.timedOut) << "zandrelcheck did not finish";
  std::vector<ReportLine> notOk = report.NotOk();
  // The HTTP port is free, so a second line would mean that the check blames the wrong one.
  ASSERT_EQ(1u, notOk.size()) << Printed(report);
  EXPECT_EQ("FAIL", notOk[0].level);
  EXPECT_EQ("zandrel.shutdownPort " + std::to_string(installation.shutdownPort) +
                " is already in use by another program",
            notOk[0].text);
  EXPECT_NE(std::string::npos, notOk[0].hint.find("stop that program"));
  EXPECT_EQ(1u, report.run.exitCode);
}

// A new tree checked beside the old server that still runs (an upgrade side by side): the
// two ports it holds give exactly the two lines the guide names, and nothing else.
TEST(ZandrelcheckInstallationTest, ACopyCheckedWhileTheOldServerRunsFailsOnItsPortsOnly) {
  CheckInstallation installation;
  ASSERT_TRUE(installation.ready);
  // Both listeners must live at the same time, as the old server would hold both ports.
  Listener shutdown(installation.shutdownPort);
  Listener http(installation.httpPort);
  ASSERT_TRUE(shutdown.listening() && http.listening());
  CheckReport report = RunCheck(installation);
  ASSERT_FALSE(report.run.timedOut) << "zandrelcheck did not finish";
  std::vector<ReportLine> notOk = report.NotOk();
  ASSERT_EQ(2u, notOk.size()) << Printed(report);
  const std::string hint =
      "stop that program, or choose another port in config\\application.properties";
  // The report gives the shutdown port first, then the HTTP port. The hint is the same for both
  // and is compared as a whole here.
  for (size_t i = 0; i < 2; ++i) {
    std::string key = i == 0 ? "zandrel.shutdownPort " : "zandrel.httpPort ";
    int port = i == 0 ? installation.shutdownPort : installation.httpPort;
    EXPECT_EQ("FAIL", notOk[i].level);
    EXPECT_EQ(key + std::to_string(port) + " is already in use by another program", notOk[i].text);
    EXPECT_EQ(hint, notOk[i].hint);
  }
  EXPECT_EQ(1u, report.run.exitCode);
}

// Covers two ways of asking for help and one argument too many, as the tool takes at most one
// service name. Exit code 2 keeps a wrong call apart from a check that found a failure, which
// gives 1.
TEST(ZandrelcheckInstallationTest, UsageErrorsExitWithTwo) {
  CheckInstallation installation;
  ASSERT_TRUE(installation.ready);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-help"}, {"/?"}, {"a", "b"}}) {
    CheckReport report = RunCheck(installation, arguments);
    ASSERT_FALSE(report.run.timedOut) << "zandrelcheck did not finish";
    EXPECT_EQ(2u, report.run.exitCode) << Printed(report);
    EXPECT_NE(std::string::npos, report.run.out.find("Usage: zandrelcheck [service-name]"));
    // No report line may appear next to the usage text, so a wrong call must not start the checks.
    EXPECT_TRUE(report.lines.empty());
  }
}

}  // namespace
