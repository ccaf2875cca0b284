/*
 * Checks the texts that tell of a hook: the line picked from its output, the wording of its end
 * and its registry value names. These are plain functions, so no fakes are needed.
 */
#include "service/runtime/supervision/lifecycle_hooks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LifecycleHooksTest, TheLastLineIsTheLastThatHoldsMoreThanBlanks) {
  // The tab inside "a\tb\x01" becomes a blank, and the control character at its end becomes one
  // that is trimmed away. The 300 characters are cut to 200.
  const struct {
    std::string output;
    std::string line;
  } cases[] = {
      {"", "(no output)"},
      {"\r\n \n\t\r\n", "(no output)"},
      {"one\r\ntwo\r\n", "two"},
      {"one\ntwo", "two"},
      {"first\nlast line  \r\n\r\n  \n", "last line"},
      {"a\tb\x01", "a b"},
      {std::string(300, 'x') + "\n", std::string(kHookLastLineMost, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(c.line, LastLineOf(c.output)) << c.output.substr(0, 20);
}

TEST(LifecycleHooksTest, EndsAndNames) {
  HookOutcome ended;
  // A default outcome with only a code set takes the plain wording; timedOut and startFailed each
  // select their own, and 30000 ms is told in seconds.
  ended.exitCode = 3;
  EXPECT_EQ("exit code 3", HookEndText(ended, 30000));
  HookOutcome timedOut;
  timedOut.timedOut = true;
  EXPECT_EQ("timed out after 30 s", HookEndText(timedOut, 30000));
  HookOutcome notStarted;
  notStarted.startFailed = true;
  notStarted.exitCode = 2;
  EXPECT_EQ("could not be started (Windows error 2)", HookEndText(notStarted, 30000));
  EXPECT_STREQ("PreStartCommand", HookValueName(Hook::kPreStart));
  EXPECT_STREQ("PostStartCommand", HookValueName(Hook::kPostStart));
  EXPECT_STREQ("PreStopCommand", HookValueName(Hook::kPreStop));
  EXPECT_STREQ("PostStopCommand", HookValueName(Hook::kPostStop));
}

}  // namespace
