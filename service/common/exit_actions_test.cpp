/*
 * Checks parsing and lookup together, by feeding strings to the parser and asking for the action
 * of one code. Accepted forms and precedence are in a table of cases; malformed strings are parsed
 * in one batch. Both ends of the 32-bit range are covered, with the first value beyond each among
 * the refused.
 */
#include "service/common/exit_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row: the strings as configured, the exit code asked for and the action expected.
struct Case {
  std::vector<std::string> strings;
  uint32_t code;
  ExitAction expected;
};

TEST(ExitActionsTest, TheCodesOwnStringThenDefaultThenNone) {
  const Case cases[] = {
      {{}, 0, ExitAction::kNone},
      {{"0=stop", "42=fail"}, 0, ExitAction::kStop},
      {{"0=stop", "42=fail"}, 42, ExitAction::kFail},
      {{"0=stop", "42=fail"}, 1, ExitAction::kNone},
      {{"0=stop", "default=fail"}, 7, ExitAction::kFail},
      {{"default=fail", "7=restart"}, 7, ExitAction::kRestart},
      // Hex, any case, blanks around the parts.
      {{" 0x2A = FAIL "}, 42, ExitAction::kFail},
      {{"0XFF=Stop"}, 255, ExitAction::kStop},
      {{"4294967295=stop"}, 0xFFFFFFFFu, ExitAction::kStop},
      {{"-1=stop"}, 0xFFFFFFFFu, ExitAction::kStop},
      {{"-2147483648=stop"}, 0x80000000u, ExitAction::kStop},
      {{"0xC0000005=fail"}, 0xC0000005u, ExitAction::kFail},
      // A later string for the same code wins; default= too.
      {{"3=stop", "3=fail"}, 3, ExitAction::kFail},
      {{"default=stop", "DEFAULT=restart"}, 9, ExitAction::kRestart},
  };
  for (const Case& c : cases) {
    ExitActionsParse parse = ParseExitActions(c.strings);
    EXPECT_TRUE(parse.refused.empty());
    // The first string labels a failure; the row without strings needs the guard, as it has no
    // element 0.
    EXPECT_EQ(c.expected, ExitActionFor(parse.actions, c.code))
        << (c.strings.empty() ? "" : c.strings[0]) << " for " << c.code;
  }
}

// Each string breaks one rule, such as no equals sign, an unknown action, an empty code, a blank
// inside the number or a value past 32 bits. Comparing the whole list also proves that refused
// strings keep their order and spelling, and the checks after it that none left a trace in the
// actions.
TEST(ExitActionsTest, StringsThatAreNoCodeAndActionAreLeftOut) {
  const std::vector<std::string> bad = {"42",         "42=",       "42=halt",    "=stop",
                                        "x=stop",     "4294967296=stop", "-2147483649=stop",
                                        "0x=stop",    "0x1G=stop", "1 2=stop",   "-=stop",
                                        "0x100000000=stop"};
  ExitActionsParse parse = ParseExitActions(bad);
  EXPECT_EQ(bad, parse.refused);
  EXPECT_TRUE(parse.actions.entries.empty());
  EXPECT_EQ(ExitAction::kNone, parse.actions.fallback);
}

TEST(ExitActionsTest, Words) {
  EXPECT_STREQ("restart", ExitActionWord(ExitAction::kRestart));
  EXPECT_STREQ("stop", ExitActionWord(ExitAction::kStop));
  EXPECT_STREQ("fail", ExitActionWord(ExitAction::kFail));
  EXPECT_STREQ("none", ExitActionWord(ExitAction::kNone));
}

}  // namespace
