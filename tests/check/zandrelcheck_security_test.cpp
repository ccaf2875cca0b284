// zandrelcheck on who may change what runs a service. Under Wine registry keys keep the
// descriptors set on them, so the service's key is set for real; files get descriptors
// made from their Unix mode and services keep none, so those come from the installation's
// prepared descriptors (bin\zandrelcheck.descriptors), but for one test of the shipped
// program on what Wine returns for files.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <windows.h>

#include <string>

#include "check/local_memory.h"
#include "rules/scoped_handle.h"
#include "tests/check/zandrelcheck_test_support.h"
#include "tests/service/service_test_support.h"
#include "testsupport/fixtures/paths.h"

namespace {

// Succeeds only when the wrapper started, ended in time and returned 0. The service stays
// registered after this returns, so each test that calls it has to remove the service itself.
bool InstallFrom(const CheckInstallation& installation, const std::string& name) {
  ProcessResult result = RunProcess({installation.tree.Path("bin/zandrelsvc.exe"), "-install",
                                     "-serviceName", name, "-displayName", name + " display"});
  return result.started && !result.timedOut && result.exitCode == 0;
}

// Sets the owner and access list of |object| from |sddl|.
bool SetDescriptor(const std::string& object, SE_OBJECT_TYPE type, const char* sddl) {
  // Owns the memory of the converted descriptor. |dacl| and |owner| below point into it, so it has
  // to live until SetNamedSecurityInfoA has returned.
  ScopedLocalMemory sd;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, sd.Receive(),
                                                            nullptr))
    return false;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  PSID owner = nullptr;
  // An |sddl| without a D: part would leave |dacl| null, and setting a null list gives everyone
  // full access. The strings passed in this file all carry both O: and D:.
  GetSecurityDescriptorDacl(sd.get(), &present, &dacl, &defaulted);
  GetSecurityDescriptorOwner(sd.get(), &owner, &defaulted);
  // The PROTECTED flag keeps entries of the parent from being inherited, so the object ends up
  // with just the entries of |sddl|. The outcome comes back as the return value, not through
  // GetLastError.
  DWORD status = SetNamedSecurityInfoA(
      const_cast<char*>(object.c_str()), type,
      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
      owner, nullptr, dacl, nullptr);
  return status == ERROR_SUCCESS;
}

// SetNamedSecurityInfoA wants registry names that begin with MACHINE for HKEY_LOCAL_MACHINE, while
// the report prints the same key with HKLM in front.
bool SetServiceKeyDescriptor(const std::string& name, const char* sddl) {
  return SetDescriptor("MACHINE\\" + ServiceKeyPath(name), SE_REGISTRY_KEY, sddl);
}

