// -install and -remove of zandrelsvc itself under Wine's service manager: what the manager
// and the registry hold afterwards.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/fixtures/paths.h"
#include "tests/service/service_test_support.h"

namespace {

// Installs the wrapper as a service under names made for each test, then reads the result back
// through the service manager and the registry rather than trusting the printed output.
// ReadServiceConfig gathers what the manager stores into a ServiceConfig, while the event source
// is checked by its registry key. The failure tests look at the same places to show that nothing
// was created or changed. Services with a name other than the fixture's own are removed by the
// test that made them.
struct ServiceConfig {
  std::string binaryPath;
  std::string displayName;
  std::string description;
  DWORD serviceType = 0;
  DWORD startType = 0;
  DWORD errorControl = 0;
  std::string account;
};

// Returns false, with |config| unchanged, when the manager or the service cannot be opened or the
// main query fails. A description that cannot be read does not count as a failure and leaves that
// field as it was. Both handles are closed on every path that opened them.
bool ReadServiceConfig(const std::string& name, ServiceConfig* config) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) return false;
  SC_HANDLE service = OpenServiceA(manager, name.c_str(), SERVICE_QUERY_CONFIG);
  bool read = false;
  if (service != nullptr) {
    // The query writes a structure followed by the strings it points to, so the buffer must be
    // aligned for the structure and have room for both.
    alignas(8) char buffer[8192];
    DWORD needed = 0;
    auto* query = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer);
    if (!QueryServiceConfigA(service, query, sizeof buffer, &needed)) {
      printf("QueryServiceConfigA failed with error %lu (%lu bytes needed)\n", GetLastError(), needed);
    } else {
      // The strings are copied because their pointers lead into the buffer, which the description
      // query below overwrites. A null pointer becomes an empty string, as std::string cannot be
      // assigned from null.
      config->binaryPath = query->lpBinaryPathName ? query->lpBinaryPathName : "";
      config->displayName = query->lpDisplayName ? query->lpDisplayName : "";
      config->serviceType = query->dwServiceType;
      config->startType = query->dwStartType;
      config->errorControl = query->dwErrorControl;
      config->account = query->lpServiceStartName ? query->lpServiceStartName : "";
      read = true;
    }
    auto* description = reinterpret_cast<SERVICE_DESCRIPTIONA*>(buffer);
    // The description is not part of the main configuration and needs a query of its own, which
    // reuses the same buffer.
    if (read && QueryServiceConfig2A(service, SERVICE_CONFIG_DESCRIPTION,
                                     reinterpret_cast<BYTE*>(buffer), sizeof buffer, &needed)) {
      config->description = description->lpDescription ? description->lpDescription : "";
    }
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
  return read;
}

class ServiceInstallTest : public ::testing::Test {
 protected:
  ScopedTestService service_{"Inst"};
};

TEST_F(ServiceInstallTest, WritesTheServiceAndItsEventSource) {
  // Pairs in any order.
  ProcessResult result = RunServiceWrapper({"-install", "-serviceDescription", "Runs things",
                                            "-displayName", service_.display(), "-serviceName",
                                            service_.name()});
  EXPECT_EQ(0u, result.exitCode);
  EXPECT_EQ("", result.out);

  ServiceConfig config;
  ASSERT_TRUE(ReadServiceConfig(service_.name(), &config));
  // The path is stored in quotes, so one with blanks in it is still read as a single program name.
  EXPECT_EQ("\"" + BinaryPath("zandrelsvc") + "\"", config.binaryPath);
  EXPECT_EQ(service_.display(), config.displayName);
  EXPECT_EQ("Runs things", config.description);
  EXPECT_EQ(static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS), config.serviceType);
  EXPECT_EQ(static_cast<DWORD>(SERVICE_AUTO_START), config.startType);
  EXPECT_EQ(static_cast<DWORD>(SERVICE_ERROR_NORMAL), config.errorControl);
  EXPECT_EQ("LocalSystem", config.account);
  // The service starts automatically with the system, but installing it does not start it.
  EXPECT_EQ(static_cast<DWORD>(SERVICE_STOPPED), ServiceState(service_.name()));

  std::string messageFile;
  ASSERT_TRUE(ReadRegistryString(EventSourceKeyPath(service_.name()), "EventMessageFile",
                                 &messageFile));
  EXPECT_EQ(BinaryDirectory() + "\\zandrelsvcmsg.dll", messageFile);
  // The value must name a file that exists, or the events could not be shown as sentences.
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(messageFile.c_str()));
  DWORD types = 0;
  ASSERT_TRUE(ReadRegistryDword(EventSourceKeyPath(service_.name()), "TypesSupported", &types));
  // The three types the wrapper reports, as bits: error 1, warning 2 and information 4 add up to
  // 7.
  EXPECT_EQ(7u, types);
  // The wrapper's settings are not written at installation.
  std::string text;
  EXPECT_FALSE(ReadRegistryString(ServiceKeyPath(service_.name()), "Parameters", &text));
  DWORD noRestart = 0;
  EXPECT_FALSE(ReadRegistryDword(ServiceKeyPath(service_.name()), "NoRestart", &noRestart));
}

