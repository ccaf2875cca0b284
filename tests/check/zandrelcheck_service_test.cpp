// zandrelcheck with a service name: the service installed from the installation itself,
// then one fault each in its configuration and its registry values.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "rules/scoped_handle.h"
#include "tests/check/zandrelcheck_test_support.h"
#include "tests/service/service_test_support.h"
#include "testsupport/fixtures/paths.h"
#include "testsupport/fixtures/patience.h"

namespace {

// Installs |name| from the installation's own wrapper.
bool InstallFrom(const CheckInstallation& installation, const std::string& name) {
  // The service outlives this call, and so does its registry key, where the tests write their
  // values. Each caller removes the service after its last check run.
  ProcessResult result = RunProcess({installation.tree.Path("bin/zandrelsvc.exe"), "-install",
                                     "-serviceName", name, "-displayName", name + " display"});
  return result.started && !result.timedOut && result.exitCode == 0;
}

// The baseline for the other tests: a freshly installed service gives one WARN and exit code 0.
// The later tests count on this one line when they expect two.
TEST(ZandrelcheckServiceTest, AnInstalledServiceWarnsOnlyAboutLocalSystem) {
  CheckInstallation installation;
  ASSERT_TRUE(installation.ready);
  std::string name = UniqueServiceName("Chk");
  ASSERT_TRUE(InstallFrom(installation, name));
  CheckReport report = RunCheck(installation, {name});
  // Removal comes before the first assert on the report, since a failed ASSERT leaves the test at
  // once and would leave the service behind.
  RemoveServiceQuietly(name);
  ASSERT_FALSE(report.run.timedOut) << "zandrelcheck did not finish";
  EXPECT_EQ(0u, report.run.exitCode) << Printed(report);
  std::vector<ReportLine> notOk = report.NotOk();
  // Has to be an ASSERT: the lines below read element 0, which an empty list does not have.
  ASSERT_EQ(1u, notOk.size()) << Printed(report);
  EXPECT_EQ("WARN", notOk[0].level);
  EXPECT_EQ("account: LocalSystem, which may do anything on this machine", notOk[0].text);
  EXPECT_NE(std::string::npos,
            notOk[0].hint.find("sc.exe config " + name + " obj= \"NT SERVICE\\" + name + "\""));
  // Looks in the raw output, whatever the level. That these lines are OK follows from the count
  // above, which leaves room for the LocalSystem line only.
  for (const char* part :
       {"is installed", "this wrapper", "start type: automatic", "state: stopped",
        "StartTimeout: not set, 240 s", "Parameters: not set", "event source", "logs directory"}) {
    EXPECT_NE(std::string::npos, report.run.out.find(part)) << part << "\n" << Printed(report);
  }
}

// Each case gets its own installation and service, so no fault can hide or add to another.
TEST(ZandrelcheckServiceTest, EachFaultTurnsExactlyItsLine) {
  struct Fault {
    const char* name;
    const char* value;  // written as REG_SZ, or REG_BINARY when |binary|
    // A std::string and not a const char*, because binary data may hold zero bytes: the
    // StopTimeout case gives its length 4 explicitly, or the string would end at the first zero.
    std::string data;
    bool binary;
    // Compared as a whole, while |text| and |hint| need only occur in the line.
    const char* level;
    const char* text;
    const char* hint;
  };
  // Some numbers behind the texts: 5000 characters and the closing zero make the 5001 bytes; 8
  // bytes are more than the 4 of a DWORD; "-Xmx1g -Dzandrel.x=1" has 6 + 1 + 13 = 20 characters.
  // The 261 s to be ruled out is 300, or 0x12C, with its low byte replaced by 05, which gives
  // 0x105.
  const Fault faults[] = {
      {"start time-out below its minimum", "StartTimeout", "30", false, "WARN",
       "StartTimeout: \"30\" is below the minimum of 60 s and is ignored; 240 s applies",
       "-starttimeout <seconds>"},
      {"log size below its minimum", "LogFileSize", "100", false, "WARN",
       "LogFileSize: \"100\" is below the minimum of 200 KB", "-logfilesize <kilobytes>"},
      {"stop time-out of the wrong type", "StopTimeout", std::string("\x2c\x01\0\0", 4), true,
       "WARN", "StopTimeout: stored as REG_BINARY", "it must be REG_SZ"},
      {"NoRestart as text", "NoRestart", "1", false, "WARN", "NoRestart: stored as REG_SZ",
       "REG_DWORD"},
      {"NoRestart too long", "NoRestart", std::string(8, '\1'), true, "WARN",
       "more than a DWORD: cannot be read and is ignored", "REG_DWORD"},
      {"Parameters too long", "Parameters", std::string(5000, 'x'), false, "WARN",
       "Parameters: 5001 bytes, more than the 4196", "tabs"},
      {"RestartDelay as text that is no number", "RestartDelay", "60s", false, "WARN",
       "RestartDelay: REG_SZ \"60s\" is not a decimal number: ignored, 0 s (the default) "
       "applies",
       "store digits only"},
      {"a -password in another case", "Parameters", "-Password\tsecret-42", false, "WARN",
       "Parameters holds a -password (not shown)", "restrict reading"},
      {"Parameters with blanks but no tab", "Parameters", "-Xmx1g -Dzandrel.x=1", false, "WARN",
       "Parameters: set, 20 characters (not shown), with blanks but no tab: the wrapper splits it "
       "at tabs only and appends each token unquoted to the launcher's command lines, so the "
       "blanks split it into words there, and a -username or -password written with blanks is no "
       "pair: the password reaches the start command line",
       "one token between each two tabs"},
      // Filled with zeros, as the wrapper reads it: not 261 s (05 over the default's 300).
      {"RestartDelayMax of one byte", "RestartDelayMax", "\x05", true, "WARN",
       "RestartDelayMax: stored as REG_BINARY of 1 bytes; read as 5 s", "REG_DWORD"},
  };
  for (const Fault& fault : faults) {
    // Adds the case's name to each failure in this pass. A failed ASSERT ends the whole test, so
    // the cases after it do not run.
    SCOPED_TRACE(fault.name);
    CheckInstallation installation;
    ASSERT_TRUE(installation.ready);
    std::string name = UniqueServiceName("Chf");
    ASSERT_TRUE(InstallFrom(installation, name));
    // |binary| chooses the registry type as well as the writer, and for several cases the type
    // itself is the fault.
    bool written = fault.binary
                       ? WriteRegistryBinary(ServiceKeyPath(name), fault.value, fault.data)
                       : WriteRegistryString(ServiceKeyPath(name), fault.value, fault.data);
    CheckReport report = RunCheck(installation, {name});
    RemoveServiceQuietly(name);
    ASSERT_TRUE(written);
    ASSERT_FALSE(report.run.timedOut) << "zandrelcheck did not finish";
    std::vector<ReportLine> notOk = report.NotOk();
    // The LocalSystem line comes first, then the fault's.
    ASSERT_EQ(2u, notOk.size()) << Printed(report);
    // The count of two before this makes both indexes valid and shows that the fault changed no
    // other line for the worse.
    EXPECT_NE(std::string::npos, notOk[0].text.find("LocalSystem"));
    EXPECT_EQ(fault.level, notOk[1].level) << Printed(report);
    EXPECT_NE(std::string::npos, notOk[1].text.find(fault.text)) << Printed(report);
    EXPECT_NE(std::string::npos, notOk[1].hint.find(fault.hint)) << Printed(report);
  }
}

// Exit code 0, the LocalSystem line, then exactly one WARN of |text| whose hint holds
// |hint|.
void ExpectOneWarningBesidesLocalSystem(const CheckReport& report, const std::string& text,
                                        const std::string& hint) {
  // An ASSERT that fails in here returns from this helper only; the calling test goes on. Callers
  // therefore remove the service and assert their own preconditions before they call it.
  ASSERT_FALSE(report.run.timedOut) << "zandrelcheck did not finish";
  EXPECT_EQ(0u, report.run.exitCode) << Printed(report);
  std::vector<ReportLine> notOk = report.NotOk();
  // Guards the two indexes below; with fewer lines they would read past the end of the list.
  ASSERT_EQ(2u, notOk.size()) << Printed(report);
  EXPECT_NE(std::string::npos, notOk[0].text.find("LocalSystem"));
  EXPECT_EQ("WARN", notOk[1].level);
  // The whole text has to be equal, so a caller passes the complete sentence; of the hint a part
  // is enough.
  EXPECT_EQ(text, notOk[1].text);
  EXPECT_NE(std::string::npos, notOk[1].hint.find(hint)) << notOk[1].hint;
}

// A ceiling of the back-off below its first delay turns the back-off off: said once.
TEST(ZandrelcheckServiceTest, ACeilingBelowTheFirstRestartDelayWarns) {
  CheckInstallation installation;
  ASSERT_TRUE(installation.ready);
  std::string name = UniqueServiceName("Chd");
  ASSERT_TRUE(InstallFrom(installation, name));
  // The lower of the two values wins, so 5 s under a ceiling of 0 s becomes 0 s and the restart
  // follows at once. If the first write fails the second is skipped, and |written| is false either
  // way.
  bool written = WriteRegistryDword(ServiceKeyPath(name), "RestartDelay", 5) &&
                 WriteRegistryDword(ServiceKeyPath(name), "RestartDelayMax", 0);
  CheckReport report = RunCheck(installation, {name});
  RemoveServiceQuietly(name);
  ASSERT_TRUE(written);
  ExpectOneWarningBesidesLocalSystem(report,
                                     "RestartDelayMax 0 s is below RestartDelay 5 s: the ceiling "
                                     "wins, so a server that keeps failing is restarted at once",
                                     "/v RestartDelayMax /t REG_DWORD");
}

// Numbers typed with reg add without /t are REG_SZ: read as typed, here and by the wrapper,
// and the advice that follows uses them as read (not as their bytes, 12342 s for "60").
TEST(ZandrelcheckServiceTest, RestartDelaysStoredAsTextAreReadAsTyped) {
  CheckInstallation installation;
  ASSERT_TRUE(installation.ready);
  std::string name = UniqueServiceName("Cht");
  ASSERT_TRUE(InstallFrom(installation, name));
  // Both values go in as REG_SZ. Taken as a number, the characters "60" are the bytes 0x36 and
  // 0x30, that is 0x3036 or 12342, the misreading this test rules out.
  bool written = WriteRegistryString(ServiceKeyPath(name), "RestartDelay", "60") &&
                 WriteRegistryString(ServiceKeyPath(name), "RestartDelayMax", "30");
  CheckReport report = RunCheck(installation, {name});
  RemoveServiceQuietly(name);
  ASSERT_TRUE(written);
  // The raw output pads the level to six columns, so four blanks follow OK and two follow WARN or
  // FAIL; the searched strings need exactly that many.
  EXPECT_NE(std::string::npos, report.run.out.find("OK    RestartDelay: 60 s, stored as REG_SZ \"60\""))
      << Printed(report);
  EXPECT_NE(std::string::npos,
            report.run.out.find("OK    RestartDelayMax: 30 s, stored as REG_SZ \"30\""))
      << Printed(report);
  // Storing the numbers as text is no warning in itself, so the ceiling's line is the only one
  // besides LocalSystem's: 30 s is below 60 s, each wait is cut to 30 s, and the hint names 60 as
  // the least useful ceiling.
  ExpectOneWarningBesidesLocalSystem(report,
                                     "RestartDelayMax 30 s is below RestartDelay 60 s: the ceiling "
                                     "wins, so every restart after a short run waits 30 s",
                                     "raise it to at least 60:");
}

// ServerEnvironment and ExitActions as the wrapper would read them, secrets not shown, and
// the warnings that come with them.
TEST(ZandrelcheckServiceTest, TheServerEnvironmentAndExitActionsAreShownAsTheWrapperReadsThem) {
  CheckInstallation installation;
  ASSERT_TRUE(installation.ready);
  std::string name = UniqueServiceName("Che");
  ASSERT_TRUE(InstallFrom(installation, name));
  // Each entry shows one form: a plain value, an empty one that takes the variable away from the
  // launcher, a secret to be masked, and a variable the VM itself reads. Of the exit codes one is
  // hexadecimal, and 0x2A has to come out as 42.
  bool written =
      WriteRegistryMultiString(ServiceKeyPath(name), "ServerEnvironment",
                               {"FOO=bar", "TMP=", "API_TOKEN=s3cret", "_JAVA_OPTIONS=-Xmx1g"}) &&
      WriteRegistryMultiString(ServiceKeyPath(name), "ExitActions", {"0=stop", "0x2A=fail"});
  CheckReport report = RunCheck(installation, {name});
  RemoveServiceQuietly(name);
  ASSERT_TRUE(written);
  ASSERT_FALSE(report.run.timedOut) << "zandrelcheck did not finish";
  // The two lines expected as WARN below do not change the exit code.
  EXPECT_EQ(0u, report.run.exitCode) << Printed(report);
  for (const char* part :
       {"OK    ServerEnvironment: the launcher gets FOO=bar",
        "OK    ServerEnvironment: the launcher gets no TMP",
        "OK    ServerEnvironment: the launcher gets API_TOKEN=(value not shown)",
        "WARN  ServerEnvironment sets _JAVA_OPTIONS, which changes the VM's options behind "
        "java.args",
        "WARN  ServerEnvironment: every user of this machine may read the service's key",
        "OK    ExitActions: 0 stop, 42 fail"}) {
    EXPECT_NE(std::string::npos, report.run.out.find(part)) << part << "\n" << Printed(report);
  }
  // The name API_TOKEN may be shown, its value may not, in any line of the output.
  EXPECT_EQ(std::string::npos, report.run.out.find("s3cret")) << Printed(report);
}

// Each hook's program is judged as code: found (a relative one in bin), not found, or with a
// blank and no quotes.
TEST(ZandrelcheckServiceTest, EachHooksProgramIsFoundOrItsFaultNamed) {
  CheckInstallation installation;
  ASSERT_TRUE(installation.ready);
  // Puts a program that really exists into a folder with a blank, so the two stop hooks below
  // differ only in their quotes and not in whether the file is there.
  ASSERT_TRUE(installation.tree.CopyFileFrom(installation.tree.Path("bin/zandrel.exe"),
                                             "my tools/check.exe"));
  std::string name = UniqueServiceName("Chh");
  ASSERT_TRUE(InstallFrom(installation, name));
  std::string spaced = installation.tree.Path("my tools/check.exe");
  // In this order: a relative name that is found in bin, a name that is found nowhere, a path with
  // a blank but no quotes, and the same path quoted. Arguments follow three of them, so the
  // program has to be split off first.
  bool written =
      WriteRegistryString(ServiceKeyPath(name), "PreStartCommand", "zandrel.exe -hook pre") &&
      WriteRegistryString(ServiceKeyPath(name), "PostStartCommand", "missing-program.exe") &&
      WriteRegistryString(ServiceKeyPath(name), "PreStopCommand", spaced + " -a") &&
      WriteRegistryString(ServiceKeyPath(name), "PostStopCommand", "\"" + spaced + "\" -a");
  CheckReport report = RunCheck(installation, {name});
  RemoveServiceQuietly(name);
  ASSERT_TRUE(written);
  ASSERT_FALSE(report.run.timedOut) << "zandrelcheck did not finish";
  // The missing program and the unquoted path are both FAIL lines, and one would be enough for
  // exit code 1.
  EXPECT_EQ(1u, report.run.exitCode) << Printed(report);
  // The elements of the list must all have one type for it to be deduced, which is why the plain
  // literal is wrapped in std::string.
  for (const std::string& part :
       {"OK    PreStartCommand: runs " + installation.tree.Path("bin/zandrel.exe"),
        std::string("FAIL  PostStartCommand: the program missing-program.exe is not found"),
        "FAIL  PreStopCommand: the program " + spaced + " holds a blank and is not quoted",
        "OK    PostStopCommand: runs " + spaced}) {
    EXPECT_NE(std::string::npos, report.run.out.find(part)) << part << "\n" << Printed(report);
  }
}

// LogDirectory names where the logs go: its own line, and the logs' lines for that folder.
TEST(ZandrelcheckServiceTest, LogDirectoryIsCheckedWhereItPoints) {
  CheckInstallation installation;
  ASSERT_TRUE(installation.ready);
  std::string name = UniqueServiceName("Chl");
  ASSERT_TRUE(InstallFrom(installation, name));
  std::string elsewhere = installation.tree.Path("elsewhere");
  // An absolute path, which is accepted and then also used for the line about the logs directory.
  bool written = WriteRegistryString(ServiceKeyPath(name), "LogDirectory", elsewhere);
  CheckReport report = RunCheck(installation, {name});
  // Overwrites the value of the same service with a relative name, so the first check has to be
  // finished by now and the service may be removed only after the second.
  bool relativeWritten = WriteRegistryString(ServiceKeyPath(name), "LogDirectory", "logs2");
  CheckReport relative = RunCheck(installation, {name});
  RemoveServiceQuietly(name);
  ASSERT_TRUE(written && relativeWritten);
  ASSERT_FALSE(report.run.timedOut || relative.run.timedOut) << "zandrelcheck did not finish";
  EXPECT_NE(std::string::npos, report.run.out.find("OK    LogDirectory: " + elsewhere))
      << Printed(report);
  EXPECT_NE(std::string::npos, report.run.out.find("OK    logs directory " + elsewhere))
      << Printed(report);
  EXPECT_NE(std::string::npos,
            relative.run.out.find("WARN  LogDirectory: \"logs2\" (REG_SZ) is not used"))
      << Printed(relative);
}

// True means that the start was accepted, not that the service runs or will keep running; callers
// wait for the state they need. When the manager cannot be opened, |service| stays invalid and
// StartServiceA is not called. The handles close in reverse order, the service's first.
bool StartByName(const std::string& name) {
  ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  ScopedServiceHandle service(
      manager.valid() ? OpenServiceA(manager.get(), name.c_str(), SERVICE_START) : nullptr);
  return service.valid() && StartServiceA(service.get(), 0, nullptr);
}

// The last exit's hint names both logs and what each holds.
TEST(ZandrelcheckServiceTest, ALauncherThatEndedEarlyIsExplainedWithBothLogs) {
  CheckInstallation installation;
  ASSERT_TRUE(installation.ready);
  // Written before the start so that this run uses it. The 50 given here is the exit code that the
  // expected line reports for the launcher.
  ASSERT_TRUE(installation.tree.WriteFile(
      "config/jvm.config", "java.args=-Dzandrel.test.exitCode=50\njava.class.path=../lib\n"));
  std::string name = UniqueServiceName("Che");
  ASSERT_TRUE(InstallFrom(installation, name));
  bool started = StartByName(name);
  // An accepted start takes the service out of the stopped state, so stopped seen after it means
  // that the run has ended. Without a start there is nothing to wait for, and the time-out is not
  // spent. The check comes after this because it reports how that run ended.
  bool stopped = started && WaitForState(name, SERVICE_STOPPED, kPatienceMs);
  CheckReport report = RunCheck(installation, {name});
  RemoveServiceQuietly(name);
  ASSERT_TRUE(started);
  ASSERT_TRUE(stopped) << "the service did not finish";
  // Two codes appear in the text: 1 is what the service reported to the system, 50 is what the
  // launcher returned to the wrapper.
  ExpectOneWarningBesidesLocalSystem(
      report,
      "last exit: service-specific code 1: the launcher ended with exit code 50 before the "
      "server had started",
      "read logs\\zandrel-out.log (the server's own output) and logs\\zandrel-err.log (the "
      "launcher's and the VM's errors, a Java exception's stack trace among them) for the "
      "server's reason");
}

TEST(ZandrelcheckServiceTest, AServiceOfAnotherInstallationOrNoneFails) {
  CheckInstallation installation;
  ASSERT_TRUE(installation.ready);
  std::string missing = UniqueServiceName("Chm");
  // Nothing was installed under this name, so there is nothing to remove and no account to warn
  // about: the FAIL line stands alone, without the LocalSystem line of the other tests.
  CheckReport absent = RunCheck(installation, {missing});
  ASSERT_FALSE(absent.run.timedOut) << "zandrelcheck did not finish";
  EXPECT_EQ(1u, absent.run.exitCode);
  ASSERT_EQ(1u, absent.NotOk().size()) << Printed(absent);
  EXPECT_EQ("service " + missing + " is not installed", absent.NotOk()[0].text);
  EXPECT_NE(std::string::npos, absent.NotOk()[0].hint.find("zandrelsvc -install -serviceName"));

  // Installed from the build's own wrapper, checked from this installation.
  std::string other = UniqueServiceName("Cho");
  ProcessResult install = RunProcess({BinaryPath("zandrelsvc"), "-install", "-serviceName", other});
  ASSERT_EQ(0u, install.exitCode) << install.out;
  CheckReport elsewhere = RunCheck(installation, {other});
  RemoveServiceQuietly(other);
  ASSERT_FALSE(elsewhere.run.timedOut) << "zandrelcheck did not finish";
  EXPECT_EQ(1u, elsewhere.run.exitCode);
  // The hint moves the service here and keeps its values: never remove and install.
  std::string wrapper = installation.tree.Path("bin/zandrelsvc.exe");
  // Two places hold the old installation's path, the service's binary path and the event source's
  // message file, so the hint needs both commands. /f overwrites the existing value without
  // asking.
  std::string moved = "to run it from here with every value kept: sc.exe config " + other +
                      " binPath= \"\\\"" + wrapper + "\\\"\", then reg add HKLM\\SYSTEM\\"
                      "CurrentControlSet\\Services\\EventLog\\Application\\" + other +
                      " /v EventMessageFile /t REG_SZ /d \"" +
                      installation.tree.Path("bin/zandrelsvcmsg.dll") + "\" /f";
  // Without this flag the loop would pass when the expected line is missing altogether.
  bool found = false;
  for (const ReportLine& line : elsewhere.NotOk()) {
    if (line.level == "FAIL" && line.text.find("is not this wrapper") != std::string::npos) {
      found = true;
      // Position 0 means that the hint begins with the commands; more may follow them.
      EXPECT_EQ(0u, line.hint.find(moved)) << line.hint;
    }
    // Checked for each line that is not OK, since removing the service would also delete the
    // values in its key.
    EXPECT_EQ(std::string::npos, line.hint.find("remove")) << line.hint;
  }
  EXPECT_TRUE(found) << Printed(elsewhere);
}

}  // namespace
