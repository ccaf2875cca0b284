// The four setting commands of zandrelsvc against an installed service, and the readers of
// the settings run in this process against the same registry.
#include <windows.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "service/common/registry_settings.h"
#include "service/common/service_globals.h"
#include "tests/service/service_test_support.h"

namespace {

class ServiceSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service_.InstallProbe()); }
  std::string Stored(const char* valueName) {
    std::string text;
    return ReadRegistryString(ServiceKeyPath(service_.name()), valueName, &text) ? text
                                                                                  : "(none)";
  }
  ScopedTestService service_{"Set"};
};

struct CommandCase {
  const char* command;
  std::string value;
  const char* valueName;
  std::string stored;
  std::string out;
  uint32_t exitCode;
};

TEST_F(ServiceSettingsTest, CommandsStoreTheTextAsTypedOrTheReplacement) {
  const std::string long300(300, '9');
  const CommandCase cases[] = {
      {"-starttimeout", "59", "StartTimeout", "0",
       "Error: start timeout must be at least 60 seconds\n", 1},
      {"-starttimeout", "-90", "StartTimeout", "0",
       "Error: start timeout must be at least 60 seconds\n", 1},
      {"-starttimeout", "abc", "StartTimeout", "0",
       "Error: start timeout must be at least 60 seconds\n", 1},
      {"-starttimeout", "90abc", "StartTimeout", "90abc", "Set start timeout to 90abc seconds\n",
       0},
      {"-starttimeout", "60", "StartTimeout", "60", "Set start timeout to 60 seconds\n", 0},
      {"-stoptimeout", "59", "StopTimeout", "0",
       "Error: stop timeout must be at least 60 seconds\n", 1},
      {"-STOPTIMEOUT", " 120", "StopTimeout", " 120", "Set stop timeout to  120 seconds\n", 0},
      {"-logfilesize", "150", "LogFileSize", "200", "Error: log file size must be at least 200 kb\n",
       1},
      {"-logfilesize", "200", "LogFileSize", "200", "Set log file size to 200 kb\n", 0},
      {"-logfilesize", long300, "LogFileSize", long300,
       "Set log file size to " + long300 + " kb\n", 0},
      {"-logfileRotationLimit", "500", "LogFileRotationLimit", "1000",
       "Error: log file rotaion limit must be at least 1000 \n", 0},
      {"-logfilerotationlimit", "300", "LogFileRotationLimit", "1000",
       "Error: log file rotaion limit must be at least 1000 \n", 0},
      {"/logfileRotationLimit", "2000", "LogFileRotationLimit", "2000",
       "Set log file rotaion limit to 2000 \n", 0},
  };
  for (const CommandCase& c : cases) {
    ProcessResult result = RunServiceWrapper({c.command, c.value, service_.name()});
    EXPECT_EQ(c.exitCode, result.exitCode) << c.command << " " << c.value;
    EXPECT_EQ(c.out, result.out) << c.command << " " << c.value;
    EXPECT_EQ(c.stored, Stored(c.valueName)) << c.command << " " << c.value;
  }
}

TEST_F(ServiceSettingsTest, ByDisplayNameStoresUnderTheKeyName) {
  ProcessResult result = RunServiceWrapper({"-stoptimeout", "120", service_.display()});
  EXPECT_EQ(0u, result.exitCode);
  EXPECT_EQ("Set stop timeout to 120 seconds\n", result.out);
  EXPECT_EQ("120", Stored("StopTimeout"));
}

TEST_F(ServiceSettingsTest, UnknownServiceIsNamedAsTyped) {
  for (const char* command :
       {"-starttimeout", "-stoptimeout", "-logfilesize", "-logfileRotationLimit"}) {
    // The service first and the number second: there is no service named 90.
    ProcessResult result = RunServiceWrapper({command, service_.name(), "90"});
    EXPECT_EQ(1u, result.exitCode) << command;
    EXPECT_EQ("Error: service 90 does not exist\n", result.out) << command;
  }
  EXPECT_EQ("(none)", Stored("StartTimeout"));
}

// The readers, in this process, for the probe service's key.
class SettingReadersTest : public ServiceSettingsTest {
 protected:
  void SetUp() override {
    ServiceSettingsTest::SetUp();
    CopyTruncating(serviceName, sizeof serviceName, service_.name().c_str());
  }
  void Put(const char* valueName, const char* text) {
    if (text == nullptr) {
      DeleteRegistryValue(ServiceKeyPath(service_.name()), valueName);
    } else {
      ASSERT_TRUE(WriteRegistryString(ServiceKeyPath(service_.name()), valueName, text));
    }
  }
};

