// zandrelctl under Wine's service manager: help and exit codes; install with each start
// type, dependencies and recovery actions, read back from the manager or, where Wine's does
// not answer (delayed start, dependencies, failure actions), from the registry values the
// manager keeps; the virtual account and its grants as far as Wine keeps them (it stores no
// file permissions: SetNamedSecurityInfo succeeds and keeps nothing); settings by name;
// export and import; status after a restart and after a give-up.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "rules/service_settings.h"
#include "tests/ctl/zandrelctl_test_support.h"

namespace {

// The path is relative to HKEY_LOCAL_MACHINE, the root that the direct RegOpenKeyExA call further
// down opens it under.
std::string KeyOf(const std::string& name) { return "SYSTEM\\CurrentControlSet\\Services\\" + name; }

// |index| counts 32-bit words, not bytes: index 3 reads bytes 12 to 15. The caller must pass at
// least 4 * index + 4 bytes. memcpy keeps the read valid whatever the alignment of the string's
// data.
uint32_t Word(const std::string& bytes, size_t index) {
  uint32_t value = 0;
  memcpy(&value, bytes.data() + 4 * index, 4);
  return value;
}

// The JSON number or string after "key": in |json|.
std::string JsonField(const std::string& json, const std::string& key) {
  std::smatch found;
  // A string is returned with its quotes, so callers compare with "\"running\""; a number, true,
  // false or null comes bare, up to the next comma or closing brace. |key| goes into the pattern
  // unescaped and must therefore be plain letters. Exactly one space must follow the colon.
  std::regex field("\"" + key + "\": (\"[^\"]*\"|[^,}]+)");
  // An absent key gives a text that equals no expected value, so an equality check fails and
  // prints it instead of an empty string.
  return std::regex_search(json, found, field) ? found[1].str() : "(missing)";
}

class ZandrelctlTest : public testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so the tests below can rely on the
  // installation being complete.
  void SetUp() override { ASSERT_TRUE(installation.withCtl()); }

  // Installs |name| with zandrelctl and owns it.
  ProcessResult Install(const std::string& name, std::vector<std::string> options = {}) {
    // Registered before anything is installed, so an install that fails halfway or an assertion
    // that leaves the test early is still covered. The temporary passed to make_unique ends with
    // this statement, also before the install. Holding pointers lets the vector grow without
    // copying or destroying a removal.
    removals.push_back(std::make_unique<CtlServiceRemoval>(CtlServiceRemoval{name}));
    // Clears what an earlier call with this name left, so a service found afterwards comes from
    // this run.
    RemoveCtlService(name);
    // Puts the command and name in front: {"--start", "auto"} becomes {"install", name, "--start",
    // "auto"}.
    options.insert(options.begin(), {"install", name});
    return installation.Ctl(options);
  }

  CtlInstallation installation;
  // Must stay declared after |installation|: members are destroyed in reverse order, so the
  // removals go while the installation's files are still there.
  std::vector<std::unique_ptr<CtlServiceRemoval>> removals;
};

TEST_F(ZandrelctlTest, HelpAndUsageErrorsAndTheirExitCodes) {
  // No service has this name, which shows the order of the checks: a misspelt setting or an
  // unreadable import file gives 2 although the service is missing too, while a well-formed
  // command gets as far as the lookup and gives 4.
  const std::string missing = UniqueServiceName("Missing");
  struct Case {
    std::vector<std::string> arguments;
    uint32_t exitCode;
    const char* out;  // the start of standard output, or null
    const char* err;  // a part of standard error, or null
  } cases[] = {
      {{"--help"}, 0, "Usage: zandrelctl <command> [arguments] [--options]\n", nullptr},
      {{}, 2, nullptr, "no command given"},
      {{"frobnicate"}, 2, nullptr, "unknown command \"frobnicate\""},
      {{"status"}, 2, nullptr, "status: takes <name>"},
      {{"status", missing, "--lines", "3"}, 2, nullptr, "unknown option --lines"},
      {{"status", missing}, 4, nullptr, "no service"},
      {{"status", missing, "--json"}, 4, "{\"service\": ", "no service"},
      {{"set", missing, "RestartDelay", "5"}, 4, nullptr, "no service"},
      {{"set", missing, "RestartDelai", "5"}, 2, nullptr, "did you mean RestartDelay"},
      {{"start", missing}, 4, nullptr, "no service"},
      {{"import", missing, "Z:\\no\\such\\file"}, 2, nullptr, "cannot be read"},
  };
  for (const Case& c : cases) {
    ProcessResult run = installation.Ctl(c.arguments);
    std::string shown = "out:\n" + run.out + "err:\n" + run.err;
    EXPECT_EQ(c.exitCode, run.exitCode) << shown;
    if (c.out != nullptr) {
      // Standard output must begin with the expected text, while for standard error below it is
      // enough to contain it.
      EXPECT_EQ(0u, run.out.find(c.out)) << shown;
    }
    if (c.err != nullptr) {
      EXPECT_NE(std::string::npos, run.err.find(c.err)) << shown;
    }
  }
  // A command added to zandrelctl needs its name here too; the list is not read from the program.
  for (const char* command : {"install", "uninstall", "grant", "start", "stop", "restart", "status",
                              "logs", "set", "get", "unset", "show", "export", "import"}) {
    ProcessResult run = installation.Ctl({command, "--help"});
    EXPECT_EQ(0u, run.exitCode) << command;
    // The space after the command ends the name, so the usage of a longer command with the same
    // beginning would not pass.
    EXPECT_EQ(0u, run.out.find(std::string("Usage: zandrelctl ") + command + " ")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("Exit codes:\n  0  ")) << run.out;
  }
}

