// The four setting commands of zandrelsvc against an installed service, and the readers of
// the settings run in this process against the same registry.
#include <windows.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "service/common/registry_settings.h"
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
  const char* before;  // stored as REG_SZ before the command; null: no value
  std::string stored;  // after it; "(none)" when no REG_SZ value is there
  std::string out;
  uint32_t exitCode;
};

// Each case from the value |before|: an accepted value is stored as typed; a refused one
// leaves a stored value that the reader applies and replaces anything else (nothing, a
// number below the minimum, text without digits).
TEST_F(ServiceSettingsTest, CommandsStoreTheTextAsTypedOrTheReplacement) {
  const std::string long300(300, '9');
  const std::string startRefused = "Error: start timeout must be at least 60 seconds\n";
  const std::string stopRefused = "Error: stop timeout must be at least 60 seconds\n";
  const std::string sizeRefused = "Error: log file size must be at least 200 kb\n";
  const std::string limitRefused = "Error: log file rotaion limit must be at least 1000 \n";
  const CommandCase cases[] = {
      {"-starttimeout", "59", "StartTimeout", nullptr, "0", startRefused, 1},
      {"-starttimeout", "-90", "StartTimeout", "0", "0", startRefused, 1},
      {"-starttimeout", "abc", "StartTimeout", "45", "0", startRefused, 1},
      {"-starttimeout", "abc", "StartTimeout", "300", "300", startRefused, 1},
      {"-starttimeout", "90abc", "StartTimeout", nullptr, "90abc",
       "Set start timeout to 90abc seconds\n", 0},
      {"-starttimeout", "60", "StartTimeout", "300", "60", "Set start timeout to 60 seconds\n", 0},
      {"-stoptimeout", "59", "StopTimeout", nullptr, "0", stopRefused, 1},
      {"-stoptimeout", "30", "StopTimeout", "300", "300", stopRefused, 1},
      {"-stoptimeout", "30", "StopTimeout", "xyz", "0", stopRefused, 1},
      {"-STOPTIMEOUT", " 120", "StopTimeout", nullptr, " 120", "Set stop timeout to  120 seconds\n",
       0},
      {"-logfilesize", "150", "LogFileSize", nullptr, "200", sizeRefused, 1},
      {"-logfilesize", "150", "LogFileSize", "5000", "5000", sizeRefused, 1},
      {"-logfilesize", "150", "LogFileSize", "100", "200", sizeRefused, 1},
      {"-logfilesize", "200", "LogFileSize", nullptr, "200", "Set log file size to 200 kb\n", 0},
      {"-logfilesize", long300, "LogFileSize", nullptr, long300,
       "Set log file size to " + long300 + " kb\n", 0},
      {"-logfileRotationLimit", "500", "LogFileRotationLimit", nullptr, "1000", limitRefused, 0},
      // The command refuses 300, but a stored 300 is what the reader applies.
      {"-logfilerotationlimit", "300", "LogFileRotationLimit", "300", "300", limitRefused, 0},
      {"-logfileRotationLimit", "300", "LogFileRotationLimit", "150", "1000", limitRefused, 0},
      {"/logfileRotationLimit", "2000", "LogFileRotationLimit", "300", "2000",
       "Set log file rotaion limit to 2000 \n", 0},
  };
  const std::string key = ServiceKeyPath(service_.name());
  for (const CommandCase& c : cases) {
    std::string shown = std::string(c.command) + " " + c.value + " over " +
                        (c.before != nullptr ? c.before : "(none)");
    DeleteRegistryValue(key, c.valueName);
    if (c.before != nullptr) {
      ASSERT_TRUE(WriteRegistryString(key, c.valueName, c.before));
    }
    ProcessResult result = RunServiceWrapper({c.command, c.value, service_.name()});
    EXPECT_EQ(c.exitCode, result.exitCode) << shown;
    EXPECT_EQ(c.out, result.out) << shown;
    EXPECT_EQ(c.stored, Stored(c.valueName)) << shown;
  }
}

