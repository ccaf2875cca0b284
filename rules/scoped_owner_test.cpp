#include "rules/scoped_owner.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A handle kind like the kernel's: -1 is none, and 0 counts as none too. Every close is
// recorded.
std::vector<int> closed;

struct FakeTraits {
  using Handle = int;
  static Handle None() { return -1; }
  static bool IsNone(Handle handle) { return handle == -1 || handle == 0; }
  static void Close(Handle handle) { closed.push_back(handle); }
};
using FakeOwner = ScopedOwner<FakeTraits>;

class ScopedOwnerTest : public testing::Test {
 protected:
  void SetUp() override { closed.clear(); }
};

TEST_F(ScopedOwnerTest, ClosesWhatItHoldsOnceWhenItGoes) {
  { FakeOwner owner(7); }
  { FakeOwner none; }
  EXPECT_EQ(std::vector<int>{7}, closed);
}

TEST_F(ScopedOwnerTest, EitherNoneValueIsTheOneNone) {
  struct Case {
    int given;
    bool valid;
    int got;
  };
  const Case cases[] = {{-1, false, -1}, {0, false, -1}, {5, true, 5}};
  for (const Case& c : cases) {
    FakeOwner owner(c.given);
    EXPECT_EQ(c.valid, owner.valid()) << c.given;
    EXPECT_EQ(c.got, owner.get()) << c.given;
  }
  // A slot the system wrote its other none into reads as none as well.
  FakeOwner received;
  *received.Receive() = 0;
  EXPECT_FALSE(received.valid());
  EXPECT_EQ(-1, received.Take());
  EXPECT_EQ(std::vector<int>{5}, closed);  // only the one real handle
}

TEST_F(ScopedOwnerTest, AMoveHandsTheHandleOverWithoutClosingIt) {
  FakeOwner first(3);
  FakeOwner second(std::move(first));
  EXPECT_FALSE(first.valid());
  EXPECT_EQ(3, second.get());
  FakeOwner third(4);
  third = std::move(second);  // closes 4, takes 3
  EXPECT_EQ(std::vector<int>{4}, closed);
  EXPECT_EQ(3, third.get());
  FakeOwner& alias = third;
  third = std::move(alias);  // a move onto itself keeps the handle
  EXPECT_EQ(3, third.get());
  EXPECT_EQ(std::vector<int>{4}, closed);
}

TEST_F(ScopedOwnerTest, TakeGivesUpOwnership) {
  FakeOwner owner(8);
  EXPECT_EQ(8, owner.Take());
  EXPECT_FALSE(owner.valid());
  owner.Close();
  EXPECT_TRUE(closed.empty());
}

TEST_F(ScopedOwnerTest, ResetClosesTheOldHandleButNeverTheNewOne) {
  FakeOwner owner(1);
  owner.Reset(2);
  owner.Reset(2);  // the same handle again is kept, not closed
  owner.Reset();
  owner.Reset();
  EXPECT_EQ((std::vector<int>{1, 2}), closed);
  EXPECT_FALSE(owner.valid());
}

TEST_F(ScopedOwnerTest, ReceiveClosesFirstThenHoldsWhatWasWritten) {
  FakeOwner owner(9);
  *owner.Receive() = 10;
  EXPECT_EQ(std::vector<int>{9}, closed);
  EXPECT_EQ(10, owner.get());
}

}  // namespace