TEST_F(ServiceInstallTest, WithoutDisplayNameOrDescription) {
  // Also spells the option in lower case, which shows that option names ignore case.
  ProcessResult result = RunServiceWrapper({"-install", "-servicename", service_.name()});
  EXPECT_EQ(0u, result.exitCode);
  EXPECT_EQ("", result.out);
  EXPECT_TRUE(ServiceExists(service_.name()));
}

TEST_F(ServiceInstallTest, ASecondInstallFailsAndLeavesTheEventSourceAlone) {
  ASSERT_EQ(0u, RunServiceWrapper({"-install", "-serviceName", service_.name()}).exitCode);
  // Replaces the value with one no installation would write, so a second write by the failing
  // install would show.
  ASSERT_TRUE(WriteRegistryString(EventSourceKeyPath(service_.name()), "EventMessageFile",
                                  "marker"));
  ProcessResult result = RunServiceWrapper({"-install", "-serviceName", service_.name()});
  EXPECT_EQ(1u, result.exitCode);
  // 1073 is ERROR_SERVICE_EXISTS.
  EXPECT_EQ(0u, result.out.rfind("CreateService failed with error 1073.\n", 0)) << result.out;
  std::string messageFile;
  ASSERT_TRUE(ReadRegistryString(EventSourceKeyPath(service_.name()), "EventMessageFile",
                                 &messageFile));
  EXPECT_EQ("marker", messageFile);
}