// A value of another type is not what the reader applies (a DWORD 300 reads as the text
// ","), so a refused command replaces it.
TEST_F(ServiceSettingsTest, ARefusedCommandReplacesAValueOfAnotherType) {
  const std::string key = ServiceKeyPath(service_.name());
  ASSERT_TRUE(WriteRegistryBinary(key, "StopTimeout", std::string("\x2c\x01\0\0", 4)));
  ProcessResult result = RunServiceWrapper({"-stoptimeout", "30", service_.name()});
  EXPECT_EQ(1u, result.exitCode);
  EXPECT_EQ("Error: stop timeout must be at least 60 seconds\n", result.out);
  EXPECT_EQ("0", Stored("StopTimeout"));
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
  uint32_t startTimeout;
  uint32_t stopTimeout;
  uint32_t logFileSize;
  uint32_t rotationLimit;
};

TEST_F(SettingReadersTest, DefaultsAndMinimums) {
  const std::string tooLong(300, '7');
  const ReaderCase cases[] = {
      {nullptr, 240, 180, 200, 200},
      {"", 240, 180, 200, 200},
      {"abc", 240, 180, 200, 200},
      {"59", 240, 180, 200, 200},
      {"60", 60, 60, 200, 200},
      {"0", 240, 180, 200, 200},
      {"-100", 240, 180, 200, 200},
      {"90abc", 90, 90, 200, 200},
      {"199", 199, 199, 200, 200},
      {"300", 300, 300, 300, 300},
      {"  1000", 1000, 1000, 1000, 1000},
      // Too long for the reader's buffer: the default.
      {tooLong.c_str(), 240, 180, 200, 200},
  };
  const char* name = service_.name().c_str();
  for (const ReaderCase& c : cases) {
    const char* shown = c.text ? c.text : "(none)";
    Put("StartTimeout", c.text);
    Put("StopTimeout", c.text);
    Put("LogFileSize", c.text);
    Put("LogFileRotationLimit", c.text);
    EXPECT_EQ(c.startTimeout,
              ReadServiceSettings(name).Number(ServiceValueId::kStartTimeout)) << shown;
    EXPECT_EQ(c.stopTimeout, ReadServiceValue<ServiceValueId::kStopTimeout>(name)) << shown;
    EXPECT_EQ(c.logFileSize, ReadServiceValue<ServiceValueId::kLogFileSize>(name)) << shown;
    EXPECT_EQ(c.rotationLimit, ReadServiceValue<ServiceValueId::kLogFileRotationLimit>(name))
        << shown;
  }
}