struct ReaderCase {
  const char* text;  // null: no value
  DWORD startTimeout;
  DWORD stopTimeout;
  DWORD logFileSize;
  DWORD rotationLimit;
};

TEST_F(SettingReadersTest, DefaultsAndMinimums) {
  const std::string tooLong(300, '7');
  const ReaderCase cases[] = {
      {nullptr, 240000, 180000, 200, 200},
      {"", 240000, 180000, 200, 200},
      {"abc", 240000, 180000, 200, 200},
      {"59", 240000, 180000, 200, 200},
      {"60", 60000, 60000, 200, 200},
      {"0", 240000, 180000, 200, 200},
      {"-100", 240000, 180000, 200, 200},
      {"90abc", 90000, 90000, 200, 200},
      {"199", 199000, 199000, 200, 200},
      {"300", 300000, 300000, 300, 300},
      {"  1000", 1000000, 1000000, 1000, 1000},
      // Too long for the reader's buffer: the default.
      {tooLong.c_str(), 240000, 180000, 200, 200},
  };
  for (const ReaderCase& c : cases) {
    const char* shown = c.text ? c.text : "(none)";
    Put("StartTimeout", c.text);
    Put("StopTimeout", c.text);
    Put("LogFileSize", c.text);
    Put("LogFileRotationLimit", c.text);
    EXPECT_EQ(c.startTimeout, ReadStartTimeout()) << shown;
    EXPECT_EQ(c.stopTimeout, ReadStopTimeout()) << shown;
    EXPECT_EQ(c.logFileSize, ReadLogFileSize()) << shown;
    EXPECT_EQ(c.rotationLimit, ReadLogFileRotationLimit()) << shown;
  }
}

TEST_F(SettingReadersTest, AMissingKeyGivesTheDefaults) {
  CopyTruncating(serviceName, sizeof serviceName, UniqueServiceName("NoKey").c_str());
  // Each reader says once that the key is missing.
  ::testing::internal::CaptureStdout();
  DWORD startTimeout = ReadStartTimeout();
  std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(240000u, startTimeout);
  EXPECT_EQ(0u, said.rfind("RegOpenKeyEx failed with error 2.\n", 0)) << said;
  EXPECT_EQ(2u, std::count(said.begin(), said.end(), '\n')) << said;
  EXPECT_EQ(180000u, ReadStopTimeout());
  EXPECT_EQ(200u, ReadLogFileSize());
  EXPECT_EQ(200u, ReadLogFileRotationLimit());
  DWORD value = 77;
  EXPECT_FALSE(GetServiceDwordValue("NoRestart", &value));
  EXPECT_EQ(77u, value);
  EXPECT_FALSE(SetServiceStringValue("StartTimeout", "90"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  EXPECT_FALSE(SetCurrentOverwriteLog(3));
}

TEST_F(SettingReadersTest, DwordValues) {
  EXPECT_TRUE(SetCurrentOverwriteLog(42));
  DWORD stored = 0;
  ASSERT_TRUE(ReadRegistryDword(ServiceKeyPath(service_.name()), "CurrentOverwriteLog", &stored));
  EXPECT_EQ(42u, stored);
  DWORD value = 0;
  EXPECT_TRUE(GetServiceDwordValue("CurrentOverwriteLog", &value));
  EXPECT_EQ(42u, value);

  // A NoRestart stored as the string 1 counts as nonzero.
  Put("NoRestart", "1");
  value = 0;
  EXPECT_TRUE(GetServiceDwordValue("NoRestart", &value));
  EXPECT_NE(0u, value);

  // Longer than 4 bytes: unreadable, and the destination keeps its value.
  ASSERT_TRUE(WriteRegistryBinary(ServiceKeyPath(service_.name()), "NoRestart",
                                  std::string("\x01\x02\x03\x04\x05\x06", 6)));
  value = 0;
  EXPECT_FALSE(GetServiceDwordValue("NoRestart", &value));
  EXPECT_EQ(0u, value);

  value = 5;
  EXPECT_FALSE(GetServiceDwordValue("Missing", &value));
  EXPECT_EQ(5u, value);
}

TEST_F(SettingReadersTest, StringValuesAreStoredWithTheirTerminator) {
  EXPECT_TRUE(SetServiceStringValue("StartTimeout", "90 seconds"));
  EXPECT_EQ("90 seconds", Stored("StartTimeout"));
  EXPECT_EQ(90000u, ReadStartTimeout());
}

}  // namespace