TEST_F(ZandrelctlTest, InstallWithEachStartTypeDependenciesAndRecovery) {
  struct Case {
    const char* start;
    DWORD managerType;
    // Windows has no separate start type for a delayed start: it is automatic start plus a flag,
    // so "delayed" shares SERVICE_AUTO_START with "auto" and only this field tells them apart.
    bool delayed;
  } cases[] = {{"auto", SERVICE_AUTO_START, false},
               {"delayed", SERVICE_AUTO_START, true},
               {"manual", SERVICE_DEMAND_START, false},
               {"disabled", SERVICE_DISABLED, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    // Each start type gets a service of its own, so a registry value written for one case cannot
    // satisfy the checks of the next.
    const std::string name = UniqueServiceName(std::string("St") + c.start);
    // One dependency: Wine's manager keeps only the first of several (seen: "Tcpip,Dnscache"
    // is stored as Tcpip alone), which the native tests of the list cover.
    ProcessResult run = Install(name, {"--start", c.start, "--depends-on", "Tcpip",
                                       "--recovery", "restart/60000,none/0", "--recovery-reset",
                                       "3600"});
    std::string shown = "out:\n" + run.out + "err:\n" + run.err;
    ASSERT_EQ(0u, run.exitCode) << shown;
    EXPECT_EQ(0u, run.out.find("Installed the service " + name + " (" + name + "): account NT SERVICE\\" +
                               name + ", start " + c.start))
        << shown;
    ManagerConfig config = ReadManagerConfig(name);
    ASSERT_TRUE(config.read);
    EXPECT_EQ(c.managerType, config.startType);
    EXPECT_EQ("NT SERVICE\\" + name, config.account) << "the default account";
    // The path is stored in quotes because Windows would otherwise split an unquoted command line
    // at a space in the directory.
    EXPECT_EQ("\"" + installation.BinDirectory() + "\\zandrelsvc.exe\"", config.binaryPath);

    // Every raw read below reuses |type| and |bytes|, so each check has to stand directly after
    // the read it belongs to.
    DWORD type = 0;
    std::string bytes;
    // Wine's manager refuses the delayed start (87): its value is kept instead, and the
    // refusal is said in words.
    bool delayedStored = ReadRawValue(KeyOf(name), "DelayedAutostart", &type, &bytes);
    // Checked in both directions: the value must exist for "delayed" and must be absent for the
    // other three start types.
    EXPECT_EQ(c.delayed, delayedStored);
    if (c.delayed) {
      EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
      EXPECT_EQ(1u, Word(bytes, 0));
      EXPECT_NE(std::string::npos, run.err.find("refused the delayed start (error 87")) << shown;
    }
    // Wine's manager keeps the dependencies without returning them.
    if (config.dependencies.empty()) {
      ASSERT_TRUE(ReadRawValue(KeyOf(name), "DependOnService", &type, &bytes));
      EXPECT_EQ(static_cast<DWORD>(REG_MULTI_SZ), type);
      // Seven bytes: "Tcpip", its terminator and the one that ends the list. The explicit length
      // is needed because a string built from the bare literal would stop at the first \0 and hold
      // five.
      EXPECT_EQ(std::string("Tcpip\0\0", 7), bytes);
    } else {
      // When the manager does return the list, the expected text has the name's terminator but not
      // the one that ends the list, hence 6 and not 7.
      EXPECT_EQ(std::string("Tcpip\0", 6), config.dependencies);
    }
    // Wine's manager takes failure actions and cannot give them back: their value is kept.
    ASSERT_TRUE(ReadRawValue(KeyOf(name), "FailureActions", &type, &bytes)) << shown;
    // Five header words (20 bytes), then a type and a delay of 4 bytes each for the two actions:
    // 36 bytes. Word 3 is the count, words 5 and 6 hold restart/60000, and words 7 and 8 hold
    // none/0. This is an ASSERT because Word() relies on the bytes being there.
    ASSERT_EQ(20u + 2 * 8, bytes.size());
    EXPECT_EQ(3600u, Word(bytes, 0)) << "reset period";
    EXPECT_EQ(2u, Word(bytes, 3)) << "count";
    EXPECT_EQ(1u, Word(bytes, 5)) << "restart";
    EXPECT_EQ(60000u, Word(bytes, 6));
    EXPECT_EQ(0u, Word(bytes, 7)) << "none";
    // The event source, as -install registers it.
    std::string source = "SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\" + name;
    ASSERT_TRUE(ReadRawValue(source, "EventMessageFile", &type, &bytes));
    // The raw bytes include the string's terminator; going through c_str() cuts it off before the
    // comparison.
    EXPECT_EQ(installation.BinDirectory() + "\\zandrelsvcmsg.dll", std::string(bytes.c_str()));
    // The grants, as far as Wine shows them: they are made (Wine keeps no file access
    // lists, so they cannot be read back), and logs exists for the account to write.
    EXPECT_NE(std::string::npos,
              run.out.find("granted NT SERVICE\\" + name + " read and execute on " + installation.Root()))
        << shown;
    EXPECT_NE(std::string::npos, run.out.find("granted NT SERVICE\\" + name + " modify on " +
                                              installation.Root() + "\\logs"))
        << shown;
    EXPECT_NE(std::string::npos, run.out.find("Java runtime the launcher chooses now: " +
                                              installation.Root() + "\\runtime"))
        << shown;
    EXPECT_NE(std::string::npos, run.out.find("zandrelcheck " + name + ": ")) << shown;
    // grant applies them again, to the account the manager keeps.
    ProcessResult grant = installation.Ctl({"grant", name});
    EXPECT_EQ(0u, grant.exitCode) << grant.out << grant.err;
    EXPECT_NE(std::string::npos, grant.out.find("granted NT SERVICE\\" + name + " modify on "))
        << grant.out;
  }
  // Refused options install nothing.
  const std::string refused = UniqueServiceName("Refused");
  // The first element is spelled out because it gives the list its type; the bare braces after it
  // cannot be deduced alone. "restart" lacks the delay that the accepted "restart/60000" has, and
  // "A,,B" has an empty name between its commas.
  for (std::vector<std::string> options :
       {std::vector<std::string>{"--start", "boot"}, {"--account", "someone"},
        {"--recovery", "restart"}, {"--depends-on", "A,,B"},
        // A user's password comes from standard input only; here it is empty.
        {"--account", "CORP\\ops"}}) {
    ProcessResult run = Install(refused, options);
    EXPECT_EQ(2u, run.exitCode) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("nothing was installed")) << run.err;
    // Install() removes the name before each attempt, so a service found here would come from this
    // very set of options.
    EXPECT_FALSE(ReadManagerConfig(refused).read);
  }
}

