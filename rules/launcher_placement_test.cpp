/*
 * Checks the two placement decisions with tables of inputs and expected results, including the
 * inputs that must end in 0 or a refusal.
 */
#include "rules/launcher_placement.h"

#include <gtest/gtest.h>

namespace {

// " Above_Normal " covers trimming and case together. "below normal" and "highest" show that the
// whole word has to match, so an inner blank or a longer word gives 0.
TEST(LauncherPlacementTest, PriorityWordsNameTheirClassesAndRealtimeNone) {
  const struct {
    const char* word;
    uint32_t priorityClass;
  } cases[] = {
      {"idle", kIdlePriorityClass},          {"below_normal", kBelowNormalPriorityClass},
      {"normal", kNormalPriorityClass},      {" Above_Normal ", kAboveNormalPriorityClass},
      {"HIGH", kHighPriorityClass},          {"realtime", 0},
      {"", 0},                               {"below normal", 0},
      {"highest", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.priorityClass, PriorityClassOf(c.word)) << c.word;
}

// A refused row expects mask 0 even when some requested bits exist, as with 0x11 on 0xF. The last
// row uses the top bit, which would be lost if the mask passed through a narrower type.
TEST(LauncherPlacementTest, AnAffinityBeyondTheMachinesProcessorsIsRefused) {
  const struct {
    uint64_t requested, system, mask;
    bool refused;
  } cases[] = {
      {0, 0xF, 0, false},
      {0x3, 0xF, 0x3, false},
      {0xF, 0xF, 0xF, false},
      {0x10, 0xF, 0, true},
      {0x11, 0xF, 0, true},
      {0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull, 0x8000000000000000ull, false},
  };
  for (const auto& c : cases) {
    AffinityDecision decision = DecideAffinity(c.requested, c.system);
    EXPECT_EQ(c.mask, decision.mask) << c.requested;
    EXPECT_EQ(c.refused, decision.refused) << c.requested;
  }
}

}  // namespace
