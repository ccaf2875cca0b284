// zandrelsvc's command line as a user meets it: the usage text for every wrong form, and
// the refusal of names that do not fit.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/service/service_test_support.h"

namespace {

// Runs the wrapper as a child process with bad or borderline arguments and compares its exit code
// and printed text with what is expected. Malformed commands must give the usage text, while
// well-formed ones carry on to the length check or the service lookup and fail there with other
// output. The tests share no state and need no installed service, so they can run in any order.
TEST(ServiceCommandLineTest, WrongFormsPrintTheUsageText) {
  const std::vector<std::vector<std::string>> cases = {
      {"install"},
      {"-unknown", "x"},
      {"--status", "x"},
      {"//status", "x"},
      {"-stat", "x"},
      {"-status"},
      {"-status", "a", "b"},
      {"/STATUS"},
      {"-remove"},
      {"-start", "a", "b"},
      {"-stop"},
      {"-starttimeout", "90"},
      {"-stoptimeout", "90", "a", "b"},
      {"-logfilesize"},
      {"-logfileRotationLimit", "1000"},
      {"-console"},
      {""},
  };
  // ASSERT ends the whole test when the wrapper cannot be run, while the EXPECTs let the remaining
  // forms be tried.
  for (const std::vector<std::string>& arguments : cases) {
    ProcessResult result = RunServiceWrapper(arguments);
    std::string shown = arguments.empty() ? "" : arguments[0];
    ASSERT_TRUE(result.started) << result.err;
    EXPECT_EQ(1u, result.exitCode) << shown;
    EXPECT_EQ(UsageText(), result.out) << shown;
    EXPECT_EQ("", result.err) << shown;
  }
}

TEST(ServiceCommandLineTest, StatusOfAnUnknownServicePrintsNothing) {
  // Either prefix and any letter case form a valid command here, so empty output also shows that
  // the usage text was not printed.
  for (const char* word : {"-status", "/STATUS", "-Status"}) {
    ProcessResult result = RunServiceWrapper({word, UniqueServiceName("NoSuch")});
    EXPECT_EQ(1u, result.exitCode) << word;
    EXPECT_EQ("", result.out) << word;
  }
}

TEST(ServiceCommandLineTest, RefusesNamesLongerThan259Characters) {
  const std::string name300(300, 'n');
  // One character past the limit of 259, the shortest name that must be refused.
  const std::string name260(260, 'n');
  struct Case {
    std::vector<std::string> arguments;
    const char* expected;
  };
  const Case cases[] = {
      {{"-status", name300}, "Error: the service name is longer than 259 characters\n"},
      {{"-status", name260}, "Error: the service name is longer than 259 characters\n"},
      {{"-remove", name300}, "Error: the service name is longer than 259 characters\n"},
      {{"-start", name300}, "Error: the service name is longer than 259 characters\n"},
      {{"-stop", name300}, "Error: the service name is longer than 259 characters\n"},
      {{"-stoptimeout", "90", name300},
       "Error: the service name is longer than 259 characters\n"},
      {{"-console", name300}, "Error: the service name is longer than 259 characters\n"},
      // -install holds service names to what a registry key name can take.
      {{"-install", "-serviceName", name300},
       "Error: the service name is longer than 255 characters\n"},
      {{"-install", "-serviceName", "x", "-displayName", name300},
       "Error: the display name is longer than 259 characters\n"},
      {{"-install", "-serviceName", "x", "-serviceDescription", name300},
       "Error: the service description is longer than 259 characters\n"},
  };
  for (const Case& c : cases) {
    ProcessResult result = RunServiceWrapper(c.arguments);
    EXPECT_EQ(1u, result.exitCode) << c.arguments[0];
    EXPECT_EQ(c.expected, result.out) << c.arguments[0];
  }
  // The last two cases pass a usable service name, so this shows that an overlong display name or
  // description stops the installation before the service is created.
  EXPECT_FALSE(ServiceExists("x"));
}

TEST(ServiceCommandLineTest, A259CharacterNameIsLookedUp) {
  // Fits the globals; the manager knows no such service.
  ProcessResult result = RunServiceWrapper({"-remove", std::string(259, 'n')});
  EXPECT_EQ(1u, result.exitCode);
  // rfind from position 0 can match only at the start, which makes it a prefix test; the error
  // number is left open.
  EXPECT_EQ(0u, result.out.rfind("OpenService failed with error ", 0)) << result.out;
}

}  // namespace