TEST_F(ZandrelctlTest, LocalSystemKeepsTodaysServiceAndUninstallKeepsTheEventSource) {
  const std::string name = UniqueServiceName("System");
  // No --start is given, so the automatic start checked below is the default.
  ProcessResult run = Install(name, {"--account", "LocalSystem"});
  ASSERT_EQ(0u, run.exitCode) << run.out << run.err;
  ManagerConfig config = ReadManagerConfig(name);
  EXPECT_EQ("LocalSystem", config.account);
  EXPECT_EQ(static_cast<DWORD>(SERVICE_AUTO_START), config.startType);
  // This account gets no file grants, so not even one "granted" line may appear, in contrast to
  // the virtual account in the test above.
  EXPECT_EQ(std::string::npos, run.out.find("granted")) << run.out;
  std::string source = "SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\" + name;
  DWORD type = 0;
  std::string bytes;
  ProcessResult removed = installation.Ctl({"uninstall", name});
  EXPECT_EQ(0u, removed.exitCode) << removed.out << removed.err;
  EXPECT_EQ("The " + name + " service was removed.\n", removed.out);
  EXPECT_FALSE(ReadManagerConfig(name).read);
  // Event Viewer finds the text of an event through its source's message file, so events already
  // logged would lose their text if the source went with the service.
  EXPECT_TRUE(ReadRawValue(source, "EventMessageFile", &type, &bytes)) << "kept for past events";
  // The service is gone by now, so a second uninstall gives the code for "no service" and does not
  // count as a success.
  EXPECT_EQ(4u, installation.Ctl({"uninstall", name}).exitCode);

  // Installed again because --purge works on an existing service: it takes the event source away
  // together with it.
  ASSERT_EQ(0u, Install(name, {"--account", "LocalSystem"}).exitCode);
  ProcessResult purged = installation.Ctl({"uninstall", name, "--purge"});
  EXPECT_EQ(0u, purged.exitCode) << purged.out << purged.err;
  EXPECT_FALSE(ReadRawValue(source, "EventMessageFile", &type, &bytes)) << "--purge removes it";
}

