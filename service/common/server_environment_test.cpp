/*
 * Checks the environment rules on literal inputs, without a registry or a launched process.
 * Environments are flattened to one text by Shown before they are compared, so a variable that
 * moves, is added or is missing fails a test just as a wrong value does. Each test builds its own
 * input and none depends on another.
 */
#include "service/common/server_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Environment Wrapper() {
  return {{"=C:", "C:\\svc"}, {"Path", "C:\\Windows"}, {"TMP", "C:\\Temp"}, {"USERNAME", "svc"}};
}

std::string Shown(const Environment& environment) {
  std::string text;
  for (const EnvironmentVariable& v : environment) text += v.name + "=" + v.value + ";";
  return text;
}

struct Case {
  std::vector<std::string> strings;
  std::string expected;
};

// In the third row A becomes 1, B expands to 12, then A is overwritten with 3 in place: B keeps 12
// and A stays ahead of it.
TEST(ServerEnvironmentTest, StringsChangeTheWrappersEnvironmentInOrder) {
  const Case cases[] = {
      {{}, "=C:=C:\\svc;Path=C:\\Windows;TMP=C:\\Temp;USERNAME=svc;"},
      // Added, prepended (the name without case), removed.
      {{"FOO=bar", "PATH=C:\\x;%PATH%", "TMP="},
       "=C:=C:\\svc;Path=C:\\x;C:\\Windows;USERNAME=svc;FOO=bar;"},
      // A later string wins and may use an earlier one.
      {{"A=1", "B=%A%2", "A=3"}, "=C:=C:\\svc;Path=C:\\Windows;TMP=C:\\Temp;USERNAME=svc;A=3;B=12;"},
      // A name that is not set is kept as written; a lone '%' too; %% is no name.
      {{"X=%NOPE%;100%;%%;%USERNAME%"},
       "=C:=C:\\svc;Path=C:\\Windows;TMP=C:\\Temp;USERNAME=svc;X=%NOPE%;100%;%%;svc;"},
      // Removing what is not set does nothing; the value keeps further '=' signs.
      {{"GONE=", "OPTS=-Da=b"},
       "=C:=C:\\svc;Path=C:\\Windows;TMP=C:\\Temp;USERNAME=svc;OPTS=-Da=b;"},
      // A variable removed, then used: the name stays as written.
      {{"TMP=", "T=%TMP%"}, "=C:=C:\\svc;Path=C:\\Windows;USERNAME=svc;T=%TMP%;"},
  };
  for (const Case& c : cases) {
    ServerEnvironmentResult result = ApplyServerEnvironment(Wrapper(), c.strings);
    EXPECT_EQ(c.expected, Shown(result.environment));
    // Each string in the table has a name before its '=', so none may be refused.
    EXPECT_TRUE(result.refused.empty());
  }
}

// "=x" is refused because its '=' is at index 0. The refused strings keep their order, and OK=1
// after them still applies.
TEST(ServerEnvironmentTest, StringsWithoutANameAreLeftOut) {
  ServerEnvironmentResult result = ApplyServerEnvironment({}, {"novalue", "=x", "OK=1"});
  EXPECT_EQ("OK=1;", Shown(result.environment));
  EXPECT_EQ((std::vector<std::string>{"novalue", "=x"}), result.refused);
}

TEST(ServerEnvironmentTest, BlocksAreReadAndMadeSortedWithoutCase) {
  const char block[] = "=C:=C:\\svc\0Path=C:\\W\0b=2\0\0";
  Environment environment = EnvironmentFromBlock(block);
  EXPECT_EQ("=C:=C:\\svc;Path=C:\\W;b=2;", Shown(environment));
  environment.push_back({"a", "1"});
  // The length is given because the constructor would otherwise stop at the first zero: 11 + 4 + 4
  // + 10 bytes for the four strings and one closing zero make 30.
  EXPECT_EQ(std::string("=C:=C:\\svc\0a=1\0b=2\0Path=C:\\W\0\0", 30),
            EnvironmentBlockOf(environment));
  EXPECT_EQ(std::string("\0\0", 2), EnvironmentBlockOf({}));
  EXPECT_TRUE(EnvironmentFromBlock(nullptr).empty());
}

// The second row lacks the last zero, yet B=2 counts. In the third, the empty string at index 4
// ends the list before C=3.
TEST(ServerEnvironmentTest, MultiStringsEndAtTheEmptyStringOrTheBytes) {
  const struct {
    std::string bytes;
    std::vector<std::string> strings;
  } cases[] = {
      {std::string("A=1\0B=2\0\0", 9), {"A=1", "B=2"}},
      {std::string("A=1\0B=2", 7), {"A=1", "B=2"}},
      {std::string("A=1\0\0C=3\0", 9), {"A=1"}},
      {std::string("\0", 1), {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.strings, MultiStringsFrom(c.bytes.data(), c.bytes.size()));
}

TEST(ServerEnvironmentTest, SecretNamesHoldOneOfFourWords) {
  for (const char* name : {"DB_PASSWORD", "client_secret", "GitHubToken", "API_KEY", "keystore"}) {
    EXPECT_TRUE(IsSecretVariable(name)) << name;
  }
  // TOKE and PASS are only beginnings of the words, which must appear whole.
  for (const char* name : {"PATH", "JAVA_HOME", "TOKE", "PASS"}) {
    EXPECT_FALSE(IsSecretVariable(name)) << name;
  }
}

}  // namespace
