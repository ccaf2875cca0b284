#include "service/admin/service_wait.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kStopped = 1;
constexpr uint32_t kStartPending = 2;
constexpr uint32_t kStopPending = 3;
constexpr uint32_t kRunning = 4;

// What the service reports from |atMs| on (until the next entry); |fails| makes every
// query in that time fail.
struct Report {
  uint32_t atMs;
  ServiceProgress progress;
  bool fails = false;
};

// A service on a fake clock: sleeping (never longer than |pollMs|) moves the clock on (by
// |sleepOvershootMs| more than asked, as a loaded system does), a query costs |queryCostMs|
// and answers with the report in force at its time. Records the times of the dots and the
// number of queries.
class ClockedSteps : public ServiceWaitSteps {
 public:
  ClockedSteps(uint32_t pollMs, uint32_t clockBase, std::vector<Report> reports,
               uint32_t sleepOvershootMs, uint32_t queryCostMs)
      : pollMs_(pollMs),
        base_(clockBase),
        reports_(std::move(reports)),
        sleepOvershootMs_(sleepOvershootMs),
        queryCostMs_(queryCostMs) {}

  void PrintDot() override { dots += (dots.empty() ? "" : " ") + std::to_string(now_); }
  uint32_t NowMs() override { return base_ + now_; }
  void Sleep(uint32_t milliseconds) override {
    EXPECT_LE(milliseconds, pollMs_) << "at " << now_;
    now_ += milliseconds + sleepOvershootMs_;
  }
  void Query(ServiceProgress* progress) override {
    now_ += queryCostMs_;
    ++queries;
    const Report* current = nullptr;
    for (const Report& report : reports_) {
      if (report.atMs <= now_) current = &report;
    }
    if (current != nullptr && !current->fails) *progress = current->progress;
  }
  uint32_t elapsed() const { return now_; }

  std::string dots;
  int queries = 0;

 private:
  uint32_t pollMs_;
  uint32_t base_;
  uint32_t now_ = 0;
  std::vector<Report> reports_;
  uint32_t sleepOvershootMs_;
  uint32_t queryCostMs_;
};

struct WaitCase {
  const char* name;
  ServiceProgress start;  // the status the preceding call returned
  uint32_t target;
  std::vector<Report> reports;
  bool reached;
  const char* dots;  // the times the dots were printed at
  uint32_t endMs;
  int queries;
  uint32_t clockBase = 1000;
  uint32_t sleepOvershootMs = 0;
  uint32_t queryCostMs = 0;
};

const ServiceProgress kRunningNow{kRunning, 0, 0};
const ServiceProgress kStoppedNow{kStopped, 0, 0};
const Report kFailing{0, {}, true};

// The rules of the steps, on a poll of 100 ms so that the times of the polls stand apart
// from the times of the reports.
constexpr uint32_t kRulesPollMs = 100;

