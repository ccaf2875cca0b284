#include "check/vm_option_list.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "launcher/vm/vm_table.h"
#include "testsupport/fixtures/temp_tree.h"

namespace {

struct ListCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* javaOptions;  // null: not set
  bool listed;
  std::vector<std::string> options;
};

// The launcher's own expansion, VM selection and option walk, with nothing printed.
TEST(VmOptionListTest, ListsTheOptionsInTheLaunchersOrder) {
  TempTree home;
  ASSERT_TRUE(home.WriteFile("lib/jvm.cfg", "-server KNOWN\n-client IGNORE\n"));
  VmTable table;
  ASSERT_EQ(2, LoadVmTable(home.root(), &table, LaunchHost()));
  const std::map<std::string, std::string> files = {
      {"server.args", "-Dfrom.file=1\n-verbosegc\n"},
  };
  ArgumentFileReader readFile = [&files](const std::string& name, std::string* text) {
    auto found = files.find(name);
    if (found == files.end()) return false;
    *text = found->second;
    return true;
  };
  const std::string cp = "-Djava.class.path=C:\\Z\\lib\\z.jar";
  const ListCase cases[] = {
      {"java.args and the class path", {"-Xmx256m", cp, "com.Server"}, nullptr, true,
       {"-Xmx256m", cp}},
      {"JDK_JAVA_OPTIONS first",
       {"-Xmx256m", cp, "com.Server"},
       "-Xss1m \"-Dx=a b\"",
       true,
       {"-Xss1m", "-Dx=a b", "-Xmx256m", cp}},
      {"an argument file in its place", {"-Xmx1g", "@server.args", cp, "com.Server"}, nullptr,
       true, {"-Xmx1g", "-Dfrom.file=1", "-verbose:gc", cp}},
      {"VM selection taken out, -cp translated",
       {"-server", "-cp", "x", "-J-client", "com.Server"}, nullptr, true,
       {"-Djava.class.path=x"}},
      {"nothing after the class", {cp, "com.Server", "-Xmx1g"}, nullptr, true, {cp}},
      // The jar is the whole class path.
      {"-jar", {"-jar", "z.jar", cp}, nullptr, true, {"-Djava.class.path=z.jar"}},
      {"-version ends the walk", {"-Xmx1g", "-version", cp, "com.Server"}, nullptr, true,
       {"-Xmx1g"}},
      {"help prints", {"-Xmx1g", "-help", cp, "com.Server"}, nullptr, false, {}},
      {"-X prints", {"-X", "com.Server"}, nullptr, false, {}},
      {"-fullversion prints", {"-fullversion"}, nullptr, false, {}},
      {"an option no longer supported warns", {"-cs", "com.Server"}, nullptr, false, {}},
      {"a value missing", {"-cp"}, nullptr, false, {}},
      {"an argument file that is not there", {"@gone.args", "com.Server"}, nullptr, false, {}},
      {"a quote left open in JDK_JAVA_OPTIONS", {"com.Server"}, "\"-Dx", false, {}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string javaOptions = c.javaOptions ? c.javaOptions : "";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    VmOptionList list = ListVmOptions(c.arguments, c.javaOptions ? &javaOptions : nullptr, table,
                                      true, readFile);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(c.listed, list.listed);
    EXPECT_EQ(c.options, list.options);
  }
}

TEST(VmOptionListTest, APasswordsValueIsNotShown) {
  EXPECT_EQ("-Ddb.password=(not shown)", ShownVmOption("-Ddb.password=secret"));
  EXPECT_EQ("-DPassWord=(not shown)", ShownVmOption("-DPassWord=x=y"));
  EXPECT_EQ("-Dapi.Token=(not shown)", ShownVmOption("-Dapi.Token=abc"));
  EXPECT_EQ("-Dclient.secret=(not shown)", ShownVmOption("-Dclient.secret=abc"));
  EXPECT_EQ("-Dcredentials=(not shown)", ShownVmOption("-Dcredentials=abc"));
  EXPECT_EQ("-Dpass=secret", ShownVmOption("-Dpass=secret"));
  EXPECT_EQ("-Dx=password", ShownVmOption("-Dx=password"));
  EXPECT_EQ("-Xmx1g", ShownVmOption("-Xmx1g"));
}

}  // namespace