TEST_F(SettingReadersTest, AMissingKeyGivesTheDefaults) {
  const std::string missing = UniqueServiceName("NoKey");
  // Each value read since the first release says that the key is missing, the others
  // nothing.
  ::testing::internal::CaptureStdout();
  uint32_t stopTimeout = ReadServiceValue<ServiceValueId::kStopTimeout>(missing.c_str());
  std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(180u, stopTimeout);
  EXPECT_EQ(0u, said.rfind("RegOpenKeyEx failed with error 2.\n", 0)) << said;
  EXPECT_EQ(2u, std::count(said.begin(), said.end(), '\n')) << said;

  ::testing::internal::CaptureStdout();
  ServiceSettings settings = ReadServiceSettings(missing.c_str());
  said = ::testing::internal::GetCapturedStdout();
  // StartTimeout and NoRestart.
  EXPECT_EQ(4u, std::count(said.begin(), said.end(), '\n')) << said;
  for (const ServiceValue& row : kServiceValues) {
    EXPECT_EQ(row.defaultValue, settings.Number(row.id)) << row.name;
  }
  EXPECT_STREQ("/", settings.healthCheckPath);

  ::testing::internal::CaptureStdout();
  EXPECT_EQ(1u, ReadServiceValue<ServiceValueId::kKillProcessTree>(missing.c_str()));
  EXPECT_EQ("", ::testing::internal::GetCapturedStdout());

  EXPECT_FALSE(SetServiceStringValue(missing.c_str(), "StartTimeout", "90"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  EXPECT_FALSE(SetCurrentOverwriteLog(missing.c_str(), 3));
}

TEST_F(SettingReadersTest, DwordValues) {
  const char* name = service_.name().c_str();
  const std::string key = ServiceKeyPath(service_.name());
  EXPECT_TRUE(SetCurrentOverwriteLog(name, 42));
  DWORD stored = 0;
  ASSERT_TRUE(ReadRegistryDword(key, "CurrentOverwriteLog", &stored));
  EXPECT_EQ(42u, stored);
  EXPECT_EQ(42u, ReadServiceValue<ServiceValueId::kCurrentOverwriteLog>(name));

  // A NoRestart stored as the string 1 counts as nonzero.
  Put("NoRestart", "1");
  EXPECT_NE(0u, ReadServiceSettings(name).Number(ServiceValueId::kNoRestart));

  // Longer than 4 bytes: unreadable, the default.
  ASSERT_TRUE(WriteRegistryBinary(key, "NoRestart", std::string("\x01\x02\x03\x04\x05\x06", 6)));
  ASSERT_TRUE(WriteRegistryBinary(key, "RestartDelayMax", std::string("\x01\x02\x03\x04\x05", 5)));
  ServiceSettings settings = ReadServiceSettings(name);
  EXPECT_EQ(0u, settings.Number(ServiceValueId::kNoRestart));
  EXPECT_EQ(300u, settings.Number(ServiceValueId::kRestartDelayMax));

  // Shorter than 4 bytes: filled with zeros, not laid over the default's bytes (05 over
  // 300 once read as 261).
  ASSERT_TRUE(WriteRegistryBinary(key, "RestartDelayMax", std::string("\x05", 1)));
  ASSERT_TRUE(WriteRegistryBinary(key, "KillProcessTree", std::string(1, '\0')));
  ASSERT_TRUE(WriteRegistryBinary(key, "HealthCheckFailures", std::string(1, '\0')));
  settings = ReadServiceSettings(name);
  EXPECT_EQ(5u, settings.Number(ServiceValueId::kRestartDelayMax));
  EXPECT_EQ(1u, settings.Number(ServiceValueId::kHealthCheckFailures));  // the minimum
  EXPECT_EQ(0u, ReadServiceValue<ServiceValueId::kKillProcessTree>(name));
}

// A number typed with reg add without /t is a REG_SZ: the DWORDs added since read it as
// typed (not its bytes, 12342 s for "60"); NoRestart keeps its four bytes.
TEST_F(SettingReadersTest, DwordsAddedSinceReadDecimalText) {
  const char* name = service_.name().c_str();
  Put("RestartDelay", "60");
  Put("HealthCheckStartPeriod", " 600");
  Put("HealthCheckTimeout", "0");
  Put("RestartDelayMax", "60s");
  Put("KillProcessTree", "0");
  Put("NoRestart", "0");
  ServiceSettings settings = ReadServiceSettings(name);
  EXPECT_EQ(60u, settings.Number(ServiceValueId::kRestartDelay));
  EXPECT_EQ(600u, settings.Number(ServiceValueId::kHealthCheckStartPeriod));
  EXPECT_EQ(1u, settings.Number(ServiceValueId::kHealthCheckTimeout));   // the minimum
  EXPECT_EQ(300u, settings.Number(ServiceValueId::kRestartDelayMax));    // the default
  EXPECT_EQ(0x30u, settings.Number(ServiceValueId::kNoRestart));         // "0" is nonzero
  EXPECT_EQ(0u, ReadServiceValue<ServiceValueId::kKillProcessTree>(name));
}

TEST_F(SettingReadersTest, ProbePath) {
  const char* name = service_.name().c_str();
  EXPECT_STREQ("/", ReadServiceSettings(name).healthCheckPath);
  Put("HealthCheckPath", "/health");
  EXPECT_STREQ("/health", ReadServiceSettings(name).healthCheckPath);
  Put("HealthCheckPath", ("/" + std::string(1100, 'a')).c_str());
  EXPECT_STREQ("/", ReadServiceSettings(name).healthCheckPath);
}

TEST_F(SettingReadersTest, StringValuesAreStoredWithTheirTerminator) {
  EXPECT_TRUE(SetServiceStringValue(service_.name().c_str(), "StartTimeout", "90 seconds"));
  EXPECT_EQ("90 seconds", Stored("StartTimeout"));
  EXPECT_EQ(90u,
            ReadServiceSettings(service_.name().c_str()).Number(ServiceValueId::kStartTimeout));
}

}  // namespace