// A user account: its password from standard input (here through cmd's pipe), the log-on
// right (Wine accepts it and keeps nothing to read back) and the grants.
TEST_F(ZandrelctlTest, AUserAccountTakesItsPasswordFromStandardInput) {
  char computer[256];
  DWORD computerSize = sizeof computer;
  char user[256];
  DWORD userSize = sizeof user;
  // The account running the test is used because it certainly exists, so no user has to be
  // created. The size is passed in as the buffer's length.
  ASSERT_TRUE(GetComputerNameA(computer, &computerSize));
  ASSERT_TRUE(GetUserNameA(user, &userSize));
  const std::string account = std::string(computer) + "\\" + user;
  const std::string name = UniqueServiceName("User");
  // Install() cannot be used, since zandrelctl has to run behind a pipe here, so its two preparing
  // steps are repeated in the same order: register the removal, then clear the name.
  removals.push_back(std::make_unique<CtlServiceRemoval>(CtlServiceRemoval{name}));
  RemoveCtlService(name);
  RunOptions options;
  options.directory = installation.Root();
  // There is no space before the pipe sign because cmd's echo would make it part of the password.
  // The program's path is not quoted, so the installation's directory must not contain spaces.
  ProcessResult run = RunProcess(
      {"cmd.exe", "/c",
       "echo s3cret| " + installation.BinDirectory() + "\\zandrelctl.exe install " + name +
           " --start manual --account " + account},
      options);
  std::string shown = "out:\n" + run.out + "err:\n" + run.err;
  ASSERT_EQ(0u, run.exitCode) << shown;
  EXPECT_EQ(account, ReadManagerConfig(name).account);
  EXPECT_NE(std::string::npos, run.out.find("granted " + account + " the right to log on as a service"))
      << shown;
  EXPECT_NE(std::string::npos, run.out.find("granted " + account + " modify on ")) << shown;
  // |shown| joins both streams, so the password is looked for in standard output and standard
  // error alike.
  EXPECT_EQ(std::string::npos, shown.find("s3cret")) << "the password is never printed";
}