TEST_F(ServiceInstallTest, WithoutServiceNameFailsAndWritesNoEventSource) {
  // The parent of all source keys. With an empty service name the source's path would end here, so
  // a value written despite the failure would land in this key.
  const std::string applicationKey = "SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application";
  const std::vector<std::vector<std::string>> cases = {
      {"-install"},
      {"-install", "-displayName", service_.display()},
      // A lone word shifts the pairs: the name falls on an option position.
      {"-install", "-norestart", "-serviceName", service_.name()},
      // An option without a value is ignored.
      {"-install", "-serviceName"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    ProcessResult result = RunServiceWrapper(arguments);
    EXPECT_EQ(1u, result.exitCode) << arguments.back();
    // Only the call that failed is checked; the error number is left open.
    EXPECT_EQ(0u, result.out.rfind("CreateService failed with error ", 0)) << result.out;
    std::string text;
    EXPECT_FALSE(ReadRegistryString(applicationKey, "EventMessageFile", &text));
    EXPECT_FALSE(ServiceExists(service_.name()));
  }
}

TEST_F(ServiceInstallTest, RemoveByDisplayNameShowsTheDisplayName) {
  // The two names differ, so the message below shows that the display name is printed and not the
  // key name.
  ASSERT_EQ(0u, RunServiceWrapper({"-install", "-serviceName", service_.name(), "-displayName",
                                   service_.display()})
                    .exitCode);
  ProcessResult result = RunServiceWrapper({"-remove", service_.display()});
  EXPECT_EQ(0u, result.exitCode);
  EXPECT_EQ("The " + service_.display() + " service was removed.\n", result.out);
  EXPECT_FALSE(ServiceExists(service_.name()));
  // The event source stays registered.
  EXPECT_TRUE(RegistryKeyExists(EventSourceKeyPath(service_.name())));
}

TEST_F(ServiceInstallTest, NamesWithBlanksAndNonAsciiLetters) {
  // The escape ends at the n, which is not a hexadecimal digit, so the string holds the single
  // byte E4.
  const std::string name = service_.name() + " Bl\xE4nk";  // Latin-1 a-umlaut
  ProcessResult result = RunServiceWrapper({"-install", "-serviceName", name, "-displayName",
                                            "D\xFC" + service_.display()});
  ASSERT_EQ(0u, result.exitCode) << result.out;
  result = RunServiceWrapper({"-status", name});
  EXPECT_EQ(0u, result.exitCode);
  // The byte FC comes back unchanged, so the name survives both the way into the manager and the
  // way out.
  EXPECT_EQ("The D\xFC" + service_.display() + " service is stopped.\n", result.out);
  result = RunServiceWrapper({"-remove", name});
  EXPECT_EQ(0u, result.exitCode) << result.out;
  EXPECT_FALSE(ServiceExists(name));
  // The fixture's service_ holds the name without the suffix, so this service is cleaned up here,
  // also when -remove failed.
  RemoveServiceQuietly(name);
}

// The event-log source key is named after the service, and a key name holds 255
// characters: a longer name is refused before the service is created.
TEST_F(ServiceInstallTest, ServiceNamesLongerThan255CharactersAreRefusedBeforeAnythingIsMade) {
  // Pads the unique name with n to exactly |length| characters. |length| must not be smaller than
  // the name itself, or the unsigned subtraction would wrap round.
  auto named = [this](size_t length) {
    return service_.name() + std::string(length - service_.name().size(), 'n');
  };
  // 256 is the first length over the limit; 259 would be accepted by the other commands but is
  // still too long for -install.
  for (size_t length : {256u, 259u}) {
    std::string name = named(length);
    ProcessResult result = RunServiceWrapper({"-install", "-serviceName", name});
    EXPECT_EQ(1u, result.exitCode) << length;
    EXPECT_EQ("Error: the service name is longer than 255 characters\n", result.out) << length;
    EXPECT_FALSE(ServiceExists(name)) << length;
    EXPECT_FALSE(RegistryKeyExists(EventSourceKeyPath(name))) << length;
    // If the refusal did not work, the service would exist under a name the fixture does not know.
    RemoveServiceQuietly(name);
  }
  // 255 characters pass the check and the service is created. (Wine's ANSI registry
  // calls take key paths of at most 260 characters, so there its event source still fails
  // for a name this long, as for any name past 205 characters.)
  std::string longest = named(255);
  ProcessResult result = RunServiceWrapper({"-install", "-serviceName", longest});
  EXPECT_EQ(0u, result.exitCode) << result.out;
  // The output is not required to be empty, because a failed event source may be reported there;
  // only the length error must be absent.
  EXPECT_EQ(std::string::npos, result.out.find("longer than")) << result.out;
  EXPECT_TRUE(ServiceExists(longest));
  RemoveServiceQuietly(longest);
}

TEST_F(ServiceInstallTest, LongestNamesFit) {
  // The longest description allowed, one character short of being refused.
  const std::string description(259, 'd');
  ProcessResult result = RunServiceWrapper(
      {"-install", "-serviceName", service_.name(), "-serviceDescription", description});
  EXPECT_EQ(0u, result.exitCode) << result.out;
  ServiceConfig config;
  ASSERT_TRUE(ReadServiceConfig(service_.name(), &config));
  // Comparing the whole text shows that the last character was not cut off on the way to the
  // manager.
  EXPECT_EQ(description, config.description);
}

}  // namespace
