/*
 * Feeds prepared descriptors and strings to the security judgements and compares mostly the whole
 * printed report, commands included. Clean and UsersModify build the descriptors, a lambda over a
 * map plays the DescriptorSource, and Shown joins the lines into one string. The tests open no
 * file, key or service themselves, so the paths and accounts need not exist. A changed message
 * shows up as a failed comparison.
 */
#include "check/security_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "launcher/control/application_properties.h"

namespace {

const char kUsers[] = "S-1-5-32-545";
const char kSystem[] = "S-1-5-18";
const char kAdministrators[] = "S-1-5-32-544";

// The baseline that yields no finding: its owner and both entries are principals the judgements
// accept. The tests add to a copy of it what should be reported.
AccessDescriptor Clean() {
  AccessDescriptor descriptor;
  descriptor.ownerSid = kAdministrators;
  descriptor.entries = {{kSystem, "", true, 0x1f01ff, 0}, {kAdministrators, "", true, 0x1f01ff, 0}};
  return descriptor;
}

// With kEntryInherited in |flags| the Users entry can fold into a directory's line; with 0 it is
// explicit and keeps its own. The same mask prints as "add file, add subdirectory, delete" on a
// directory and as "write, append, delete" on a file.
AccessDescriptor UsersModify(uint32_t flags) {
  AccessDescriptor descriptor = Clean();
  descriptor.entries.push_back({kUsers, "BUILTIN\\Users", true, 0x1301bf, flags});
  return descriptor;
}

// One string for the whole report also pins the number and order of the lines.
std::string Shown(const std::vector<CheckLine>& lines) {
  std::string text;
  for (const CheckLine& line : lines) text += FormatCheckLine(line) + "\n";
  return text;
}

TEST(SecurityRulesTest, CodePathsNamePrincipalPathRightAndCommand) {
  const std::string unpacker = "S-1-5-21-1-2-3-1001";
  std::map<std::string, AccessDescriptor> descriptors = {
      {"C:\\Z", UsersModify(kEntryInherited)},
      {"C:\\Z\\bin", UsersModify(kEntryInherited)},
      {"C:\\Z\\bin\\zandrelsvc.exe", UsersModify(0)},
      {"C:\\Z\\config", Clean()},
      {"C:\\Z\\lib\\a.jar", Clean()},
  };
  // The same owner on the directory and on a file below it: the second ownership should be counted
  // on the first one's line.
  for (const char* owned : {"C:\\Z", "C:\\Z\\lib\\a.jar"}) {
    descriptors[owned].ownerSid = unpacker;
    descriptors[owned].ownerName = "HOST\\unpacker";
  }
  descriptors["C:\\Z\\lib"].hasList = false;
  // Captures the map by reference, so a later change to it is seen by the next judgement. A path
  // that is not in the map plays one whose descriptor cannot be read.
  DescriptorSource source = [&](SecuredKind, const std::string& object,
                                AccessDescriptor* descriptor, std::string* reason) {
    auto found = descriptors.find(object);
    if (found == descriptors.end()) {
      *reason = "access is denied";
      return false;
    }
    *descriptor = found->second;
    return true;
  };
  // C:\Z comes first and gets two lines, one for ownership and one for the Users rights. The
  // ownership of a.jar raises the first to "1 path below it", the inherited entry on bin the
  // second. lib stays separate because it has no list, config adds nothing, and jre, not in the
  // map, ends the report as a warning.
  std::vector<CheckLine> lines = JudgeCodePaths({{"C:\\Z", true},
                                                 {"C:\\Z\\bin", true},
                                                 {"C:\\Z\\bin\\zandrelsvc.exe", false},
                                                 {"C:\\Z\\config", true},
                                                 {"C:\\Z\\lib\\a.jar", false},
                                                 {"C:\\Z\\lib", true},
                                                 {"C:\\Z\\jre", true}},
                                                source);
  // Inherited rights and ownership below a directory that has them go on its line; the
  // explicit entry on the program gets its own.
  EXPECT_EQ(
      "FAIL  HOST\\unpacker (S-1-5-21-1-2-3-1001) owns C:\\Z and 1 path below it and may rewrite "
      "their permissions -- icacls \"C:\\Z\" /setowner *S-1-5-32-544 /T\n"
      "FAIL  BUILTIN\\Users (S-1-5-32-545) may change C:\\Z: add file, add subdirectory, delete "
      "(inherited; also on 1 path below it) -- icacls \"C:\\Z\" /inheritance:d && icacls "
      "\"C:\\Z\" /remove:g *S-1-5-32-545\n"
      "FAIL  BUILTIN\\Users (S-1-5-32-545) may change C:\\Z\\bin\\zandrelsvc.exe: write, append, "
      "delete -- icacls \"C:\\Z\\bin\\zandrelsvc.exe\" /remove:g *S-1-5-32-545\n"
      "FAIL  C:\\Z\\lib has no access list: everyone may change it -- icacls \"C:\\Z\\lib\" "
      "/grant *S-1-5-18:F *S-1-5-32-544:F\n"
      "WARN  who may change C:\\Z\\jre is not known: access is denied -- run zandrelcheck as an "
      "administrator\n",
      Shown(lines));
  descriptors.erase("C:\\Z");
  // C:\Z is not among the paths now, so the inherited grant on bin finds no line above it and is
  // printed on its own, without a count.
  lines = JudgeCodePaths({{"C:\\Z\\bin", true}, {"C:\\Z\\bin\\zandrel.exe", false}}, source);
  EXPECT_EQ(
      "FAIL  BUILTIN\\Users (S-1-5-32-545) may change C:\\Z\\bin: add file, add "
      "subdirectory, delete (inherited) -- icacls \"C:\\Z\\bin\" /inheritance:d && icacls "
      "\"C:\\Z\\bin\" /remove:g *S-1-5-32-545\n"
      "WARN  who may change C:\\Z\\bin\\zandrel.exe is not known: access is denied -- run "
      "zandrelcheck as an administrator\n",
      Shown(lines));
  // Both descriptors are clean, so findings and warnings stay empty and a single OK line gives the
  // number of paths, 2.
  lines = JudgeCodePaths(
      {{"C:\\Z\\config", true}, {"C:\\Z\\bin\\..\\jre", true}},
      [&](SecuredKind, const std::string&, AccessDescriptor* descriptor, std::string*) {
        *descriptor = Clean();
        return true;
      });
  EXPECT_EQ(
      "OK    only SYSTEM, Administrators and TrustedInstaller may change the 2 files and "
      "directories the server runs from\n",
      Shown(lines));
}

TEST(SecurityRulesTest, TheServicesKeyAndTheServiceWarn) {
  const std::string key = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Z";
  AccessDescriptor own = Clean();
  // The service's own account is reported like any other principal. Its one right, 0x2, is printed
  // as Set Value.
  own.entries.push_back({"S-1-5-80-1-2-3-4-5", "NT SERVICE\\Z", true, 0x2, 0});
  EXPECT_EQ("WARN  NT SERVICE\\Z (S-1-5-80-1-2-3-4-5) may write the service's key " + key +
                ": Set Value; it names the program the service runs and its account -- in "
                "regedit, Permissions on that key: remove that entry; the service needs no "
                "right on its key\n",
            Shown(JudgeServiceKeyAccess(key, own)));
  EXPECT_EQ("OK    only SYSTEM, Administrators and TrustedInstaller may write the service's key\n",
            Shown(JudgeServiceKeyAccess(key, Clean())));
  AccessDescriptor service = Clean();
  // The expected text names 0x2 as SERVICE_CHANGE_CONFIG and 0x40000 as WRITE_DAC; the bits of
  // 0x20170 do not count as change rights and stay out of it.
  service.entries.push_back({kUsers, "BUILTIN\\Users", true, 0x20170 | 0x2 | 0x40000, 0});
  EXPECT_EQ(
      "WARN  BUILTIN\\Users (S-1-5-32-545) may change the service Z: "
      "SERVICE_CHANGE_CONFIG, WRITE_DAC, and so what it runs and as whom -- sc.exe sdshow "
      "Z, then sc.exe sdset Z with that principal's DC, WD and WO rights removed\n",
      Shown(JudgeServiceObjectAccess("Z", service)));
  // A default descriptor is judged as having a list that names nobody, unlike one with hasList
  // false.
  EXPECT_EQ("OK    only SYSTEM, Administrators and TrustedInstaller may change the service Z\n",
            Shown(JudgeServiceObjectAccess("Z", AccessDescriptor())));
}

TEST(SecurityRulesTest, AnUnquotedBinaryPathWithABlankFails) {
  const std::string wrapper = "C:\\Program Files\\Zq\\bin\\zandrelsvc.exe";
  // A quoted path matches; an unquoted one with a blank fails even though it names this wrapper;
  // arguments land behind the closing quote in the suggested command; another program's path gets
  // the move hint.
  const struct {
    std::string binaryPath;
    std::string line;
  } kCases[] = {
      {"\"" + wrapper + "\"", "OK    binary path \"" + wrapper + "\", this wrapper"},
      {wrapper, "FAIL  binary path " + wrapper +
                    " is not quoted and holds a blank: the system tries "
                    "C:\\Program.exe first -- sc.exe config Z binPath= \"\\\"" +
                    wrapper + "\\\"\""},
      {wrapper + " -x", "FAIL  binary path " + wrapper +
                            " -x is not quoted and holds a blank: the system tries "
                            "C:\\Program.exe first -- sc.exe config Z binPath= \"\\\"" +
                            wrapper + "\\\" -x\""},
      {"C:\\Z\\bin\\zandrelsvc.exe",
       "FAIL  binary path C:\\Z\\bin\\zandrelsvc.exe is not this "
       "wrapper \"" +
           wrapper + "\" -- move it here"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.line, FormatCheckLine(JudgeBinaryPath(c.binaryPath, wrapper, "Z", "move it here")));
  }
  EXPECT_EQ("OK    binary path C:\\Z\\bin\\zandrelsvc.exe, this wrapper",
            FormatCheckLine(JudgeBinaryPath("C:\\Z\\bin\\zandrelsvc.exe",
                                            "C:\\Z\\bin\\zandrelsvc.exe", "Z", "move it here")));
}

TEST(SecurityRulesTest, TheDefaultShutdownWordAndAPasswordWarn) {
  EXPECT_EQ(CheckLevel::kWarn, JudgeShutdownWord("").level);
  EXPECT_EQ(CheckLevel::kWarn, JudgeShutdownWord(kDefaultShutdownWord).level);
  EXPECT_EQ(CheckLevel::kOk, JudgeShutdownWord("aWordOfItsOwn").level);
  EXPECT_EQ(std::string::npos, FormatCheckLine(JudgeShutdownWord("aWordOfItsOwn")).find("aWord"));
  // The forms that warn have dashes directly before "password". In the others, -Dpassword has a D
  // in between, -pass stops short of the eight letters, and a bare "password" has no dash.
  const struct {
    std::string parameters;
    bool warns;
  } kCases[] = {
      {"-username\tadmin\t-password\tsecret-42", true},
      {"-password", true},
      {"\t\t-password\t\tsecret-42\t", true},
      // Any form puts the password into the key.
      {"-Password\tsecret-42", true},
      {"--password=secret-42", true},
      {"-passwordsecret-42", true},
      {"-username admin -password secret-42", true},
      {"-PASSWORD", true},
      {"-Dpassword=secret-42\t-pass\t-Dzandrel.passwordFile=x", false},
      {"password\tsecret-42", false},
      {"-", false},
      {"", false},
  };
  for (const auto& c : kCases) {
    CheckLine line;
    // The NUL is appended because registry strings are normally stored with it, and the judgement
    // has to cut the text there.
    StoredValue stored{true, 1, c.parameters + std::string(1, '\0')};
    EXPECT_EQ(c.warns, JudgeParametersPassword(stored, "Z", &line)) << c.parameters;
    if (c.warns) {
      EXPECT_EQ(std::string::npos, FormatCheckLine(line).find("secret")) << c.parameters;
      EXPECT_NE(std::string::npos, line.text.find("-password (not shown)"));
    }
  }
  CheckLine line;
  // A value that is not present ends the judgement before its data is looked at.
  EXPECT_FALSE(JudgeParametersPassword(StoredValue(), "Z", &line));
}

}  // namespace
