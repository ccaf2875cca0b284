/*
 * Tables for the restart back-off, from its parts to the whole: the delay for the n-th short run,
 * the border between a short and a healthy run, then the decision that joins them. Many rows sit
 * at the edges of 32 bits, where a product, shift or count could wrap. The last test compares the
 * defaults a RestartPolicy starts with against the service value table, looked up by name.
 */
#include "service/runtime/supervision/restart_policy.h"

#include <gtest/gtest.h>

#include <string>

#include "rules/health_probe_rules.h"
#include "rules/service_values.h"

namespace {

TEST(RestartPolicyTest, DelayDoublesUpToItsCeilingWithoutOverflow) {
  struct Row {
    uint32_t delay, max, n, expected;
  };
  // Each row is base, ceiling, n and the expected seconds. With base 1, n = 32 shifts by 31 and
  // gives 0x80000000, the last power of two that fits in 32 bits; n = 33 would shift by 32, so the
  // ceiling is returned without shifting. Base 0x7FFFFFFF doubled stays one below the ceiling
  // 0xFFFFFFFF, while 0x80000000 doubled passes it.
  const Row rows[] = {
      {1, 300, 1, 1},
      {1, 300, 2, 2},
      {1, 300, 3, 4},
      {1, 300, 9, 256},
      {1, 300, 10, 300},
      {5, 300, 7, 300},  // 320 is over the ceiling
      {5, 300, 6, 160},
      {1, 300, 0, 0},
      {0, 300, 5, 0},
      {10, 5, 1, 5},  // a ceiling below the base caps it too
      {1, 0, 3, 0},
      {1, 0xFFFFFFFF, 32, 0x80000000},
      {1, 0xFFFFFFFF, 33, 0xFFFFFFFF},
      {1, 0xFFFFFFFF, 64, 0xFFFFFFFF},
      {3, 300, 64, 300},
      {0xFFFFFFFF, 0xFFFFFFFF, 1, 0xFFFFFFFF},
      {0xFFFFFFFF, 0xFFFFFFFF, 2, 0xFFFFFFFF},
      {0xFFFFFFFF, 300, 64, 300},
      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
      {0x80000000, 0xFFFFFFFF, 2, 0xFFFFFFFF},
      {0x7FFFFFFF, 0xFFFFFFFF, 2, 0xFFFFFFFE},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(BackoffDelaySeconds(row.delay, row.max, row.n), row.expected)
        << row.delay << " max " << row.max << " n " << row.n;
  }
}

TEST(RestartPolicyTest, ARunIsShortUntilTheResetTime) {
  struct Row {
    uint64_t runMs;
    uint32_t resetSeconds;
    bool shortRun;
  };
  // The border itself is healthy: 600000 ms against 600 s is no longer short. 4294967295000 is
  // 0xFFFFFFFF seconds in milliseconds, so the last two rows fail if the product is taken in 32
  // bits.
  const Row rows[] = {
      {0, 600, true},
      {599999, 600, true},
      {600000, 600, false},
      {0, 0, false},  // 0: every run is healthy
      {UINT64_MAX, 0xFFFFFFFF, false},
      {4294967295000ull - 1, 0xFFFFFFFF, true},
      {4294967295000ull, 0xFFFFFFFF, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(IsShortRun(row.runMs, row.resetSeconds), row.shortRun)
        << row.runMs << " ms against " << row.resetSeconds << " s";
  }
}

TEST(RestartPolicyTest, ShortRunsInARowBackOffThenGiveUp) {
  const RestartAction now = RestartAction::kRestartNow;
  const RestartAction wait = RestartAction::kRestartAfterDelay;
  const RestartAction giveUp = RestartAction::kGiveUp;
  struct Row {
    RestartPolicy policy;
    uint32_t shortRunsBefore;
    uint64_t runMs;
    RestartAction action;
    uint32_t shortRunsAfter;
    uint32_t delaySeconds;
  };
  // Neither a delay nor a limit is expected of the defaults: the first rows restart at once even
  // after 41 short runs, though the count still goes on.
  const RestartPolicy off{};                    // the defaults
  // Base 1 s, ceiling 300 s, reset after 600 s, limit 4: three short runs wait 1, 2 and 4 s, and
  // the fourth gives up instead of waiting.
  const RestartPolicy limited{1, 300, 600, 4};  // the operator's example
  const RestartPolicy limitOnly{0, 300, 600, 2};
  // With the limit at the largest count, giving up relies on saturation: a count of 0xFFFFFFFF
  // that wrapped to 0 would fall below the limit and restart again.
  const RestartPolicy extreme{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  const Row rows[] = {
      {off, 0, 0, now, 1, 0},
      {off, 41, 0, now, 42, 0},
      {off, 41, 600000, now, 0, 0},
      {limited, 0, 10, wait, 1, 1},
      {limited, 1, 10, wait, 2, 2},
      {limited, 2, 10, wait, 3, 4},
      {limited, 3, 10, giveUp, 4, 0},
      {limited, 3, 600000, now, 0, 0},  // a healthy run resets the count
      {limitOnly, 0, 0, now, 1, 0},     // no delay, but the limit holds
      {limitOnly, 1, 0, giveUp, 2, 0},
      {limitOnly, 1, 600000, now, 0, 0},
      {{1, 300, 600, 0}, 63, 0, wait, 64, 300},
      {{1, 300, 600, 0}, 0xFFFFFFFF, 0, wait, 0xFFFFFFFF, 300},  // the count saturates
      {{1, 300, 600, 1}, 0, 0, giveUp, 1, 0},
      {extreme, 0, 0, wait, 1, 0xFFFFFFFF},
      {extreme, 0xFFFFFFFE, 0, giveUp, 0xFFFFFFFF, 0},
      {extreme, 0xFFFFFFFF, 0, giveUp, 0xFFFFFFFF, 0},
      {extreme, 5, 4294967295000ull, now, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "delay " << row.policy.delaySeconds << " limit "
                                    << row.policy.limit << " after " << row.shortRunsBefore
                                    << " short runs, a run of " << row.runMs << " ms");
    RestartStep step = DecideRestart(row.policy, row.shortRunsBefore, row.runMs);
    EXPECT_EQ(step.action, row.action);
    EXPECT_EQ(step.shortRuns, row.shortRunsAfter);
    // The delay has a meaning only for a delayed restart, so the other actions leave it unchecked.
    if (row.action == wait) {
      EXPECT_EQ(step.delaySeconds, row.delaySeconds);
    }
  }
}

}  // namespace

// The table zandrelcheck and the operator guide read must give the defaults the runtime
// itself applies.
TEST(RestartPolicyTest, TheServiceValueTableHasTheRuntimesDefaults) {
  // Looks a default up by its name, as a reader of the table would. A name that is missing fails
  // the test here and yields -1, so the message names the value instead of leaving a bare
  // mismatch.
  auto defaultOf = [](const char* name) {
    for (size_t i = 0; i < kServiceValueCount; ++i) {
      if (std::string(kServiceValues[i].name) == name)
        return static_cast<int32_t>(kServiceValues[i].defaultValue);
    }
    ADD_FAILURE() << name << " is not in the table";
    return -1;
  };
  // The policy's members take their defaults through ServiceValueRow by id, so these four lines
  // check that the lookups by id and by name reach the same values.
  RestartPolicy policy;
  EXPECT_EQ(static_cast<int32_t>(policy.delaySeconds), defaultOf(kRestartDelayValue));
  EXPECT_EQ(static_cast<int32_t>(policy.delayMaxSeconds), defaultOf(kRestartDelayMaxValue));
  EXPECT_EQ(static_cast<int32_t>(policy.resetSeconds), defaultOf(kRestartResetTimeValue));
  EXPECT_EQ(static_cast<int32_t>(policy.limit), defaultOf(kRestartLimitValue));
  // These values are no part of RestartPolicy; they are held against literals or the probe rules'
  // constants.
  EXPECT_EQ(1, defaultOf(kKillProcessTreeValue));
  EXPECT_EQ(0, defaultOf(kHealthCheckIntervalValue));
  EXPECT_EQ(static_cast<int32_t>(kDefaultHealthCheckTimeoutS), defaultOf(kHealthCheckTimeoutValue));
  EXPECT_EQ(static_cast<int32_t>(kDefaultHealthCheckFailures), defaultOf(kHealthCheckFailuresValue));
}
