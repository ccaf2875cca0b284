#include "service/admin/service_wait.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kStopped = 1;
constexpr uint32_t kStartPending = 2;
constexpr uint32_t kStopPending = 3;
constexpr uint32_t kRunning = 4;

// Plays back a scripted list of statuses, one per query, and records what was done.
class ScriptedSteps : public ServiceWaitSteps {
 public:
  explicit ScriptedSteps(std::vector<ServiceProgress> script) : script_(std::move(script)) {}
  void PrintDot() override { log += "."; }
  void Sleep(uint32_t milliseconds) override { log += "s" + std::to_string(milliseconds); }
  void Query(ServiceProgress* progress) override {
    log += "q";
    if (next_ < script_.size()) *progress = script_[next_++];
  }
  std::string log;

 private:
  std::vector<ServiceProgress> script_;
  size_t next_ = 0;
};

TEST(ServiceWaitTest, AlreadyThereNeedsNoStep) {
  ScriptedSteps steps({});
  ServiceProgress progress{kRunning, 0, 0};
  EXPECT_TRUE(WaitForServiceState(kRunning, &progress, &steps));
  EXPECT_EQ("", steps.log);
}

TEST(ServiceWaitTest, SleepsHalfTheWaitHintAndFollowsTheCheckPoint) {
  ScriptedSteps steps({{kStartPending, 2, 3000}, {kStartPending, 3, 500}, {kRunning, 0, 0}});
  ServiceProgress progress{kStartPending, 1, 2000};
  EXPECT_TRUE(WaitForServiceState(kRunning, &progress, &steps));
  EXPECT_EQ(".s1000q.s1500q.s250q", steps.log);
}

TEST(ServiceWaitTest, ASecondQueryMayShowTheProgress) {
  ScriptedSteps steps({{kStartPending, 1, 1000}, {kRunning, 0, 0}});
  ServiceProgress progress{kStartPending, 1, 1000};
  EXPECT_TRUE(WaitForServiceState(kRunning, &progress, &steps));
  EXPECT_EQ(".s500q.s500q", steps.log);
}

TEST(ServiceWaitTest, TwoQueriesWithoutProgressStall) {
  ScriptedSteps steps({{kStartPending, 1, 1000}, {kStartPending, 1, 1000}});
  ServiceProgress progress{kStartPending, 1, 1000};
  EXPECT_FALSE(WaitForServiceState(kRunning, &progress, &steps));
  EXPECT_EQ(".s500q.s500q", steps.log);
}

TEST(ServiceWaitTest, ReachingTheStateWithoutMovingTheCheckPointStillCounts) {
  // A stop that lands with check point 0 after a pending report with check point 0.
  ScriptedSteps steps({{kStopPending, 0, 0}, {kStopped, 0, 0}});
  ServiceProgress progress{kStopPending, 0, 0};
  EXPECT_TRUE(WaitForServiceState(kStopped, &progress, &steps));
  EXPECT_EQ(".s0q.s0q", steps.log);
}

TEST(ServiceWaitTest, AServiceThatStopsWhileStartingFails) {
  ScriptedSteps steps({{kStopped, 0, 0}, {kStopped, 0, 0}, {kStopped, 0, 0}});
  ServiceProgress progress{kStartPending, 1, 0};
  EXPECT_FALSE(WaitForServiceState(kRunning, &progress, &steps));
  EXPECT_EQ(".s0q.s0q.s0q", steps.log);
}

TEST(ServiceWaitTest, AFailedQueryCountsAsNoProgress) {
  ScriptedSteps steps({});  // every query leaves the status alone
  ServiceProgress progress{kStartPending, 4, 100};
  EXPECT_FALSE(WaitForServiceState(kRunning, &progress, &steps));
  EXPECT_EQ(".s50q.s50q", steps.log);
}

}  // namespace
