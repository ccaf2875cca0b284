// The stop mechanics on the fake host's clock: how long a terminated launcher is given to
// be gone.
#include "service/runtime/supervision/launcher_stop.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "testsupport/fakes/fake_supervision_host.h"

namespace {

// A host whose termination only asks: the process ends when its script says, if ever.
class SlowTerminationHost : public FakeSupervisionHost {
 public:
  SlowTerminationHost() : FakeSupervisionHost([] {}) {}
  bool TerminateTree(Waitable, uint32_t) override { return true; }
};

TEST(TerminateLauncher, WaitsFiveSecondsAtMostForTheTerminatedLauncherToGo) {
  struct Case {
    int64_t endsAfterMs;  // after its start, which is also the termination
    int64_t returnsAtMs;
  };
  const Case cases[] = {
      {1, 1}, {3000, 3000}, {4999, 4999}, {5000, 5000}, {5001, 5000}, {kNever, 5000},
  };
  for (const Case& c : cases) {
    SlowTerminationHost host;
    FakeLaunch launch;
    launch.endsAfterMs = c.endsAfterMs;
    host.launches = {launch};
    RecordingSink events;
    host.Join();
    uint32_t errorCode = 0;
    ASSERT_TRUE(host.StartLauncher(Waitable::kLauncher, LauncherCommand::kStart, &errorCode));
    EXPECT_TRUE(TerminateLauncher(host, events, "Svc", Waitable::kLauncher, 2));
    EXPECT_EQ(host.Now(), c.returnsAtMs) << c.endsAfterMs;
    host.Leave();
    EXPECT_FALSE(host.Deadlocked()) << "did not finish";
    EXPECT_EQ(events.Events().size(), 1u) << c.endsAfterMs;
  }
}

}  // namespace