TEST_F(ZandrelctlTest, SetStoresTheRowsTypeAndShowReadsAsTheWrapperReads) {
  const std::string name = UniqueServiceName("Zq");
  ASSERT_EQ(0u, Install(name).exitCode);
  ProcessResult set = installation.Ctl({"set", name, "RestartDelay", "60"});
  ASSERT_EQ(0u, set.exitCode) << set.err;
  // The message names the stored type and the moment the setting takes effect, both of which come
  // back in the row that show prints below.
  EXPECT_EQ("Set RestartDelay to 60 s (REG_DWORD), read at each service start.\n", set.out);
  DWORD type = 0;
  std::string bytes;
  ASSERT_TRUE(ReadRawValue(KeyOf(name), "RestartDelay", &type, &bytes));
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
  EXPECT_EQ(60u, Word(bytes, 0));
  ProcessResult show = installation.Ctl({"show", name});
  ASSERT_EQ(0u, show.exitCode);
  printf("%s", show.out.c_str());
  // The leading \n ties the match to the start of a row, the final one to its end, and " +"
  // accepts whatever padding the columns have.
  EXPECT_TRUE(std::regex_search(show.out, std::regex("\nRestartDelay +60 s +stored REG_DWORD +read at each service start\n")))
      << show.out;
  // StartTimeout has not been set yet at this point, so show must give the default and say that it
  // is one.
  EXPECT_TRUE(std::regex_search(show.out, std::regex("\nStartTimeout +240 s +default ")))
      << show.out;

  // A text-typed number is stored as the row's type: decimal text.
  ASSERT_EQ(0u, installation.Ctl({"set", name, "StartTimeout", "0300"}).exitCode);
  ASSERT_TRUE(ReadRawValue(KeyOf(name), "StartTimeout", &type, &bytes));
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  // "0300" is stored as "300": the number is written out anew, not copied as typed. Four bytes,
  // with the terminator.
  EXPECT_EQ(std::string("300\0", 4), bytes);
  // A REG_MULTI_SZ row takes its strings with \0 between them.
  ProcessResult environment =
      installation.Ctl({"set", name, "ServerEnvironment", "FOO=bar\\0TMP="});
  ASSERT_EQ(0u, environment.exitCode) << environment.err;
  ASSERT_TRUE(ReadRawValue(KeyOf(name), "ServerEnvironment", &type, &bytes));
  EXPECT_EQ(static_cast<DWORD>(REG_MULTI_SZ), type);
  // The typed backslash and zero become a real \0: 7 bytes for "FOO=bar", 1, 4 for "TMP=", then
  // its terminator and the list's, 14 in all.
  EXPECT_EQ(std::string("FOO=bar\0TMP=\0\0", 14), bytes);
  // get turns the \0 bytes back into the typed form, so its output can be given to set again.
  EXPECT_EQ("FOO=bar\\0TMP=\n", installation.Ctl({"get", name, "ServerEnvironment"}).out);

  // Refused as the wrapper would not apply it: nothing stored.
  struct Refusal {
    const char* value;
    const char* data;
    const char* says;
  } refusals[] = {{"LogFileRotationLimit", "150", "at least 200"},
                  {"RestartDelay", "sixty", "\"sixty\" is not a whole number of seconds"},
                  {"StopTimeout", "59", "Error: stop timeout must be at least 60 seconds"}};
  // Each value here fails for its own reason: 150 is under the lower limit of 200, "sixty" is no
  // number, and 59 is one second short of the minimum.
  for (const Refusal& r : refusals) {
    ProcessResult run = installation.Ctl({"set", name, r.value, r.data});
    EXPECT_EQ(2u, run.exitCode) << r.value;
    EXPECT_EQ("", run.out);
    EXPECT_NE(std::string::npos, run.err.find(std::string("zandrelctl set: ") + r.value + ": "))
        << run.err;
    EXPECT_NE(std::string::npos, run.err.find(r.says)) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("nothing was stored")) << run.err;
    // RestartDelay is exempt because the 60 set earlier is still there; the check after the loop
    // makes sure that it is unchanged. The other two values were never set, so they must be
    // absent.
    EXPECT_FALSE(ReadRawValue(KeyOf(name), r.value, &type, &bytes) && std::string(r.value) != "RestartDelay")
        << r.value << " was stored";
  }
  ASSERT_TRUE(ReadRawValue(KeyOf(name), "RestartDelay", &type, &bytes));
  EXPECT_EQ(60u, Word(bytes, 0)) << "a refusal keeps what was stored";

  // What reg add without /t stores: show gives what the wrapper's reader makes of it.
  HKEY key = nullptr;
  // Written past zandrelctl on purpose: set would store this row as REG_DWORD, and the case needs
  // text under the same name. The 3 in the next call counts "60" and its terminator.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyOf(name).c_str(), 0, KEY_SET_VALUE, &key));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "RestartDelay", 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>("60"), 3));
  RegCloseKey(key);
  // Describes the value just written, with the same type, text and size, so that the rules' own
  // reader works out the expected number. The test thus holds get and show to that reader and not
  // to a figure of its own.
  StoredBytes stored;
  stored.present = true;
  stored.type = REG_SZ;
  stored.data = "60";
  stored.size = 3;
  std::string applied =
      std::to_string(NumberFromStored(ServiceValueRow(ServiceValueId::kRestartDelay), stored));
  ProcessResult get = installation.Ctl({"get", name, "RestartDelay"});
  // get prints the bare number, while show adds the unit.
  EXPECT_EQ(applied + "\n", get.out);
  show = installation.Ctl({"show", name});
  EXPECT_TRUE(std::regex_search(show.out, std::regex("\nRestartDelay +" + applied + " s +stored REG_SZ ")))
      << show.out;
  ProcessResult unset = installation.Ctl({"unset", name, "RestartDelay"});
  EXPECT_EQ(0u, unset.exitCode);
  EXPECT_EQ("Removed RestartDelay; the wrapper reads its default, 0 s, at each service start.\n",
            unset.out);
  EXPECT_FALSE(ReadRawValue(KeyOf(name), "RestartDelay", &type, &bytes));
}