const WaitCase kCases[] = {
    {"AlreadyThereNeedsNoStep", kRunningNow, kRunning, {}, true, "", 0, 0},
    // The wrapper's first start report promises 20 s; it runs after 340 ms.
    {"AStartEndsAtThePollAfterTheServiceRuns", {kStartPending, 1, 20000}, kRunning,
     {{340, kRunningNow}}, true, "0", 400, 4},
    {"AStopEndsAtThePollThatSeesItStopped", {kStopPending, 7, 5000}, kStopped,
     {{1300, kStoppedNow}}, true, "0", 1300, 13},
    // Steps of 1000 and 1500 (the hints read at their starts, whatever hint the queries
    // inside them see), 300 and a second chance of 300, each with its dot at its start.
    {"StepsLastHalfTheHintReadAtTheirStart", {kStartPending, 1, 2000}, kRunning,
     {{500, {kStartPending, 2, 3000}}, {1200, {kStartPending, 3, 600}},
      {3000, kRunningNow}},
     true, "0 1000 2500 2800", 3000, 30},
    // The check point that moves at 1500 is seen at the end of the second step, 2000.
    {"TheCheckPointIsJudgedAtTheEndsOfSteps", {kStartPending, 1, 2000}, kRunning,
     {{1500, {kStartPending, 2, 2000}}, {2600, kRunningNow}}, true, "0 1000 2000", 2600, 26},
    {"TwoStepsWithoutProgressStall", {kStartPending, 1, 200}, kRunning,
     {{0, {kStartPending, 1, 200}}}, false, "0 100", 200, 2},
    // A service manager's own first status (check point 0) followed by running, which
    // carries check point 0 as well: the second step of the stall rule still comes, with
    // its dot, but a step begun in the state does not sleep, whatever its hint.
    {"ReachingTheStateWithoutANewCheckPointTakesTheSecondStep", {kStartPending, 0, 2000},
     kRunning, {{300, {kRunning, 0, 1000}}}, true, "0 300", 300, 4},
    {"AServiceThatStopsWhileStartingFails", {kStartPending, 1, 0}, kRunning,
     {{0, kStoppedNow}}, false, "0 0 0", 0, 3},
    // Hint 0: no sleep at all, one query a step, two queries without progress end it.
    {"AHintOfZeroPollsWithoutSleeping", {kStartPending, 1, 0}, kRunning,
     {{0, {kStartPending, 2, 0}}, {2, {kStartPending, 3, 0}}}, false, "0 1 2 3", 4, 4, 1000,
     0, 1},
    {"AHintOfZeroReachingTheState", {kStopPending, 4, 0}, kStopped,
     {{0, {kStopPending, 5, 0}}, {2, kStoppedNow}}, true, "0 1", 2, 2, 1000, 0, 1},
    {"FailedQueriesCountAsNoProgress", {kStartPending, 4, 100}, kRunning, {kFailing}, false,
     "0 50", 100, 2},
    {"AFailedQueryInsideAStepLeavesItRunning", {kStartPending, 4, 4000}, kRunning,
     {kFailing, {450, kRunningNow}}, true, "0", 500, 5},
    // Sleeps that each last 30 ms longer: the clock, not the sum of the sleeps asked
    // for, ends each step.
    {"SlowSleepsDoNotLengthenAStep", {kStartPending, 1, 2000}, kRunning,
     {{0, {kStartPending, 1, 2000}}}, false, "0 1030", 2060, 16, 1000, 30},
    {"TheClockMayWrapAround", {kStartPending, 1, 20000}, kRunning, {{340, kRunningNow}},
     true, "0", 400, 4, 0xFFFFFF00u},
};

// Runs |c| through the wait with a query at least every |pollMs|, or through the wait
// as the commands call it when |pollMs| is 0.
void RunCase(const WaitCase& c, uint32_t pollMs) {
  SCOPED_TRACE(c.name);
  ClockedSteps steps(pollMs ? pollMs : kServicePollMs, c.clockBase, c.reports,
                     c.sleepOvershootMs, c.queryCostMs);
  ServiceProgress progress = c.start;
  EXPECT_EQ(c.reached, pollMs ? WaitForServiceStateEvery(pollMs, c.target, &progress, &steps)
                              : WaitForServiceState(c.target, &progress, &steps));
  EXPECT_EQ(c.dots, steps.dots);
  EXPECT_EQ(c.endMs, steps.elapsed());
  EXPECT_EQ(c.queries, steps.queries);
}

TEST(ServiceWaitTest, FollowsTheSteps) {
  for (const WaitCase& c : kCases) RunCase(c, kRulesPollMs);
}

// The commands' own poll: the same steps, dots and stall rule, and the wait ends within
// one poll of the state.
const WaitCase kCommandCases[] = {
    {"AStartEndsWithinAPollOfRunning", {kStartPending, 1, 20000}, kRunning,
     {{343, kRunningNow}}, true, "0", 350, 35},
    {"AStopEndsWithinAPollOfStopped", {kStopPending, 7, 5000}, kStopped,
     {{1301, kStoppedNow}}, true, "0", 1310, 131},
    {"StepsStillLastHalfTheHintReadAtTheirStart", {kStartPending, 1, 2000}, kRunning,
     {{500, {kStartPending, 2, 3000}}, {1200, {kStartPending, 3, 600}},
      {3000, kRunningNow}},
     true, "0 1000 2500 2800", 3000, 300},
    {"TwoStepsWithoutProgressStillStall", {kStartPending, 1, 200}, kRunning,
     {{0, {kStartPending, 1, 200}}}, false, "0 100", 200, 20},
    {"SlowSleepsStillDoNotLengthenAStep", {kStartPending, 1, 2000}, kRunning,
     {{0, {kStartPending, 1, 2000}}}, false, "0 1003", 2006, 118, 1000, 7},
};

TEST(ServiceWaitTest, TheCommandsPollWithinAFewMilliseconds) {
  EXPECT_LE(kServicePollMs, 10u);
  for (const WaitCase& c : kCommandCases) RunCase(c, 0);
}

}  // namespace
