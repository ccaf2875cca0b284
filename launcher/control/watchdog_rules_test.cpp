/*
 * Checks the watchdog's rules with plain values, without a service manager, a server or a clock.
 * Most tests are tables of inputs and expected results. The run of probes is different: its rows
 * share one tally, so each expected step depends on the rows before it and their order matters.
 */
#include "launcher/control/watchdog_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The process is 4242 throughout. The last two rows sit on either side of the largest 64-bit
// number: one more is refused, not wrapped to 0.
TEST(WatchdogRules, RequestNamesThisProcess) {
  struct Case {
    const char* usec;
    const char* pid;
    bool asked;
    uint64_t interval;
  } cases[] = {
      {"60000000", nullptr, true, 60000000},
      {"60000000", "4242", true, 60000000},
      {"60000000", "4243", false, 0},  // another process's watchdog
      {"60000000", "", false, 0},
      {nullptr, "4242", false, 0},
      {"0", nullptr, false, 0},
      {"", nullptr, false, 0},
      {"-5", nullptr, false, 0},
      {"60s", nullptr, false, 0},
      {"18446744073709551615", nullptr, true, 18446744073709551615ull},
      {"18446744073709551616", nullptr, false, 0},
  };
  for (const Case& c : cases) {
    uint64_t interval = 0;
    EXPECT_EQ(ParseWatchdogRequest(c.usec, c.pid, 4242, &interval), c.asked)
        << (c.usec ? c.usec : "(unset)") << " " << (c.pid ? c.pid : "(unset)");
    // A refused request leaves the interval alone, so it is compared only for accepted ones.
    if (c.asked) {
      EXPECT_EQ(interval, c.interval);
    }
  }
}

TEST(WatchdogRules, PingsAtHalfTheInterval) {
  EXPECT_EQ(PingPeriodMs(60000000), 30000u);
  EXPECT_EQ(PingPeriodMs(1000000), 500u);
  // Half a microsecond interval rounds down to 0 ms and is raised to 1, so the period is never
  // zero.
  EXPECT_EQ(PingPeriodMs(1), 1u);
  // The longest interval is held at one day, 86400000 ms.
  EXPECT_EQ(PingPeriodMs(UINT64_MAX), 24u * 60 * 60 * 1000);
}

TEST(WatchdogRules, HealthKeysTakeTheWrappersDefaultsAndMinimums) {
  std::vector<std::string> problems;
  // With no keys set, every field takes its row's default and nothing is reported.
  HealthSettings none = ReadHealthSettings({}, &problems);
  EXPECT_EQ(none.path, "/");
  EXPECT_EQ(none.timeoutS, 5u);
  EXPECT_EQ(none.failures, 3u);
  EXPECT_EQ(none.startPeriodS, 0u);
  EXPECT_TRUE(problems.empty());

  HealthSettings set = ReadHealthSettings({{"health.path", "/up"}, {"health.timeout", "2"},
                                           {"health.failures", "4"},
                                           {"health.startPeriod", "30"}},
                                          &problems);
  EXPECT_EQ(set.path, "/up");
  EXPECT_EQ(set.timeoutS, 2u);
  EXPECT_EQ(set.failures, 4u);
  EXPECT_EQ(set.startPeriodS, 30u);
  EXPECT_TRUE(problems.empty());

  // Each row sets one key and names the field it should change through a member pointer. The two
  // zeros are numbers below the minimum and give 1; the other values are unusable and give the
  // default. 99999999999 belongs to those because it is above 4294967295.
  struct Case {
    const char* key;
    const char* value;
    uint32_t HealthSettings::*field;
    uint32_t used;
    const char* problem;
  } cases[] = {
      {"health.timeout", "0", &HealthSettings::timeoutS, 1, "health.timeout=0 is below its minimum; 1 is used"},
      {"health.failures", "0", &HealthSettings::failures, 1, "health.failures=0 is below its minimum; 1 is used"},
      {"health.timeout", "5s", &HealthSettings::timeoutS, 5, "health.timeout=5s is no whole number; 5 is used"},
      {"health.failures", " 2", &HealthSettings::failures, 3, "is no whole number; 3 is used"},
      {"health.startPeriod", "99999999999", &HealthSettings::startPeriodS, 0, "is no whole number; 0 is used"},
      {"health.startPeriod", "", &HealthSettings::startPeriodS, 0, "is no whole number"},
  };
  for (const Case& c : cases) {
    // The vector is shared by the rows, and reading only adds to it, so the count of one below
    // needs it emptied first.
    problems.clear();
    HealthSettings health = ReadHealthSettings({{c.key, c.value}}, &problems);
    EXPECT_EQ(health.*c.field, c.used) << c.key << "=" << c.value;
    // ASSERT stops the test here when there is no line, because the checks below read problems[0].
    ASSERT_EQ(problems.size(), 1u) << c.key << "=" << c.value;
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    EXPECT_EQ(problems[0].rfind("jvm.config: ", 0), 0u) << problems[0];
  }
}

// The steps of a run: a failure in the start period does not count until a probe has passed;
// health.failures in a row stop the pings; a pass in between starts the count again.
TEST(WatchdogRules, PingsUntilTheFailuresInARow) {
  // The start period is 10 s, so the failure at 9999 ms is still ignored and the one at 10000 ms
  // counts. The passes at 11000 and 14000 clear the count, so only the failures at 15000, 16000
  // and 17000 make three in a row.
  HealthSettings health;
  health.failures = 3;
  health.startPeriodS = 10;
  struct Probe {
    bool passed;
    uint64_t sinceStartMs;
    WatchdogStep step;
  } run[] = {
      {false, 1000, WatchdogStep::kPing},   // still starting
      {false, 9999, WatchdogStep::kPing},
      {false, 10000, WatchdogStep::kPingFailed},
      {true, 11000, WatchdogStep::kPing},
      {false, 12000, WatchdogStep::kPingFailed},
      {false, 13000, WatchdogStep::kPingFailed},
      {true, 14000, WatchdogStep::kPing},
      {false, 15000, WatchdogStep::kPingFailed},
      {false, 16000, WatchdogStep::kPingFailed},
      {false, 17000, WatchdogStep::kStop},
  };
  // One tally serves the whole run; a new one for each probe would never reach the limit.
  WatchdogTally tally;
  int i = 0;
  for (const Probe& p : run) {
    EXPECT_EQ(CountWatchdogProbe(p.passed, p.sinceStartMs, health, &tally), p.step) << "probe " << i;
    ++i;
  }
  // Once a probe has passed, the start period holds nothing any more.
  WatchdogTally passed;
  CountWatchdogProbe(true, 0, health, &passed);
  // At 1 ms the start period of 10 s would still cover this failure, but the pass before it makes
  // it count.
  EXPECT_EQ(CountWatchdogProbe(false, 1, health, &passed), WatchdogStep::kPingFailed);
}

TEST(WatchdogRules, Messages) {
  EXPECT_EQ(WatchdogMessage(true, ""), "WATCHDOG=1\n");
  EXPECT_EQ(WatchdogMessage(true, "Server answers again"), "WATCHDOG=1\nSTATUS=Server answers again\n");
  EXPECT_EQ(WatchdogMessage(false, "Starting"), "STATUS=Starting\n");
  EXPECT_NE(DescribeWatchdogTarget(ProbeTarget::kBadPath).find("health.path"), std::string::npos);
  // This target has no wording of the watchdog's own, so the text comes from DescribeProbeTarget.
  EXPECT_EQ(DescribeWatchdogTarget(ProbeTarget::kNoHttpPort), "zandrel.httpPort is missing or 0");
}

}  // namespace