TEST_F(ZandrelctlTest, ExportThenImportReproducesEverySettingAndABadLineWritesNothing) {
  const std::string from = UniqueServiceName("From");
  const std::string to = UniqueServiceName("To");
  ASSERT_EQ(0u, Install(from).exitCode);
  ASSERT_EQ(0u, Install(to).exitCode);
  // Values are in the typed form: after C++ has read the literals, a backslash and t or 0 separate
  // items and a double backslash stands for one. In ExitActions the separator \0 is directly
  // followed by 42, so it must not be read as a longer octal escape. Parameters and
  // ServerEnvironment each carry a secret for the export checks.
  const std::vector<std::vector<std::string>> settings = {
      {"RestartDelay", "60"},     {"RestartLimit", "5"},          {"StartTimeout", "300"},
      {"LogFileSize", "1024"},    {"HealthCheckPath", "/health"}, {"NoRestart", "1"},
      {"Parameters", "-Xmx64m\\t-password\\tpw\\t-Dp=C:\\\\x"},
      {"ServerEnvironment", "FOO=bar\\0PATH=C:\\\\x;%PATH%\\0API_TOKEN=t"},
      {"ExitActions", "0=stop\\042=fail"},  {"ProcessPriority", "below_normal"}};
  for (const auto& setting : settings) {
    ProcessResult run = installation.Ctl({"set", from, setting[0], setting[1]});
    ASSERT_EQ(0u, run.exitCode) << run.err;
  }
  // CurrentOverwriteLog is the wrapper's state, not exported.
  ASSERT_TRUE(WriteRegistryDword(KeyOf(from), "CurrentOverwriteLog", 7));

  const std::string plain = installation.Root() + "\\plain.settings";
  ProcessResult exported = installation.Ctl({"export", from, plain});
  ASSERT_EQ(0u, exported.exitCode) << exported.err;
  // The same file as |plain|, here named relative to the tree's root.
  std::string text = installation.tree().ReadFile("plain.settings");
  // Only the item after -password is replaced; the items around it and the doubled backslash stay
  // as they were typed.
  EXPECT_NE(std::string::npos, text.find("\nParameters = -Xmx64m\\t-password\\t<secret>\\t-Dp=C:\\\\x\n")) << text;
  EXPECT_NE(std::string::npos,
            text.find("\nServerEnvironment = FOO=bar\\0PATH=C:\\\\x;%PATH%\\0API_TOKEN=<secret>\n"))
      << text;
  EXPECT_EQ(std::string::npos, text.find("CurrentOverwriteLog")) << text;
  // ImagePath lies in the same registry key but belongs to the service manager; carried into
  // another service, it would change which program that service runs.
  EXPECT_EQ(std::string::npos, text.find("ImagePath")) << text;
  // The masked file must be refused, since importing it would store the text <secret> as the
  // password. Its RestartDelay line is good, yet that may not be stored either.
  ProcessResult withoutSecret = installation.Ctl({"import", to, plain});
  EXPECT_EQ(2u, withoutSecret.exitCode);
  EXPECT_NE(std::string::npos, withoutSecret.err.find("--include-secrets")) << withoutSecret.err;
  DWORD type = 0;
  std::string bytes;
  EXPECT_FALSE(ReadRawValue(KeyOf(to), "RestartDelay", &type, &bytes)) << "one bad line: nothing";

  const std::string whole = installation.Root() + "\\whole.settings";
  ASSERT_EQ(0u, installation.Ctl({"export", from, whole, "--include-secrets"}).exitCode);
  ProcessResult imported = installation.Ctl({"import", to, whole});
  ASSERT_EQ(0u, imported.exitCode) << imported.err;
  // The number is that of the rows in |settings|; adding a row there changes this text.
  EXPECT_EQ("Imported 10 settings into " + to + ".\n", imported.out);
  for (const auto& setting : settings) {
    DWORD fromType = 0, toType = 0;
    std::string fromBytes, toBytes;
    // Types and raw bytes are compared, not the output of get, because a number stored as text
    // could print the same as one stored as REG_DWORD.
    ASSERT_TRUE(ReadRawValue(KeyOf(from), setting[0].c_str(), &fromType, &fromBytes));
    ASSERT_TRUE(ReadRawValue(KeyOf(to), setting[0].c_str(), &toType, &toBytes)) << setting[0];
    EXPECT_EQ(fromType, toType) << setting[0];
    EXPECT_EQ(fromBytes, toBytes) << setting[0];
  }
  std::string fromShow = installation.Ctl({"show", from, "--json"}).out;
  std::string toShow = installation.Ctl({"show", to, "--json"}).out;
  // Whole outputs are compared, so show --json may contain nothing that differs between the two
  // services, neither the name nor the CurrentOverwriteLog that was written to |from| only.
  EXPECT_EQ(fromShow, toShow);
  // show --json leaves the secrets out, as show and export do.
  EXPECT_EQ(std::string::npos, fromShow.find("-password\\tpw")) << fromShow;
  EXPECT_NE(std::string::npos, fromShow.find("-password\\t<secret>")) << fromShow;
  EXPECT_NE(std::string::npos, fromShow.find("API_TOKEN=<secret>")) << fromShow;

  // One bad line among good ones: nothing written, the line named.
  ASSERT_TRUE(installation.tree().WriteFile("bad.settings",
                                            "RestartDelay = 90\nRestartLimit = 9\nLogFileRotationLimit = 150\n"));
  // The bad line comes last, after two good ones, so an import that wrote line by line would
  // already have stored 90 by the time it met the error.
  ProcessResult bad = installation.Ctl({"import", to, installation.Root() + "\\bad.settings"});
  EXPECT_EQ(2u, bad.exitCode);
  EXPECT_NE(std::string::npos, bad.err.find("line 3: LogFileRotationLimit")) << bad.err;
  EXPECT_NE(std::string::npos, bad.err.find("nothing was written")) << bad.err;
  ASSERT_TRUE(ReadRawValue(KeyOf(to), "RestartDelay", &type, &bytes));
  // 60 is what the import of the whole file stored before.
  EXPECT_EQ(60u, Word(bytes, 0)) << "the good lines were not written either";
}

// Returns void because the ASSERT macros need that; a failure only leaves this function, so
// callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well. The manual start leaves starting to
// the test, and the caller owns the removal.
void InstallManual(CtlInstallation& installation, const std::string& name) {
  ASSERT_TRUE(installation.withCtl());
  RemoveCtlService(name);
  ProcessResult run = installation.Ctl({"install", name, "--start", "manual"});
  ASSERT_EQ(0u, run.exitCode) << run.out << run.err;
}