// All three must match on one and the same line: |level| as a whole, |text| and |hint| as
// substrings. The empty default hint is found in every string, so leaving it out accepts any hint.
bool HasLine(const CheckReport& report, const std::string& level, const std::string& text,
             const std::string& hint = "") {
  for (const ReportLine& line : report.lines) {
    if (line.level == level && line.text.find(text) != std::string::npos &&
        line.hint.find(hint) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Owner Administrators, a protected list, and full key access for SYSTEM and Administrators, which
// subkeys inherit through CI.
const char kSystemAndAdministrators[] = "O:BAD:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)";
// The same list plus read and write for the Users group. KW includes the rights to set values and
// to create subkeys, the two that the WARN line for the key names.
const char kUsersMayWrite[] = "O:BAD:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)(A;CI;KR;;;BU)(A;CI;KW;;;BU)";

TEST(ZandrelcheckSecurityTest, OnlySystemAndAdministratorsGiveOkLines) {
  CheckInstallation installation;
  ASSERT_TRUE(installation.ready);
  std::string name = UniqueServiceName("Chs");
  ASSERT_TRUE(InstallFrom(installation, name));
  // The result is kept and asserted only after the service is removed: a failed ASSERT returns at
  // once and would leave the service registered.
  bool set = SetServiceKeyDescriptor(name, kSystemAndAdministrators);
  CheckReport report = RunCheck(installation, {name});
  RemoveServiceQuietly(name);
  ASSERT_TRUE(set);
  ASSERT_FALSE(report.run.timedOut) << "zandrelcheck did not finish";
  ASSERT_EQ(1u, report.NotOk().size()) << Printed(report);  // LocalSystem's
  for (const char* part :
       {"only SYSTEM, Administrators and TrustedInstaller may write the service's key",
        "only SYSTEM, Administrators and TrustedInstaller may change the service Zsvc",
        "files and directories the server runs from",
        "zandrel.shutdownCommand: set, not the default"}) {
    EXPECT_TRUE(HasLine(report, "OK", part)) << part << "\n" << Printed(report);
  }
  // The quoted path that -install writes.
  EXPECT_TRUE(HasLine(report, "OK", "binary path \"" + installation.tree.Path("bin") +
                                        "\\zandrelsvc.exe\", this wrapper"))
      << Printed(report);
}

TEST(ZandrelcheckSecurityTest, UsersWhoMayWriteGiveTheWarnAndFailLines) {
  CheckInstallation installation;
  ASSERT_TRUE(installation.ready);
  std::string name = UniqueServiceName("Chu");
  std::string bin = installation.tree.Path("bin");
  // Each line is a kind, an object and its descriptor, separated by tabs. The two entries for
  // Users come before the clean ones: BU's mask on bin is reported as add file, add subdirectory
  // and delete, and DC on a service is SERVICE_CHANGE_CONFIG.
  ASSERT_TRUE(installation.tree.WriteFile(
      "bin/zandrelcheck.descriptors",
      "file\t" + bin + "\tO:BAD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)\n"
      "service\t" + name + "\tO:SYD:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;RPWPDC;;;BU)\n" +
          kCleanDescriptors));
  ASSERT_TRUE(InstallFrom(installation, name));
  bool set = SetServiceKeyDescriptor(name, kUsersMayWrite);
  CheckReport report = RunCheck(installation, {name});
  RemoveServiceQuietly(name);
  ASSERT_TRUE(set);
  ASSERT_FALSE(report.run.timedOut) << "zandrelcheck did not finish";
  // The FAIL line for bin is what makes the exit code 1; with warnings alone the program returns
  // 0.
  EXPECT_EQ(1u, report.run.exitCode) << Printed(report);
  // S-1-5-32-545 is the built-in Users group. The SID is the same in every language of Windows,
  // the group's name is not.
  EXPECT_TRUE(HasLine(report, "WARN",
                      "(S-1-5-32-545) may write the service's key HKLM\\" + ServiceKeyPath(name) +
                          ": Set Value, Create Subkey",
                      "remove that entry"))
      << Printed(report);
  EXPECT_TRUE(HasLine(report, "WARN",
                      "(S-1-5-32-545) may change the service " + name + ": SERVICE_CHANGE_CONFIG",
                      "sc.exe sdset " + name))
      << Printed(report);
  EXPECT_TRUE(HasLine(report, "FAIL",
                      "(S-1-5-32-545) may change " + bin + ": add file, add subdirectory, delete",
                      "icacls \"" + bin + "\" /remove:g *S-1-5-32-545"))
      << Printed(report);
  // One line each for the key, the service and bin, plus LocalSystem's, make 4. The count fails
  // when an entry is reported twice or a further object is blamed.
  EXPECT_EQ(4u, report.NotOk().size()) << Printed(report);  // and LocalSystem's
}

TEST(ZandrelcheckSecurityTest, AnUnquotedPathWithABlankAndAPasswordAreReported) {
  CheckInstallation installation;
  ASSERT_TRUE(installation.ready);
  std::string name = UniqueServiceName("Chq");
  ASSERT_TRUE(InstallFrom(installation, name));
  const char unquoted[] = "C:\\Program Files\\Zq\\bin\\zandrelsvc.exe";
  bool changed = false;
  {
    // The inner scope closes both handles before the check and the removal. A deleted service
    // stays registered while a handle to it is open.
    ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    ScopedServiceHandle service(
        OpenServiceA(manager.get(), name.c_str(), SERVICE_CHANGE_CONFIG));
    // SERVICE_NO_CHANGE and the null arguments keep every other setting, so only the binary path
    // differs from what -install wrote.
    changed = ChangeServiceConfigA(service.get(), SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                                   SERVICE_NO_CHANGE, unquoted, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
  }
  // Tokens are separated by tabs, so -password and its value are two neighbouring tokens.
  bool written = WriteRegistryString(ServiceKeyPath(name), "Parameters",
                                     "-username\tadmin\t-password\tsecret-4711");
  CheckReport report = RunCheck(installation, {name});
  RemoveServiceQuietly(name);
  ASSERT_TRUE(changed && written);
  ASSERT_FALSE(report.run.timedOut) << "zandrelcheck did not finish";
  EXPECT_EQ(1u, report.run.exitCode) << Printed(report);
  // Without quotes the system cuts the path at the blank and tries C:\Program.exe first. In the
  // hint the outer quotes are for the command line; the escaped inner ones end up in the stored
  // path.
  EXPECT_TRUE(HasLine(report, "FAIL",
                      std::string("binary path ") + unquoted +
                          " is not quoted and holds a blank: the system tries C:\\Program.exe",
                      "sc.exe config " + name + " binPath= \"\\\"" + unquoted + "\\\"\""))
      << Printed(report);
  EXPECT_TRUE(HasLine(report, "WARN", "Parameters holds a -password (not shown)"))
      << Printed(report);
  // Searches the printed report, not only the Parameters line, so the password showing up in
  // another line fails too.
  EXPECT_EQ(std::string::npos, Printed(report).find("secret-4711"));
}

TEST(ZandrelcheckSecurityTest, TheShippedProgramReadsWhatWineReturnsForFiles) {
  CheckInstallation installation;
  ASSERT_TRUE(installation.ready);
  // With the prepared descriptors gone and the built program put in place, the lines below rest on
  // what the system itself returns.
  installation.tree.Remove("bin/zandrelcheck.descriptors");
  installation.tree.Remove("bin/zandrelcheck.exe");
  ASSERT_TRUE(installation.tree.CopyFileFrom(BinaryPath("zandrelcheck"), "bin/zandrelcheck.exe"));
  // Wine keeps no access list on a file, but makes one from the Unix mode it sets: a
  // list that lets Everyone write makes the directory world-writable.
  std::string config = installation.tree.Path("config");
  ASSERT_TRUE(SetDescriptor(config, SE_FILE_OBJECT,
                            "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;WD)"));
  // No service is installed in this test, so nothing has to be removed before the asserts.
  CheckReport report = RunCheck(installation);
  ASSERT_FALSE(report.run.timedOut) << "zandrelcheck did not finish";
  EXPECT_EQ(1u, report.run.exitCode) << Printed(report);
  EXPECT_TRUE(HasLine(report, "FAIL", "(S-1-1-0) may change " + config + ": add file",
                      "icacls \"" + config + "\" /remove:g *S-1-1-0"))
      << Printed(report);
  // Wine names the user who runs it as every file's owner: one line for the installation.
  EXPECT_TRUE(HasLine(report, "FAIL", "owns " + installation.tree.root() + " and ",
                      "icacls \"" + installation.tree.root() + "\" /setowner *S-1-5-32-544 /T"))
      << Printed(report);
}

}  // namespace
