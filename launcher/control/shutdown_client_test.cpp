/*
 * Checks the text for each listed send outcome: a missing connection gives the same empty text as
 * a completed send.
 */
#include "launcher/control/shutdown_client.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(SendOutcomeText, OnlyAFailedSendIsToldAndInTheseWords) {
  struct Case {
    SendOutcome outcome;
    const char* text;
  };
  const Case cases[] = {
      {SendOutcome::kNoConnection, ""},
      {SendOutcome::kSent, ""},
      {SendOutcome::kSendFailed, "Error writing to socket"},
  };
  for (const Case& c : cases) {
    // Wrapping in std::string compares the characters; two plain pointers would compare addresses.
    EXPECT_EQ(std::string(SendOutcomeText(c.outcome)), c.text) << static_cast<int>(c.outcome);
  }
}

}  // namespace