// Waits until status --json of |name| satisfies |condition|; the last answer in |json|.
bool WaitForStatus(CtlInstallation& installation, const std::string& name,
                   const std::function<bool(const std::string&)>& condition, std::string* json,
                   uint32_t* exitCode) {
  // Both outputs are overwritten at each try, so after a timeout |json| holds the last answer for
  // the failure message. Neither pointer may be null.
  return WaitUntil(
      [&] {
        ProcessResult run = installation.Ctl({"status", name, "--json"});
        *json = run.out;
        *exitCode = run.exitCode;
        return condition(run.out);
      },
      kPatienceMs, 200);
}

TEST(ZandrelctlStatusTest, AfterARestartTheCountAndTheLastExitCodeThenStoppedIsThree) {
  // The first run ends with code 3 and the second stays up, which gives exactly one restart to
  // observe.
  CtlInstallation installation({"start code 3 exit-after 1500", "start until-stop"});
  const std::string name = UniqueServiceName("Restart");
  // Declared after |installation| so that it is destroyed first, before the files the service runs
  // from.
  CtlServiceRemoval removal{name};
  ASSERT_NO_FATAL_FAILURE(InstallManual(installation, name));
  ProcessResult stopped = installation.Ctl({"status", name});
  EXPECT_EQ(3u, stopped.exitCode);
  // Only the first line is compared, up to and including its \n; status prints more after it in
  // some states.
  EXPECT_EQ("The " + name + " service is stopped.\n", stopped.out.substr(0, stopped.out.find('\n') + 1));
  {
    // The lock ends with this block, so it is not held while the status is polled below.
    ServiceStartLock lock;
    ProcessResult start = installation.Ctl({"start", name});
    ASSERT_EQ(0u, start.exitCode) << start.out << start.err;
  }
  std::string json;
  uint32_t exitCode = 0;
  // Both conditions are needed: the phase is "running" during the first run too, and only run
  // number 2 shows that the restart has happened.
  ASSERT_TRUE(WaitForStatus(
      installation, name,
      [](const std::string& answer) {
        return JsonField(answer, "runNumber") == "2" && JsonField(answer, "phase") == "\"running\"";
      },
      &json, &exitCode))
      << "did not finish: " << json;
  printf("%s", json.c_str());
  EXPECT_EQ(0u, exitCode);
  EXPECT_EQ("\"running\"", JsonField(json, "state"));
  EXPECT_EQ("true", JsonField(json, "current"));
  EXPECT_EQ("1", JsonField(json, "restarts"));
  EXPECT_EQ("3", JsonField(json, "lastExitCode"));
  EXPECT_EQ("\"restarted\"", JsonField(json, "lastAction"));
  // The reported wrapper must be the very process that the service manager has for this service.
  EXPECT_EQ(std::to_string(ServiceProcessId(name)), JsonField(json, "wrapperPid"));
  EXPECT_NE("null", JsonField(json, "launcherPid"));
  EXPECT_NE("null", JsonField(json, "serverStarted"));
  ProcessResult text = installation.Ctl({"status", name});
  EXPECT_EQ(0u, text.exitCode);
  EXPECT_NE(std::string::npos, text.out.find("last exit code:    3 (the wrapper: restarted)")) << text.out;

  ProcessResult stop = installation.Ctl({"stop", name});
  EXPECT_EQ(0u, stop.exitCode) << stop.out << stop.err;
  ProcessResult after = installation.Ctl({"status", name, "--json"});
  // Stopped gives 3 and not 0, though the command itself worked; a script can tell the states
  // apart by the code alone.
  EXPECT_EQ(3u, after.exitCode);
  EXPECT_EQ("\"stopped\"", JsonField(after.out, "state"));
  EXPECT_EQ("\"stopped\"", JsonField(after.out, "phase")) << after.out;
  EXPECT_EQ("null", JsonField(after.out, "launcherPid")) << after.out;

  // restart from stopped: the start's wait, as -start.
  {
    ServiceStartLock lock;
    // Restarting a stopped service is no error: there is nothing to stop, and the start is
    // reported as usual.
    ProcessResult restart = installation.Ctl({"restart", name});
    EXPECT_EQ(0u, restart.exitCode) << restart.out << restart.err;
    EXPECT_NE(std::string::npos, restart.out.find("The " + name + " service was started.")) << restart.out;
  }
  // With the service stopped again, no run of it writes to the log files that the test puts in
  // place next.
  ProcessResult stopAgain = installation.Ctl({"stop", name});
  EXPECT_EQ(0u, stopAgain.exitCode) << stopAgain.out << stopAgain.err;

  // logs: the end of the live logs (the stand-in prints nothing; the lines are the test's).
  ASSERT_TRUE(installation.tree().WriteFile("logs/zandrel-out.log", "one\r\ntwo\r\nthree\r\n"));
  ASSERT_TRUE(installation.tree().WriteFile("logs/zandrel-err.log", "trace\r\n"));
  ProcessResult lines = installation.Ctl({"logs", name, "--lines", "2"});
  EXPECT_EQ(0u, lines.exitCode) << lines.err;
  // The last two of the three lines, in file order, and with \n where the file has \r\n.
  EXPECT_EQ("two\nthree\n", lines.out);
  EXPECT_EQ("trace\n", installation.Ctl({"logs", name, "--err"}).out);
  ProcessResult refused = installation.Ctl({"logs", name, "--lines", "x"});
  EXPECT_EQ(2u, refused.exitCode);
  EXPECT_NE(std::string::npos, refused.err.find("--lines: \"x\" is not a whole number")) << refused.err;
}

TEST(ZandrelctlStatusTest, AfterAGiveUpTheShortRunsAndWhatTheWrapperDid) {
  // Every run ends at once with code 5, so each one counts as short.
  CtlInstallation installation({"start code 5 exit-after 0"});
  const std::string name = UniqueServiceName("GiveUp");
  CtlServiceRemoval removal{name};
  ASSERT_NO_FATAL_FAILURE(InstallManual(installation, name));
  ASSERT_EQ(0u, installation.Ctl({"set", name, "RestartDelay", "1"}).exitCode);
  // With a limit of 2 the course is: the first run ends (one short run), the wrapper restarts
  // after 1 s, the second run ends (two short runs), and it gives up.
  ASSERT_EQ(0u, installation.Ctl({"set", name, "RestartLimit", "2"}).exitCode);
  ASSERT_TRUE(StartServiceSerialised(name));
  ASSERT_TRUE(WaitForServiceState(name, SERVICE_STOPPED, kPatienceMs)) << "did not finish";
  std::string json;
  uint32_t exitCode = 0;
  // The service manager's state and the phase in zandrelctl's answer are two separate reports, so
  // the phase is waited for as well.
  ASSERT_TRUE(WaitForStatus(
      installation, name,
      [](const std::string& answer) { return JsonField(answer, "phase") == "\"stopped\""; }, &json,
      &exitCode))
      << "did not finish: " << json;
  printf("%s", json.c_str());
  EXPECT_EQ(3u, exitCode);
  EXPECT_EQ("\"stopped\"", JsonField(json, "state"));
  EXPECT_EQ("\"gave up\"", JsonField(json, "lastAction"));
  EXPECT_EQ("5", JsonField(json, "lastExitCode"));
  EXPECT_EQ("2", JsonField(json, "shortRunsInARow"));
  // Two short runs but one restart, because the first run was an ordinary start.
  EXPECT_EQ("1", JsonField(json, "restarts"));
  // This is the code the service itself gave the manager, not the server's 5, which lastExitCode
  // holds.
  EXPECT_EQ("3", JsonField(json, "serviceSpecificExitCode"));
  EXPECT_EQ("false", JsonField(json, "current")) << "the wrapper of that run has ended";
}

TEST(ZandrelctlStatusTest, WhileARestartWaitsTheStateSaysSoAndTheExitCodeIsThree) {
  CtlInstallation installation({"start code 7 exit-after 0"});
  const std::string name = UniqueServiceName("Waits");
  CtlServiceRemoval removal{name};
  ASSERT_NO_FATAL_FAILURE(InstallManual(installation, name));
  // Ten minutes keep the service in its waiting state while the test asks for the status in both
  // forms and then stops it.
  ASSERT_EQ(0u, installation.Ctl({"set", name, "RestartDelay", "600"}).exitCode);
  ASSERT_TRUE(StartServiceSerialised(name));
  std::string json;
  uint32_t exitCode = 0;
  ASSERT_TRUE(WaitForStatus(
      installation, name,
      [](const std::string& answer) { return JsonField(answer, "state") == "\"waiting to restart\""; },
      &json, &exitCode))
      << "did not finish: " << json;
  printf("%s", json.c_str());
  // The service has been started, but no server is running, so the code is that of a stopped one.
  EXPECT_EQ(3u, exitCode);
  EXPECT_EQ("false", JsonField(json, "running"));
  EXPECT_EQ("\"restart delayed\"", JsonField(json, "lastAction"));
  EXPECT_EQ("7", JsonField(json, "lastExitCode"));
  // One short run has ended and no restart has followed it yet.
  EXPECT_EQ("1", JsonField(json, "shortRunsInARow"));
  EXPECT_NE("null", JsonField(json, "nextRestart"));
  ProcessResult text = installation.Ctl({"status", name});
  EXPECT_EQ(0u, text.out.find("The " + name + " service is waiting to restart.\n")) << text.out;
  EXPECT_NE(std::string::npos, text.out.find("  next restart:      ")) << text.out;
  // A stop must work during the wait too, when there is no server to end.
  ProcessResult stop = installation.Ctl({"stop", name});
  EXPECT_EQ(0u, stop.exitCode) << stop.out << stop.err;
}

}  // namespace
